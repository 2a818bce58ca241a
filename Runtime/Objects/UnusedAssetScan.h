#pragma once

// What the unused-asset scan offers the objects it walks: an object that knows of others the scan
// cannot see through its serialized references (a game object's components, a component's game
// object) marks them reachable. An object marked once is queued for scanning; marking it again
// changes nothing.

#include "Runtime/Objects/Object.h"

class UnusedAssetScan
{
public:
    virtual ~UnusedAssetScan() = default;
    virtual void MarkReachable(InstanceID id) = 0;
};
