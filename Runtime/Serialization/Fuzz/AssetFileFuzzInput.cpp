#include "Runtime/Serialization/Fuzz/AssetFileFuzzInput.h"

#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/AssetFiles/AssetFile.h"
#include "Runtime/Serialization/Streams/MemoryBlockSource.h"
#include "Runtime/Serialization/Transfer/ConvertingReader.h"
#include "Runtime/Serialization/Transfer/SerializeEntryPoints.h"
#include "Runtime/Serialization/TypeTrees/TypeTreeStoredForm.h"

#include <cstring>

namespace
{
constexpr MemoryLabel kFuzzLabels[] = {kLabelSerialization, kLabelTypeTree,     kLabelTempAlloc, kLabelString,
                                       kLabelBaseObject,    kLabelDynamicArray, kLabelFile,      kLabelDefault};
static_assert(sizeof(kFuzzLabels) / sizeof(kFuzzLabels[0]) == 8);

// Reads a scalar, a string and an array through every reader kind. It is never registered: it lives on
// the stack for one read.
class FuzzProbe : public Object
{
public:
    explicit FuzzProbe(MemoryLabel label) : Object(label) {}

    int32_t m_Value = 0;
    EngineString m_Text{kLabelTempAlloc};
    dynamic_array<int32_t> m_List{kLabelTempAlloc};

    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(m_Value, "m_Value");
        transfer.Transfer(m_Text, "m_Text");
        transfer.Transfer(m_List, "m_List");
    }
    void ReadSerialized(DirectReader& reader) override { Serialize(reader); }
    void ReadSerializedSwapped(SwappingDirectReader& reader) override { Serialize(reader); }
    void BuildTypeTree(TypeTreeBuilder& builder) override
    {
        builder.BeginField("Base", "FuzzProbe", this, kTypeTreeMetaNone);
        Serialize(builder);
        builder.EndField();
    }
    void ReadSerializedConverting(ConvertingReader& reader) override
    {
        if (reader.BeginField("Base", "FuzzProbe", nullptr, true) == kFieldNotFound)
            return;
        Serialize(reader);
        reader.EndField();
    }
};

// Walks what a query hands out, so that a sanitizer sees every byte of it touched.
uint32_t Touch(const TypeTree* tree)
{
    if (tree == nullptr)
        return 0;
    EngineString text(kLabelTempAlloc);
    if (!tree->Nodes().empty())
        tree->AppendDebugText(tree->Root(), text, 0);
    return text.size();
}

void ExerciseOpenFile(AssetFile& file)
{
    volatile uint32_t sink = 0;
    dynamic_array<int64_t> ids(kLabelTempAlloc);
    file.GetAllLocalIDsUnfiltered(ids);
    ids.clear();
    file.GetAllLocalIDs(ids);
    sink = sink + uint32_t(file.GetHighestLocalID());
    for (const ObjectTableEntry& object : file.GetObjects())
    {
        const TypeRecord* type = nullptr;
        FileReference script;
        MemoryLabel label = kLabelDefault;
        if (file.GetObjectTypeAndScript(object.localIdentifier, type, script, label))
            sink = sink + uint32_t(script.m_FileID);
        sink = sink + (file.GetTypeOfObject(object.localIdentifier) != nullptr ? 1 : 0);
        sink = sink + Touch(file.GetTypeTreeOfObject(object.localIdentifier));
        sink = sink + file.GetObjectByteStart(object.localIdentifier) + file.GetObjectByteSize(object.localIdentifier);

        FuzzProbe probe(kLabelTempAlloc);
        const TypeTree* stored = nullptr;
        bool converted = false;
        file.ReadObject(object.localIdentifier, 0, false, stored, converted, probe);
        sink = sink + probe.m_Text.size() + probe.m_List.size();
    }
    for (uint32_t i = 0; i < file.GetExternalCount(); ++i)
        sink = sink + uint32_t(std::strlen(file.GetExternal(i).path.c_str()));
}
} // namespace

int FuzzAssetFileInput(const uint8_t* data, size_t size)
{
    if (size > 0x7FFFFFFF)
        return 0;
    dynamic_array<uint8_t> bytes(kLabelTempAlloc);
    if (!bytes.resize_uninitialized(uint32_t(size)))
        return 0;
    if (size != 0)
        std::memcpy(bytes.data(), data, size);
    MemoryBlockSource source(&bytes);
    int opened = 0;
    for (uint32_t options : {0u, kAssetFileOptionSwapEndian, kAssetFileOptionBuiltinResources})
    {
        AssetFile file(kLabelSerialization);
        if (file.InitWithSource(&source, false, nullptr, options) == kAssetFileOk)
        {
            ++opened;
            ExerciseOpenFile(file);
        }
    }

    // The stored forms on their own: the first byte picks the format version and the byte order.
    if (size == 0)
        return opened;
    int32_t version = 2 + data[0] % 16;
    bool swapped = (data[0] & 0x80) != 0;
    TypeTree tree(kLabelTempAlloc);
    const uint8_t* position = data + 1;
    if (ReadTypeTree(tree, position, data + size, version, swapped))
        Touch(&tree);
    TypeTree versioned(kLabelTempAlloc);
    position = data + 1;
    if (versioned.ReadVersionedRecursiveForm(position, data + size, swapped))
        Touch(&versioned);
    return opened;
}

AssetFileFuzzPools::AssetFileFuzzPools()
{
    for (int i = 0; i < 8; ++i)
        m_Blocks[i] = MallocWithLabel(16, 16, kFuzzLabels[i]);
}

AssetFileFuzzPools::~AssetFileFuzzPools()
{
    for (int i = 0; i < 8; ++i)
        FreeWithLabel(m_Blocks[i], kFuzzLabels[i]);
}
