#pragma once

// What the loading of the global managers needs of the preload list of the global assets file: the
// instance ids of the objects it lists. The class registered in the PreloadData row implements it
// beside its NamedObject base; an object of that row without it counts as no preload list.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Objects/InstanceID.h"

class IPreloadDataAssets
{
public:
    virtual ~IPreloadDataAssets() = default;
    // Resizes ids to the number of listed objects and copies their ids in list order.
    virtual void GetAssetInstanceIDs(dynamic_array<InstanceID>& ids) const = 0;
};
