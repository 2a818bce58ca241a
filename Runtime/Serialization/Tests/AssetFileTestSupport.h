#pragma once

// Opening writer-made files as AssetFiles over memory, with a fresh object system per test, and the
// small type trees the tests store.

#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Serialization/AssetFiles/AssetFile.h"
#include "Runtime/Serialization/Streams/MemoryBlockSource.h"
#include "Runtime/Serialization/Transfer/ConvertingReader.h"
#include "Runtime/Serialization/Transfer/SerializeEntryPoints.h"
#include "Runtime/Serialization/TypeTrees/TypeTree.h"
#include "Tools/AssetFileWriter/AssetFileWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace assetfiletest
{
// Which entry point read an object last.
enum class ReadPath
{
    None,
    Direct,
    Swapped,
    Converting,
};

// A class with a factory, id 1, of one int field; it records how it was read.
class TestThing : public Object
{
public:
    TestThing(MemoryLabel label, CreationMode) : Object(label) {}
    static inline TypeRecord s_Type{};
    const TypeRecord* GetType() const override { return &s_Type; }

    int32_t m_Value = -1;
    // Counters over every TestThing, cleared by the fixture.
    static inline int s_TreesBuilt = 0;
    static inline int s_Resets = 0;
    static inline ReadPath s_LastPath = ReadPath::None;
    static inline uint32_t s_LastFlags = 0;

    // With s_WithFlag the class has a second, byte-sized field and aligns after it.
    static inline bool s_WithFlag = false;
    uint8_t m_Flag = 0;

    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(m_Value, "m_Value");
        if (s_WithFlag)
        {
            transfer.Transfer(m_Flag, "m_Flag");
            transfer.Align();
        }
    }
    void Reset() override
    {
        ++s_Resets;
        m_Value = 0;
    }
    void WriteSerialized(DirectWriter& writer) override { Serialize(writer); }
    void ReadSerialized(DirectReader& reader) override { Record(ReadPath::Direct, reader); }
    void ReadSerializedSwapped(SwappingDirectReader& reader) override { Record(ReadPath::Swapped, reader); }
    void ReadSerializedConverting(ConvertingReader& reader) override
    {
        s_LastPath = ReadPath::Converting;
        s_LastFlags = reader.GetFlags();
        if (reader.BeginField("Base", GetType()->name, nullptr, true) == kFieldNotFound)
            return;
        Serialize(reader);
        reader.EndField();
        // The converting reader takes positions from the stored tree and never aligns; this stands in
        // for a Serialize that leaves its cache past the object's end.
        if (s_WithFlag)
            reader.GetCache().Align4();
    }
    void BuildTypeTree(TypeTreeBuilder& builder) override
    {
        ++s_TreesBuilt;
        builder.BeginField("Base", GetType()->name, this, kTypeTreeMetaNone);
        Serialize(builder);
        builder.EndField();
    }

    static void ClearCounters()
    {
        s_TreesBuilt = 0;
        s_Resets = 0;
        s_LastPath = ReadPath::None;
        s_LastFlags = 0;
        s_WithFlag = false;
    }

private:
    template <class Reader>
    void Record(ReadPath path, Reader& reader)
    {
        s_LastPath = path;
        s_LastFlags = reader.GetFlags();
        Serialize(reader);
    }
};
constexpr int32_t kTestThingID = 1;

inline void AddField(TypeTree& tree, uint32_t parent, const char* type, const char* name, int32_t byteSize,
                     uint32_t metaFlag = 0)
{
    TypeTreeIterator child = tree.AddChildNode(parent);
    tree.SetTypeName(child, type);
    tree.SetName(child, name);
    tree.Node(child).byteSize = byteSize;
    tree.Node(child).metaFlag = metaFlag;
}

// Base : TestThing { int m_Value }
inline void BuildIntTree(TypeTree& tree, const char* className = "TestThing")
{
    tree.SetTypeName(tree.Root(), className);
    tree.SetName(tree.Root(), "Base");
    tree.Node(tree.Root()).byteSize = 4;
    AddField(tree, 0, "int", "m_Value", 4);
}

inline std::vector<uint8_t> IntPayload(int32_t value)
{
    std::vector<uint8_t> bytes(4);
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

class AssetFileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        objecttest::StartObjectSystem();
        ClassRegistry::RegisterType(MakeTypeRegistration(TestThing::s_Type, &Object::s_Type, "TestThing", kTestThingID,
                                                         DefaultObjectFactory<TestThing>, sizeof(TestThing)));
        ClassRegistry::BuildRuntimeTypeIndices();
        BuildIntTree(m_IntTree);
        TestThing::ClearCounters();
    }
    void TearDown() override
    {
        Close();
        objecttest::StopObjectSystem();
    }

    int Open(const AssetFileWriter& writer, uint32_t options = 0, int64_t dataEnd = -1, uint32_t baseOffset = 0)
    {
        return OpenBytes(writer.Build(), options, dataEnd, baseOffset);
    }
    int OpenBytes(dynamic_array<uint8_t> bytes, uint32_t options = 0, int64_t dataEnd = -1, uint32_t baseOffset = 0)
    {
        Close();
        m_Bytes = std::move(bytes);
        m_Source.emplace(&m_Bytes);
        m_File.emplace(kLabelSerialization);
        return m_File->InitWithSource(&*m_Source, false, nullptr, options, baseOffset, dataEnd);
    }
    void Close()
    {
        m_File.reset();
        m_Source.reset();
    }
    AssetFile& File() { return *m_File; }

    // A version 17 file of objects of type entry 0 (TestThing with the int tree).
    AssetFileWriter MakeWriter(std::initializer_list<int64_t> identifiers, bool trees = false)
    {
        AssetFileWriter writer;
        writer.hasTypeTrees = trees;
        writer.AddType(kTestThingID, &m_IntTree);
        for (int64_t id : identifiers)
            writer.AddObject(id, 0, IntPayload(int32_t(uint32_t(id) * 10u)));
        return writer;
    }

    TypeTree m_IntTree;
    dynamic_array<uint8_t> m_Bytes{kLabelTempAlloc};
    std::optional<MemoryBlockSource> m_Source;
    std::optional<AssetFile> m_File;
};
} // namespace assetfiletest
