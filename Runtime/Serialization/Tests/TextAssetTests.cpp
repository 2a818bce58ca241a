#include "Runtime/Objects/ObjectsSetup.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Serialization/SerializationSetup.h"
#include "Runtime/Serialization/Streams/MemoryBlockSource.h"
#include "Runtime/Serialization/TextAsset.h"
#include "Runtime/Serialization/Transfer/ObjectMemoryStreams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
class TextAssetTest : public testing::Test
{
protected:
    void SetUp() override
    {
        objecttest::StartObjectSystem();
        SetupObjectsLibrary();
        SetupSerializationLibrary();
        RegisterAllCoreClasses();
        ClassRegistry::BuildRuntimeTypeIndices();
    }
    void TearDown() override
    {
        objecttest::StopObjectSystem();
        InstallCoreClassRegistration("TextAsset", nullptr, nullptr);
    }

    static TextAsset* MakeAsset(const char* name, const std::string& script)
    {
        auto* asset = static_cast<TextAsset*>(Object::Produce(&TextAsset::s_Type, 0, kLabelBaseObject, kCreateDefault));
        asset->SetName(name);
        asset->SetScript(EngineString(script.data(), uint32_t(script.size())));
        return asset;
    }
    static std::vector<uint8_t> Write(TextAsset& asset)
    {
        dynamic_array<uint8_t> buffer(kLabelTempAlloc);
        EXPECT_TRUE(WriteObjectToMemory(asset, buffer));
        return std::vector<uint8_t>(buffer.begin(), buffer.end());
    }
};
} // namespace

TEST_F(TextAssetTest, RegistersAsACoreClassWithItsOwnSize)
{
    const TypeRecord* type = FindTypeByPersistentId(49);
    ASSERT_EQ(type, &TextAsset::s_Type);
    EXPECT_STREQ(type->name, "TextAsset");
    EXPECT_EQ(type->base, &NamedObject::s_Type);
    EXPECT_EQ(type->size, 60);
    EXPECT_EQ(sizeof(TextAsset), 60u);
    EXPECT_TRUE(FindTypeByName("CGProgram")->IsDerivedFrom(*type));

    dynamic_array<const char*> unfilled(kLabelTempAlloc);
    GetCoreClassesWithoutImplementation(unfilled);
    EXPECT_EQ(std::find_if(unfilled.begin(), unfilled.end(),
                           [](const char* name) { return std::string(name) == "TextAsset"; }),
              unfilled.end());

    Object* asset = Object::Produce(type, 0, kLabelBaseObject, kCreateDefault);
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->GetType(), type);
    EXPECT_STREQ(asset->GetName(), "");
    EXPECT_TRUE(static_cast<TextAsset*>(asset)->GetScript().empty());
}

TEST_F(TextAssetTest, TheTextIsItsLengthItsBytesAndPadding)
{
    struct Case
    {
        std::string script;
        std::vector<uint8_t> afterName;
    };
    for (const Case& c : {Case{"hello", {5, 0, 0, 0, 'h', 'e', 'l', 'l', 'o', 0, 0, 0}}, Case{"", {0, 0, 0, 0}},
                          Case{"abcd", {4, 0, 0, 0, 'a', 'b', 'c', 'd'}}})
    {
        TextAsset* asset = MakeAsset("", c.script);
        std::vector<uint8_t> bytes = Write(*asset);
        // The empty name is four zero bytes.
        std::vector<uint8_t> expected = {0, 0, 0, 0};
        expected.insert(expected.end(), c.afterName.begin(), c.afterName.end());
        EXPECT_EQ(bytes, expected) << c.script;
    }
}

TEST_F(TextAssetTest, AnyBytesRoundTripWithTheName)
{
    std::string script("line\0with\0zeros\xff", 16);
    TextAsset* source = MakeAsset("Config", script);
    dynamic_array<uint8_t> buffer(kLabelTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*source, buffer));

    TextAsset* read = MakeAsset("old", "a much longer previous text than the new one");
    EXPECT_TRUE(ReadObjectFromMemory(*read, buffer, 0));
    EXPECT_STREQ(read->GetName(), "Config");
    EXPECT_EQ(std::string(read->GetScript().data(), read->GetScript().size()), script);

    // The big-endian form: only the two lengths differ.
    std::vector<uint8_t> big(buffer.begin(), buffer.end());
    std::reverse(big.begin(), big.begin() + 4);
    std::reverse(big.begin() + 12, big.begin() + 16);
    dynamic_array<uint8_t> bigBuffer(kLabelTempAlloc);
    bigBuffer.assign(big.data(), big.data() + big.size());
    MemoryBlockSource source2(&bigBuffer);
    SwappingDirectReader reader(kSerializeSwapByteOrder, kLabelBaseObject);
    reader.Init(&source2, 0, bigBuffer.size());
    TextAsset* swapped = MakeAsset("", "");
    swapped->ReadSerializedSwapped(reader);
    EXPECT_EQ(reader.End(), bigBuffer.size());
    EXPECT_STREQ(swapped->GetName(), "Config");
    EXPECT_EQ(std::string(swapped->GetScript().data(), swapped->GetScript().size()), script);

    TextAsset* copy = MakeAsset("", "");
    EXPECT_TRUE(CopySerialized(*source, *copy));
    EXPECT_TRUE(IsSerializedDataEqual(*source, *copy));
}

TEST_F(TextAssetTest, TheTypeTreeMarksBothStringsAsAligned)
{
    TextAsset* asset = MakeAsset("n", "s");
    TypeTree tree;
    GenerateTypeTree(*asset, tree);
    struct Node
    {
        const char* name;
        const char* type;
        int32_t size;
        uint32_t meta;
    };
    const Node expected[] = {
        {"Base", "TextAsset", -1, 0x8000}, {"m_Name", "string", -1, 0x8001}, {"Array", "Array", -1, 0x4001},
        {"size", "int", 4, 0x1},           {"data", "char", 1, 0x1},         {"m_Script", "string", -1, 0x4008001},
        {"Array", "Array", -1, 0x4004001}, {"size", "int", 4, 0x4000001},    {"data", "char", 1, 0x4000001},
    };
    ASSERT_EQ(tree.Nodes().size(), std::size(expected));
    for (uint32_t i = 0; i < std::size(expected); ++i)
    {
        TypeTreeIterator it(&tree, i);
        EXPECT_STREQ(it.Name(), expected[i].name) << i;
        EXPECT_STREQ(it.TypeName(), expected[i].type) << i;
        EXPECT_EQ(it.GetNode().byteSize, expected[i].size) << i;
        EXPECT_EQ(it.GetNode().metaFlag, expected[i].meta) << i;
    }
    EXPECT_EQ(tree.Nodes()[2].isArray, 1);
    EXPECT_EQ(tree.Root().FindByPath("m_Script").ByteOffset(), 32u);
}

TEST_F(TextAssetTest, SetScriptSharesTextItOnlyRefersTo)
{
    static const char kText[] = "shared bytes of a script file";
    TextAsset* asset = MakeAsset("", "");
    asset->SetScript(EngineString::Reference(kText, uint32_t(sizeof(kText) - 1)));
    EXPECT_EQ(asset->GetScript().data(), kText);
    EngineString owned("owned text that is longer than fifteen");
    asset->SetScript(owned);
    EXPECT_NE(asset->GetScript().data(), owned.data());
    EXPECT_STREQ(asset->GetScript().c_str(), owned.c_str());
}
