#pragma once

// The list of objects that a load brings in together (object 1 of a shared-assets file, and of the
// global settings file): their ids, and the names of the asset bundles whose preload lists a scene load
// adds. The unused-asset scan never follows its references.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/LabelledStlAllocator.h"
#include "Runtime/Core/Text/SharedString.h"
#include "Runtime/Objects/GameObjects/IPreloadDataAssets.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/Transfer/SerializeEntryPoints.h"

#include <vector>

class PreloadData : public NamedObject, public IPreloadDataAssets
{
public:
    using DependencyNames = std::vector<SharedString, LabelledStlAllocator<SharedString, kLabelDynamicArray>>;

    PreloadData(MemoryLabel label, CreationMode mode);
    ~PreloadData() override;

    static TypeRecord s_Type;
    const TypeRecord* GetType() const override { return &s_Type; }
    bool ClassFlagQuery() const override { return true; }

    void GetAssetInstanceIDs(dynamic_array<InstanceID>& ids) const override;

    dynamic_array<PPtr<Object>>& GetAssets() { return m_Assets; }
    DependencyNames& GetDependencies() { return m_Dependencies; }

    // m_Name, m_Assets, m_Dependencies; the remapper visits the assets only.
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer);
    VELTO_DECLARE_SERIALIZE_ENTRY_POINTS

    static void RegisterClass();

private:
    dynamic_array<PPtr<Object>> m_Assets;
    DependencyNames m_Dependencies;
};
