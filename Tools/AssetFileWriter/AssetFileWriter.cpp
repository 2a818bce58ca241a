#include "Tools/AssetFileWriter/AssetFileWriter.h"

#include "Runtime/Core/Utility/ByteOrder.h"
#include "Runtime/Serialization/TypeTrees/TypeTreeStoredForm.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
constexpr uint32_t kHeaderSize = 20;

// Room for count more bytes; the capacity at least doubles, so building a large file stays linear.
void Grow(dynamic_array<uint8_t>& out, size_t count)
{
    uint32_t needed = out.size() + uint32_t(count);
    if (needed > out.capacity())
        out.reserve(std::max(needed, out.capacity() * 2));
}

void Append(dynamic_array<uint8_t>& out, const void* bytes, size_t count)
{
    Grow(out, count);
    uint32_t start = out.size();
    // Doubling: exact growth would copy the whole file once per object.
    if (start + count > out.capacity())
        out.reserve(std::max<uint32_t>(out.capacity() * 2, start + uint32_t(count)));
    out.resize_uninitialized(start + uint32_t(count));
    if (count != 0)
        std::memcpy(out.data() + start, bytes, count);
}
constexpr int32_t kMonoBehaviourTypeID = 114;

// Appends numbers in one byte order and texts with their NUL.
class ByteOut
{
public:
    ByteOut(dynamic_array<uint8_t>& out, bool bigEndian) : m_Out(out), m_BigEndian(bigEndian) {}

    void Number(uint64_t value, int width)
    {
        for (int i = 0; i < width; ++i)
        {
            int shift = m_BigEndian ? 8 * (width - 1 - i) : 8 * i;
            m_Out.push_back(uint8_t(value >> shift));
        }
    }
    void U8(uint8_t value) { m_Out.push_back(value); }
    void U16(uint16_t value) { Number(value, 2); }
    void U32(uint32_t value) { Number(value, 4); }
    void U64(uint64_t value) { Number(value, 8); }
    void Text(const char* text) { Bytes(text, std::strlen(text) + 1); }
    void Bytes(const void* bytes, size_t count) { Append(m_Out, bytes, count); }
    void Hash(const Hash128& hash)
    {
        for (uint32_t word : hash.u.words)
            U32(word);
    }
    void Zeros(uint32_t count)
    {
        for (uint32_t i = 0; i < count; ++i)
            m_Out.push_back(0);
    }
    void Align4() { Zeros(uint32_t(-m_Out.size()) & 3u); }
    uint32_t Size() const { return m_Out.size(); }

private:
    dynamic_array<uint8_t>& m_Out;
    bool m_BigEndian;
};

uint32_t AlignUp(uint32_t value, uint32_t alignment)
{
    return alignment <= 1 ? value : (value + alignment - 1) / alignment * alignment;
}

void WriteRecursiveNode(const TypeTree& tree, TypeTreeIterator it, uint32_t version, ByteOut& out)
{
    const TypeTreeNode& node = it.GetNode();
    out.Text(it.TypeName() != nullptr ? it.TypeName() : "");
    out.Text(it.Name() != nullptr ? it.Name() : "");
    out.U32(uint32_t(node.byteSize));
    if (version == 2)
        out.U32(0);
    if (version != 3)
        out.U32(uint32_t(node.index));
    out.U32(node.isArray);
    out.U32(node.version);
    if (version != 3)
        out.U32(node.metaFlag);
    out.U32(it.CountChildren());
    for (TypeTreeIterator child = it.FirstChild(); child; child = child.NextSibling())
        WriteRecursiveNode(tree, child, version, out);
}

void WriteTypeTree(const AssetFileWriterType& type, uint32_t version, bool bigEndian, dynamic_array<uint8_t>& out)
{
    if (type.typeTreeBytes)
    {
        Append(out, type.typeTreeBytes->data(), type.typeTreeBytes->size());
        return;
    }
    if (type.typeTree != nullptr)
    {
        if (UsesFlatTypeTreeForm(int32_t(version)))
            type.typeTree->WriteFlatForm(out, bigEndian);
        else
            WriteRecursiveTypeTree(*type.typeTree, version, bigEndian, out);
        return;
    }
    ByteOut bytes(out, bigEndian);
    if (UsesFlatTypeTreeForm(int32_t(version)))
    {
        bytes.U32(0);
        bytes.U32(0);
        return;
    }
    TypeTree root;
    WriteRecursiveTypeTree(root, version, bigEndian, out);
}

// Swaps the data of one field in place and moves past it; false when the data runs out.
bool SwapField(TypeTreeIterator it, uint8_t* data, uint32_t size, uint32_t& position)
{
    const TypeTreeNode& node = it.GetNode();
    TypeTreeIterator first = it.FirstChild();
    if (node.isArray != 0)
    {
        // "size", then the elements described by "data".
        TypeTreeIterator element = first ? first.NextSibling() : TypeTreeIterator();
        if (size - position < 4 || !element)
            return false;
        uint32_t count = 0;
        std::memcpy(&count, data + position, 4);
        uint32_t swapped = ReverseBytes(count);
        std::memcpy(data + position, &swapped, 4);
        position += 4;
        const TypeTreeNode& elementNode = element.GetNode();
        if (!element.FirstChild() && elementNode.byteSize == 1)
        {
            if (size - position < count)
                return false;
            position += count;
        }
        else
        {
            for (uint32_t i = 0; i < count; ++i)
            {
                if (!SwapField(element, data, size, position))
                    return false;
            }
        }
    }
    else if (!first)
    {
        uint32_t width = uint32_t(node.byteSize);
        if (node.byteSize < 0 || size - position < width)
            return false;
        uint8_t* value = data + position;
        for (uint32_t i = 0; i < width / 2 && (width == 2 || width == 4 || width == 8); ++i)
        {
            uint8_t t = value[i];
            value[i] = value[width - 1 - i];
            value[width - 1 - i] = t;
        }
        position += width;
    }
    else
    {
        for (TypeTreeIterator child = first; child; child = child.NextSibling())
        {
            if (!SwapField(child, data, size, position))
                return false;
        }
    }
    if ((node.metaFlag & kTypeTreeAlignBytes) != 0)
    {
        uint32_t aligned = AlignUp(position, 4);
        if (aligned > size)
            return false;
        position = aligned;
    }
    return true;
}
} // namespace

void WriteRecursiveTypeTree(const TypeTree& tree, uint32_t version, bool bigEndian, dynamic_array<uint8_t>& out)
{
    ByteOut bytes(out, bigEndian);
    WriteRecursiveNode(tree, tree.Root(), version, bytes);
}

bool SwapPayloadAlongTypeTree(const TypeTree& tree, uint8_t* data, uint32_t size)
{
    if (tree.Nodes().empty())
        return false;
    uint32_t position = 0;
    return SwapField(tree.Root(), data, size, position);
}

int32_t AssetFileWriter::AddType(int32_t persistentTypeID, const TypeTree* typeTree)
{
    AssetFileWriterType type;
    type.persistentTypeID = persistentTypeID;
    type.typeTree = typeTree;
    types.push_back(type);
    return int32_t(types.size() - 1);
}

AssetFileWriterObject& AssetFileWriter::AddObject(int64_t localIdentifier, int32_t typeIndex,
                                                  std::vector<uint8_t> payload)
{
    AssetFileWriterObject object;
    object.localIdentifier = localIdentifier;
    object.typeIndex = typeIndex;
    object.payload = std::move(payload);
    objects.push_back(std::move(object));
    return objects.back();
}

dynamic_array<uint8_t> AssetFileWriter::BuildMetadata(const std::vector<uint32_t>& objectStarts,
                                                      std::vector<uint32_t>* entryOffsets) const
{
    dynamic_array<uint8_t> meta(kLabelTempAlloc);
    ByteOut out(meta, bigEndian);
    uint32_t v = version;
    bool trees = v < 13 || hasTypeTrees;
    if (v >= 7)
        out.Text(engineVersion.c_str());
    if (v >= 8)
        out.U32(uint32_t(targetPlatform));
    if (v >= 13)
        out.U8(hasTypeTrees ? 1 : 0);

    out.U32(uint32_t(typeCount.value_or(int32_t(types.size()))));
    for (const AssetFileWriterType& type : types)
    {
        out.U32(uint32_t(type.persistentTypeID));
        if (v >= 16)
            out.U8(type.stripped);
        if (v >= 17)
            out.U16(uint16_t(type.scriptTypeIndex));
        if (v >= 13)
        {
            int32_t id = type.persistentTypeID;
            if (v <= 15 && id < 0)
                id = -1;
            if (id == kMonoBehaviourTypeID || id == -1)
                out.Hash(type.scriptID);
            out.Hash(type.oldTypeHash);
        }
        if (trees)
            WriteTypeTree(type, v, bigEndian, meta);
    }
    if (v >= 7 && v <= 13)
        out.U32(0);

    out.U32(uint32_t(objectCount.value_or(int32_t(objects.size()))));
    for (size_t i = 0; i < objects.size(); ++i)
    {
        const AssetFileWriterObject& object = objects[i];
        if (v >= 14)
            out.Align4();
        if (entryOffsets != nullptr)
            entryOffsets->push_back(out.Size());
        if (v >= 14)
            out.U64(uint64_t(object.localIdentifier));
        else
            out.U32(uint32_t(object.localIdentifier));
        const AssetFileWriterType* type =
            object.typeIndex >= 0 && size_t(object.typeIndex) < types.size() ? &types[object.typeIndex] : nullptr;
        int32_t typeID = type != nullptr ? type->persistentTypeID : -1;
        out.U32(object.byteStart.value_or(i < objectStarts.size() ? objectStarts[i] : 0));
        out.U32(object.byteSize.value_or(uint32_t(object.payload.size())));
        out.U32(uint32_t(object.typeRef.value_or(v >= 16 ? object.typeIndex : typeID)));
        if (v <= 15)
            out.U16(object.classID.value_or(uint16_t(typeID)));
        if (v <= 10)
            out.Zeros(2);
        if (v >= 11 && v <= 16)
            out.U16(uint16_t(object.scriptTypeIndex));
        if (v == 15 || v == 16)
            out.U8(object.stripped);
    }

    if (v >= 11)
    {
        out.U32(uint32_t(scriptTypeCount.value_or(int32_t(scriptTypes.size()))));
        for (const AssetFileWriterScriptType& script : scriptTypes)
        {
            out.U32(uint32_t(script.localSerializedFileIndex));
            if (v >= 14)
            {
                out.Align4();
                out.U64(uint64_t(script.localIdentifierInFile));
            }
            else
            {
                out.U32(uint32_t(script.localIdentifierInFile));
            }
        }
    }

    out.U32(uint32_t(externalsCount.value_or(int32_t(externals.size()))));
    for (const AssetFileWriterExternal& external : externals)
    {
        if (v >= 6)
            out.Text(external.unusedText.c_str());
        if (v >= 5)
        {
            for (uint32_t word : external.guid.data)
                out.U32(word);
            out.U32(uint32_t(external.type));
        }
        out.Text(external.path.c_str());
    }
    if (v >= 5)
        out.Text(userInformation.c_str());

    Append(meta, metadataAppend.data(), metadataAppend.size());
    meta.resize_uninitialized(metadataCut < meta.size() ? meta.size() - metadataCut : 0);
    return meta;
}

dynamic_array<uint8_t> AssetFileWriter::Build(AssetFileLayout* layout) const
{
    bool trailing = version <= 8;

    // The objects' data, each at its offset from the data start.
    dynamic_array<uint8_t> data(kLabelTempAlloc);
    std::vector<uint32_t> relativeStarts;
    // The trailing form counts object starts from the file start, where the header still sits.
    uint32_t firstDataByte = trailing ? AlignUp(kHeaderSize, objectAlignment) : 0;
    for (const AssetFileWriterObject& object : objects)
    {
        uint32_t start = AlignUp(firstDataByte + data.size(), objectAlignment) - firstDataByte;
        Grow(data, start - data.size());
        data.resize(start, 0);
        relativeStarts.push_back(firstDataByte + start);
        Append(data, object.payload.data(), object.payload.size());
        const AssetFileWriterType* type =
            object.typeIndex >= 0 && size_t(object.typeIndex) < types.size() ? &types[object.typeIndex] : nullptr;
        const TypeTree* layoutTree = object.payloadLayout != nullptr ? object.payloadLayout
                                     : type != nullptr               ? type->typeTree
                                                                     : nullptr;
        if (bigEndian && layoutTree != nullptr &&
            !SwapPayloadAlongTypeTree(*layoutTree, data.data() + start, uint32_t(object.payload.size())))
            return dynamic_array<uint8_t>(kLabelTempAlloc);
    }

    std::vector<uint32_t> entryOffsets;
    dynamic_array<uint8_t> meta = BuildMetadata(relativeStarts, &entryOffsets);

    dynamic_array<uint8_t> file(kLabelTempAlloc);
    ByteOut header(file, true);
    uint32_t metadataSize;
    uint32_t fileSize;
    uint32_t dataOffset;
    uint32_t metadataStart;
    if (!trailing)
    {
        metadataSize = meta.size();
        metadataStart = kHeaderSize;
        dataOffset = AlignUp(kHeaderSize + metadataSize, dataAlignment);
        fileSize = dataOffset + data.size();
    }
    else
    {
        metadataSize = meta.size() + 1;
        dataOffset = 0;
        metadataStart = firstDataByte + data.size() + 1;
        fileSize = metadataStart - 1 + metadataSize;
    }
    header.U32(headerMetadataSize.value_or(metadataSize));
    header.U32(headerFileSize.value_or(fileSize));
    header.U32(headerVersion.value_or(version));
    header.U32(headerDataOffset.value_or(trailing ? 0 : dataOffset));
    header.U8(headerEndianness.value_or(!trailing && bigEndian ? 1 : 0));
    header.Zeros(3);
    uint8_t endianness = headerEndianness.value_or(bigEndian ? 1 : 0);
    if (!trailing)
    {
        Append(file, meta.data(), meta.size());
        file.resize(dataOffset, 0);
        Append(file, data.data(), data.size());
    }
    else
    {
        file.resize(firstDataByte, 0);
        Append(file, data.data(), data.size());
        file.push_back(endianness);
        Append(file, meta.data(), meta.size());
    }
    Append(file, fileAppend.data(), fileAppend.size());
    file.resize_uninitialized(fileCut < file.size() ? file.size() - fileCut : 0);

    if (layout != nullptr)
    {
        layout->metadataStart = metadataStart;
        layout->metadataSize = meta.size();
        layout->dataOffset = dataOffset;
        layout->fileSize = fileSize;
        layout->objectEntryOffsets = entryOffsets;
        layout->objectStarts.clear();
        for (uint32_t start : relativeStarts)
            layout->objectStarts.push_back(dataOffset + start);
    }
    return file;
}

bool AssetFileWriter::WriteToFile(const std::string& path) const
{
    dynamic_array<uint8_t> bytes = Build();
    if (bytes.empty())
        return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}
