// Reading one object of an open AssetFile. The reader is chosen once per type entry: data laid out as
// this build's Serialize declares it is read directly (byte-swapped for the other byte order); data
// laid out by a different stored type tree goes through the converting reader.

#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/AssetFiles/AssetFile.h"
#include "Runtime/Serialization/Transfer/ConvertingReader.h"
#include "Runtime/Serialization/Transfer/DirectReader.h"
#include "Runtime/Serialization/Transfer/ObjectMemoryStreams.h"
#include "Runtime/Serialization/Transfer/ReportSerializationSizeMismatch.h"
#include "Runtime/Serialization/TypeTrees/TypeTree.h"

namespace
{
constexpr uint32_t kAllHideFlags = 63;

template <class Reader>
uint32_t ReadDirectly(Reader& reader, CacheReaderBase* source, uint32_t position, uint32_t size, Object& object)
{
    reader.Init(source, position, size);
    if constexpr (Reader::kIsSwapping)
        object.ReadSerializedSwapped(reader);
    else
        object.ReadSerialized(reader);
    return reader.End() - position;
}
} // namespace

void AssetFile::ReadObject(int64_t localIdentifier, int32_t loadingMode, bool persistent,
                           const TypeTree*& storedTypeTree, bool& readWithConversion, Object& object)
{
    readWithConversion = false;
    const ObjectTableEntry* entry = FindObject(localIdentifier);
    if (entry == nullptr)
        return;
    SerializedTypeEntry& type = m_Types[entry->typeIndex];
    if (m_HasTypeTrees && type.typeTreeState == TypeTreeState::kUnknown && type.checkTypeTree != 0)
    {
        // Decided once per entry: the current layout is built for the first object read only.
        TypeTree* current = VELTO_NEW(TypeTree, kLabelTypeTree)(kLabelTypeTree);
        bool equal = false;
        if (current != nullptr)
        {
            GenerateTypeTree(object, *current, m_Options | kSerializeBuildForComparison);
            equal = type.typeTree != nullptr && IsEqualTypeTree(type.typeTree->Root(), current->Root());
        }
        type.typeTreeState = equal ? TypeTreeState::kEqual : TypeTreeState::kDifferent;
        VELTO_DELETE(current, kLabelTypeTree);
    }

    uint32_t flags = m_Options | kSerializePersistentReferences;
    if (m_SwapEndian)
        flags |= kSerializeSwapByteOrder;
    if (loadingMode == 1)
        flags |= kSerializeLoadImmediately;
    object.SetIsPersistent(persistent);
    uint32_t position = m_BaseOffset + entry->byteStart;
    uint32_t size = entry->byteSize;
    const TypeRecord* record = type.typeRecord;

    if (type.typeTree != nullptr && type.typeTreeState != TypeTreeState::kEqual)
    {
        ConvertingReader reader;
        reader.Init(type.typeTree->Root(), position, size, flags, object.GetMemoryLabel());
        reader.GetCache().Init(m_Source, position, size);
        // Fields the stored data lacks keep their defaults.
        object.Reset();
        object.ReadSerializedConverting(reader);
        uint32_t read = reader.GetCache().End() - position;
        // Reading less than was stored is normal when fields were dropped.
        if (read > size)
            ReportSerializationSizeMismatch(record, size, read, object);
        readWithConversion = true;
    }
    else if (m_SwapEndian)
    {
        SwappingDirectReader reader(flags, object.GetMemoryLabel());
        uint32_t read = ReadDirectly(reader, m_Source, position, size, object);
        if (read != size)
            ReportSerializationSizeMismatch(record, size, read, object);
    }
    else
    {
        DirectReader reader(flags, object.GetMemoryLabel());
        reader.GetCache().SetResourceImages(m_ResourceImages);
        uint32_t read = ReadDirectly(reader, m_Source, position, size, object);
        if (read != size)
            ReportSerializationSizeMismatch(record, size, read, object);
    }
    storedTypeTree = type.typeTree;
    if ((m_Options & kAssetFileOptionBuiltinResources) != 0)
        object.SetHideFlags(kAllHideFlags);
}
