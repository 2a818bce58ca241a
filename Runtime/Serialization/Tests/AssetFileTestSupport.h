#pragma once

// Opening writer-made files as AssetFiles over memory, with a fresh class registry per test, and the
// small type trees the tests store.

#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/AssetFile.h"
#include "Runtime/Serialization/MemoryBlockSource.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Tools/AssetFileWriter/AssetFileWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace assetfiletest
{
// A class with a factory, id 1, for the queries that filter on factories.
class TestThing : public Object
{
public:
    TestThing(MemoryLabel label, CreationMode) : Object(label) {}
    static inline TypeRecord s_Type{};
    const TypeRecord* GetType() const override { return &s_Type; }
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
        CreateClassRegistry();
        ClassRegistry::RegisterType(MakeTypeRegistration(TestThing::s_Type, &Object::s_Type, "TestThing", kTestThingID,
                                                         DefaultObjectFactory<TestThing>, sizeof(TestThing)));
        BuildIntTree(m_IntTree);
    }
    void TearDown() override
    {
        Close();
        DestroyClassRegistry();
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
            writer.AddObject(id, 0, IntPayload(int32_t(id) * 10));
        return writer;
    }

    TypeTree m_IntTree;
    dynamic_array<uint8_t> m_Bytes{kLabelTempAlloc};
    std::optional<MemoryBlockSource> m_Source;
    std::optional<AssetFile> m_File;
};
} // namespace assetfiletest
