#pragma once

// A stored object written out by hand for converting-reader tests: the type tree the "file" carries and
// the bytes laid out by it, with a reader opened over them.

#include "Runtime/Serialization/Streams/MemoryBlockSink.h"
#include "Runtime/Serialization/Streams/MemoryBlockSource.h"
#include "Runtime/Serialization/Transfer/ConvertingReader.h"
#include "Runtime/Serialization/Transfer/DirectWriter.h"
#include "Runtime/Serialization/Transfer/TypeTreeBuilder.h"
#include "Runtime/Serialization/TypeTrees/TypeTree.h"

#include <cstring>
#include <initializer_list>
#include <utility>

namespace convertingtest
{
inline int32_t PrimitiveSize(const char* type)
{
    static const struct
    {
        const char* name;
        int32_t size;
    } kSizes[] = {{"bool", 1}, {"char", 1},  {"UInt8", 1},        {"SInt8", 1},  {"UInt16", 2}, {"SInt16", 2},
                  {"int", 4},  {"float", 4}, {"unsigned int", 4}, {"SInt64", 8}, {"UInt64", 8}, {"double", 8}};
    for (const auto& entry : kSizes)
    {
        if (std::strcmp(entry.name, type) == 0)
            return entry.size;
    }
    return -1;
}

class StoredObject
{
public:
    explicit StoredObject(const char* rootName = "Base", const char* rootType = "TestClass")
    {
        tree.SetName(tree.Root(), rootName);
        tree.SetTypeName(tree.Root(), rootType);
        tree.Node(tree.Root()).byteSize = -1;
    }

    // A node under parent; byteSize -2 means "the primitive size of type".
    uint32_t Add(uint32_t parent, const char* name, const char* type, int32_t byteSize = -2, uint32_t meta = 0,
                 bool isArray = false, uint16_t version = 1)
    {
        TypeTreeIterator it = tree.AddChildNode(parent);
        tree.SetName(it, name);
        tree.SetTypeName(it, type);
        TypeTreeNode& node = tree.Node(it);
        node.byteSize = byteSize == -2 ? PrimitiveSize(type) : byteSize;
        node.metaFlag = meta;
        node.isArray = isArray ? 1 : 0;
        node.version = version;
        return it.Index();
    }
    // "int" fields under the root, with their values.
    void AddInts(std::initializer_list<std::pair<const char*, int32_t>> fields)
    {
        for (const auto& field : fields)
        {
            Add(0, field.first, "int");
            Put(field.second);
        }
    }
    // A container field holding "Array" with "size" and a "data" element of elementType, aligned after
    // the elements as the writer lays them out; returns the element's index.
    uint32_t AddArray(uint32_t parent, const char* name, const char* containerType, const char* elementType,
                      int32_t elementSize = -2, uint32_t elementMeta = 0)
    {
        uint32_t container = Add(parent, name, containerType, -1, kTypeTreeAnyChildAligns);
        uint32_t array = Add(container, "Array", "Array", -1, kTypeTreeAlignBytes, true);
        Add(array, "size", "int");
        return Add(array, "data", elementType, elementSize, elementMeta);
    }
    uint32_t AddString(uint32_t parent, const char* name)
    {
        uint32_t element = AddArray(parent, name, "string", "char");
        return TypeTreeIterator(&tree, element).Parent().Parent().Index();
    }

    template <typename T>
    void Put(T value)
    {
        uint8_t raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        PutBytes(raw, sizeof(T));
    }
    void PutBytes(const void* data, uint32_t count)
    {
        for (uint32_t i = 0; i < count; ++i)
            bytes.push_back(static_cast<const uint8_t*>(data)[i]);
    }
    void PutString(const char* text)
    {
        uint32_t length = uint32_t(std::strlen(text));
        Put(length);
        PutBytes(text, length);
        Pad4();
    }
    void Pad4()
    {
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
    }

    // The tree and bytes a build whose Serialize is value's would have stored.
    template <typename T>
    static void Store(StoredObject& stored, T& value)
    {
        stored.tree.Reset();
        TypeTreeBuilder builder(stored.tree, 0, &value, int32_t(sizeof(T)));
        builder.BeginField("Base", T::GetSerializedTypeName(), &value, 0);
        value.Serialize(builder);
        builder.EndField();
        stored.bytes.resize_uninitialized(0);
        MemoryBlockSink sink(&stored.bytes);
        DirectWriter writer;
        writer.Init(&sink);
        value.Serialize(writer);
        writer.Complete();
    }

    TypeTree tree;
    dynamic_array<uint8_t> bytes;
};

// A small value class with three scalar fields.
struct Vector3
{
    float x = 0, y = 0, z = 0;
    static const char* GetSerializedTypeName() { return "Vector3f"; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
    }
};

// A reader over a stored object, opened the way the asset file reader opens one.
class OpenedReader
{
public:
    explicit OpenedReader(const StoredObject& stored, uint32_t flags = 0) : source(&stored.bytes)
    {
        reader.Init(stored.tree.Root(), 0, stored.bytes.size(), flags, kLabelTempAlloc);
        reader.GetCache().Init(&source, 0, stored.bytes.size());
    }
    ~OpenedReader() { reader.GetCache().End(); }

    MemoryBlockSource source;
    ConvertingReader reader;
};
} // namespace convertingtest
