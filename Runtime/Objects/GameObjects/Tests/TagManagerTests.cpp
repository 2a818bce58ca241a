#include "Runtime/Objects/GameObjects/TagManager.h"
#include "Runtime/Objects/GameObjects/Tests/GameObjectsTestSupport.h"
#include "Runtime/Serialization/Streams/MemoryBlockSource.h"
#include "Runtime/Serialization/Transfer/ConvertingReader.h"
#include "Runtime/Serialization/Transfer/DirectReader.h"
#include "Runtime/Serialization/Transfer/ObjectMemoryStreams.h"
#include "Runtime/Serialization/Transfer/TypeTreeBuilder.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace gameobjectstest;

namespace
{
struct StoredLayer
{
    std::string name;
    uint32_t uniqueID;
};

class TagManagerTest : public ManagerTest
{
protected:
    // The stored form: tags, layers, sorting layers.
    static StoredBytes Stored(const std::vector<std::string>& tags, const std::vector<std::string>& layers,
                              const std::vector<StoredLayer>& sortingLayers, bool swapped = false)
    {
        StoredBytes stored;
        stored.swapped = swapped;
        stored.Int(int32_t(tags.size()));
        for (const std::string& tag : tags)
            stored.String(tag);
        stored.Int(int32_t(layers.size()));
        for (const std::string& layer : layers)
            stored.String(layer);
        stored.Int(int32_t(sortingLayers.size()));
        for (const StoredLayer& layer : sortingLayers)
            stored.String(layer.name).Int(int32_t(layer.uniqueID));
        return stored;
    }
    static dynamic_array<uint8_t> Buffer(const std::vector<uint8_t>& bytes)
    {
        dynamic_array<uint8_t> buffer(kLabelTempAlloc);
        buffer.assign(bytes.data(), bytes.data() + bytes.size());
        return buffer;
    }
    TagManager* Read(const StoredBytes& stored)
    {
        TagManager* manager = Make<TagManager>();
        EXPECT_TRUE(ReadObjectFromMemory(*manager, Buffer(stored.bytes), 0));
        return manager;
    }
    static std::vector<uint8_t> Written(TagManager& manager, uint32_t flags = 0)
    {
        dynamic_array<uint8_t> buffer(kLabelTempAlloc);
        EXPECT_TRUE(WriteObjectToMemory(manager, buffer, flags));
        return std::vector<uint8_t>(buffer.begin(), buffer.end());
    }
    // Reads bytes laid out by a stored tree through the converting entry point.
    TagManager* ReadConverting(const TypeTree& tree, const std::vector<uint8_t>& bytes)
    {
        dynamic_array<uint8_t> buffer = Buffer(bytes);
        MemoryBlockSource source(&buffer);
        ConvertingReader reader;
        reader.Init(tree.Root(), 0, buffer.size(), 0, kLabelTempAlloc);
        reader.GetCache().Init(&source, 0, buffer.size());
        TagManager* manager = Make<TagManager>();
        manager->ReadSerializedConverting(reader);
        EXPECT_FALSE(reader.HasError());
        return manager;
    }
    static std::vector<std::pair<std::string, uint32_t>> SortingLayers(const TagManager& manager)
    {
        std::vector<std::pair<std::string, uint32_t>> layers;
        for (const SortingLayerEntry& entry : manager.GetSortingLayers())
            layers.emplace_back(entry.name.c_str(), entry.uniqueID);
        return layers;
    }
};

using Layers = std::vector<std::pair<std::string, uint32_t>>;
} // namespace

TEST_F(TagManagerTest, ResetLeavesTheBuiltInTagsLayersAndTheDefaultSortingLayer)
{
    TagManager* manager = Read(Stored({"Enemy"}, {"", "", "", "", "", "", "", "", "Ground"}, {{"Back", 5}}));
    manager->Reset();

    const std::pair<const char*, int32_t> tags[] = {{"Untagged", 0},   {"Respawn", 1},        {"Finish", 2},
                                                    {"EditorOnly", 3}, {"MainCamera", 5},     {"Player", 6},
                                                    {"Enemy", -1},     {"GameController", 7}, {"", -1}};
    for (const auto& [name, number] : tags)
        EXPECT_EQ(manager->TagNumberFromName(name), number) << name;
    EXPECT_STREQ(manager->TagNameFromNumber(6).c_str(), "Player");
    EXPECT_STREQ(manager->TagNameFromNumber(4).c_str(), "");
    EXPECT_STREQ(manager->TagNameFromNumber(20000).c_str(), "");

    const char* layers[] = {"Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI", "", ""};
    for (uint32_t layer = 0; layer < 32; ++layer)
        EXPECT_STREQ(manager->LayerNameFromNumber(layer).c_str(), layer < 8 ? layers[layer] : "") << layer;
    EXPECT_EQ(manager->LayerNumberFromName("UI"), 5);
    EXPECT_EQ(manager->LayerNumberFromName("Ground"), -1);
    EXPECT_EQ(manager->LayerNumberFromName(""), -1);

    EXPECT_EQ(SortingLayers(*manager), (Layers{{"Default", 0}}));
    EXPECT_EQ(manager->GetSortingLayerValueFromName("Default"), 0);
    EXPECT_EQ(manager->GetDefaultSortingLayerIndex(), 0);
    EXPECT_TRUE(manager->ClassFlagQuery());
}

TEST_F(TagManagerTest, LayerNumbersOutsideTheMaskAreReportedAndNameNothing)
{
    TagManager* manager = Make<TagManager>();
    CoreLogCapture log;
    EXPECT_STREQ(manager->LayerNameFromNumber(32).c_str(), "");
    EXPECT_STREQ(manager->LayerNameFromNumber(uint32_t(-1)).c_str(), "");
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_EQ(log.Lines()[0].text, "Layer index out of bounds");
    EXPECT_EQ(log.Lines()[0].mode & kLogModeError, kLogModeError);
}

TEST_F(TagManagerTest, StoredTagsAreNumberedFrom20000AndABuiltInNameKeepsItsNumber)
{
    CoreLogCapture log;
    TagManager* manager = Read(Stored({"Player", "Enemy", "Pickup"}, {}, {}));

    EXPECT_EQ(manager->TagNumberFromName("Enemy"), 20001);
    EXPECT_EQ(manager->TagNumberFromName("Pickup"), 20002);
    EXPECT_STREQ(manager->TagNameFromNumber(20002).c_str(), "Pickup");
    EXPECT_STREQ(manager->TagNameFromNumber(20003).c_str(), "");
    // The repeated name: the built-in number stays its answer, the new number still gets the name.
    EXPECT_EQ(manager->TagNumberFromName("Player"), 6);
    EXPECT_STREQ(manager->TagNameFromNumber(20000).c_str(), "Player");
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].text, "Default GameObject Tag: Player already registered");
    EXPECT_EQ(log.Lines()[0].mode, kLogModeLog);
}

TEST_F(TagManagerTest, NamesThatArePrefixesOfOthersOrHoldHighBytesAreToldApart)
{
    const std::vector<std::string> names = {"EnemyBoss", "Enemy", "E", "\xC3\x89nemy", "enemy", "Enemy\x80", "Enem"};
    TagManager* manager = Read(Stored(names, {}, {}));
    for (uint32_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(manager->TagNumberFromName(names[i].c_str()), int32_t(20000 + i)) << names[i];
    EXPECT_EQ(manager->TagNumberFromName("Ene"), -1);
    EXPECT_EQ(manager->TagNumberFromName("EnemyB"), -1);
}

TEST_F(TagManagerTest, StoredLayersNameOnlyTheProjectLayers)
{
    std::vector<std::string> layers;
    for (int i = 0; i < 40; ++i)
        layers.push_back("L" + std::to_string(i));
    // An unnamed project layer and one that repeats a built-in name.
    layers[9] = "";
    layers[10] = "Water";
    CoreLogCapture log;
    TagManager* manager = Read(Stored({}, layers, {}));

    EXPECT_STREQ(manager->LayerNameFromNumber(0).c_str(), "Default");
    EXPECT_STREQ(manager->LayerNameFromNumber(3).c_str(), "");
    EXPECT_EQ(manager->LayerNumberFromName("L0"), -1);
    EXPECT_EQ(manager->LayerNumberFromName("L3"), -1);
    for (int layer = 11; layer < 32; ++layer)
    {
        EXPECT_EQ(manager->LayerNumberFromName(layers[layer].c_str()), layer);
        EXPECT_STREQ(manager->LayerNameFromNumber(uint32_t(layer)).c_str(), layers[layer].c_str());
    }
    EXPECT_EQ(manager->LayerNumberFromName("L8"), 8);
    EXPECT_EQ(manager->LayerNumberFromName("L32"), -1);
    // The unnamed layer is not found by the empty name.
    EXPECT_STREQ(manager->LayerNameFromNumber(9).c_str(), "");
    EXPECT_EQ(manager->LayerNumberFromName(""), -1);
    EXPECT_EQ(manager->LayerNumberFromName("Water"), 4);
    EXPECT_STREQ(manager->LayerNameFromNumber(10).c_str(), "Water");
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].text, "Default GameObject BitMask: Water already registered");
    EXPECT_EQ(log.Lines()[0].mode, kLogModeLog);
}

TEST_F(TagManagerTest, RegisteringATakenNumberKeepsWhatIsThereAndSaysSo)
{
    TagManager* manager = Make<TagManager>();
    CoreLogCapture log;
    manager->RegisterDefaultTag(6, EngineString("Hero"));
    manager->RegisterDefaultLayer(2, EngineString("Glass"));
    EXPECT_STREQ(manager->TagNameFromNumber(6).c_str(), "Player");
    EXPECT_EQ(manager->TagNumberFromName("Hero"), 6);
    EXPECT_STREQ(manager->LayerNameFromNumber(2).c_str(), "Ignore Raycast");
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_EQ(log.Lines()[0].text, "Default GameObject Tag for name: Hero already registered");
    EXPECT_EQ(log.Lines()[1].text, "Default GameObject BitMask for name: Glass already registered");
}

TEST_F(TagManagerTest, SortingLayerValuesCountFromTheDefaultLayer)
{
    TagManager* manager = Read(Stored({}, {}, {{"Back", 5}, {"Default", 0}, {"Front", 9}}));

    EXPECT_EQ(manager->GetSortingLayerCount(), 3);
    EXPECT_EQ(manager->GetDefaultSortingLayerIndex(), 1);
    struct Case
    {
        const char* name;
        uint32_t id;
        int32_t value;
    };
    for (const Case& c : {Case{"Back", 5, -1}, Case{"Default", 0, 0}, Case{"Front", 9, 1}})
    {
        EXPECT_EQ(manager->GetSortingLayerValueFromUniqueId(c.id), c.value) << c.name;
        EXPECT_EQ(manager->GetSortingLayerValueFromName(c.name), c.value) << c.name;
        EXPECT_EQ(manager->GetSortingLayerUniqueIdFromName(c.name), c.id) << c.name;
        EXPECT_EQ(manager->GetSortingLayerUniqueIdFromValue(c.value), c.id) << c.name;
        EXPECT_STREQ(manager->GetSortingLayerNameFromValue(c.value).c_str(), c.name);
        EXPECT_STREQ(manager->GetSortingLayerNameFromID(c.id).c_str(), c.name);
        EXPECT_TRUE(manager->IsSortingLayerUniqueIdValid(c.id)) << c.name;
    }
    // What matches nothing is answered, never refused.
    EXPECT_EQ(manager->GetSortingLayerUniqueIdFromValue(2), 0u);
    EXPECT_EQ(manager->GetSortingLayerUniqueIdFromValue(-2), 0u);
    EXPECT_EQ(manager->GetSortingLayerValueFromUniqueId(7), 0);
    EXPECT_EQ(manager->GetSortingLayerValueFromName(""), 0);
    EXPECT_EQ(manager->GetSortingLayerValueFromName("Side"), 0);
    EXPECT_EQ(manager->GetSortingLayerUniqueIdFromName(""), 0u);
    EXPECT_FALSE(manager->IsSortingLayerUniqueIdValid(7));
    EXPECT_STREQ(manager->GetSortingLayerNameFromID(7).c_str(), "<unknown layer>");
    EXPECT_STREQ(manager->GetSortingLayerNameFromValue(2).c_str(), "<unknown layer>");
    EXPECT_STREQ(manager->GetSortingLayerNameFromIndex(-1).c_str(), "<unknown layer>");
    EXPECT_STREQ(manager->GetSortingLayerNameFromIndex(3).c_str(), "<unknown layer>");
    EXPECT_STREQ(manager->GetSortingLayerNameFromIndex(0).c_str(), "Back");
    EXPECT_EQ(manager->GetSortingLayerIndexFromValue(1), 2);
    EXPECT_EQ(manager->GetSortingLayerIndexFromValue(-1), 0);
    EXPECT_EQ(manager->GetSortingLayerIndexFromValue(2), 0);
    // The id by position is bounded like the other lookups.
    EXPECT_EQ(manager->GetSortingLayerUniqueIdFromIndex(2), 9u);
    EXPECT_EQ(manager->GetSortingLayerUniqueIdFromIndex(3), 0u);
    EXPECT_EQ(manager->GetSortingLayerUniqueIdFromIndex(-1), 0u);
}

TEST_F(TagManagerTest, StoredSortingLayersAlwaysHaveADefaultLayer)
{
    TagManager* alone = Read(Stored({}, {}, {{"Back", 5}}));
    EXPECT_EQ(SortingLayers(*alone), (Layers{{"Default", 0}, {"Back", 5}}));
    EXPECT_EQ(alone->GetDefaultSortingLayerIndex(), 0);
    EXPECT_EQ(alone->GetSortingLayerValueFromUniqueId(5), 1);

    // A default layer under another name keeps it, except when asked by id.
    TagManager* renamed = Read(Stored({}, {}, {{"Ground", 0}}));
    EXPECT_STREQ(renamed->GetSortingLayerNameFromID(0).c_str(), "Default");
    EXPECT_STREQ(renamed->GetSortingLayerNameFromValue(0).c_str(), "Ground");
}

TEST_F(TagManagerTest, TheSortingLayerMaintenanceOperationsAndTheNamedTags)
{
    TagManager* manager = Read(Stored({"A", "", "B"}, {}, {{"Back", 5}, {"Default", 0}}));
    manager->AddDefaultSortingLayer();
    EXPECT_EQ(manager->GetSortingLayerCount(), 2);
    manager->FindDefaultSortingLayer();
    EXPECT_EQ(manager->GetDefaultSortingLayerIndex(), 1);

    NumberToNameMap named = manager->CopyNamedTags();
    EXPECT_EQ(named.size(), 9u);
    EXPECT_EQ(named.count(20001), 0u);
    EXPECT_STREQ(named.at(20002).c_str(), "B");
    EXPECT_STREQ(named.at(7).c_str(), "GameController");
}

TEST_F(TagManagerTest, WritingKeepsEveryTagNumberAndReadsBackExactly)
{
    std::vector<std::string> layers(32);
    layers[8] = "Ground";
    layers[31] = "Last";
    StoredBytes stored = Stored({"A", "", "B"}, layers, {{"Back", 5}, {"Default", 0}, {"Front", 9}});
    TagManager* manager = Read(stored);

    // The writer stores all 32 layers, built-in names included, and every project tag in place.
    std::vector<std::string> written = layers;
    for (uint32_t layer = 0; layer < 8; ++layer)
        written[layer] = manager->LayerNameFromNumber(layer).c_str();
    StoredBytes expected = Stored({"A", "", "B"}, written, {{"Back", 5}, {"Default", 0}, {"Front", 9}});
    for (uint32_t flags : {0u, uint32_t(kSerializePersistentReferences)})
        EXPECT_EQ(Written(*manager, flags), expected.bytes) << flags;

    StoredBytes again;
    again.bytes = Written(*manager, kSerializePersistentReferences);
    TagManager* reloaded = Read(again);
    EXPECT_EQ(reloaded->TagNumberFromName("B"), 20002);
    // The placeholder is found by number only.
    EXPECT_STREQ(reloaded->TagNameFromNumber(20001).c_str(), "");
    EXPECT_EQ(reloaded->TagNumberFromName(""), -1);
    EXPECT_EQ(Written(*reloaded), expected.bytes);
    EXPECT_EQ(SortingLayers(*reloaded), SortingLayers(*manager));
}

TEST_F(TagManagerTest, TheTypeTreeIsTheStoredLayoutOfVersionTwo)
{
    struct Row
    {
        int level;
        const char* name;
        const char* type;
        int32_t byteSize;
        int isArray;
        int version;
        uint32_t metaFlags;
    };
    const Row stringRows[] = {
        {3, "data", "string", -1, 0, 1, 0x8000},
        {4, "Array", "Array", -1, 1, 1, 0x4001},
        {5, "size", "int", 4, 0, 1, 0x1},
        {5, "data", "char", 1, 0, 1, 0x1},
    };
    std::vector<Row> expected = {{0, "Base", "TagManager", -1, 0, 2, 0x8000}};
    for (const char* list : {"tags", "layers"})
    {
        expected.push_back({1, list, "vector", -1, 0, 1, 0x8000});
        expected.push_back({2, "Array", "Array", -1, 1, 1, 0xC000});
        expected.push_back({3, "size", "int", 4, 0, 1, 0});
        expected.insert(expected.end(), std::begin(stringRows), std::end(stringRows));
    }
    const Row sortingRows[] = {
        {1, "m_SortingLayers", "vector", -1, 0, 1, 0x8000},
        {2, "Array", "Array", -1, 1, 1, 0xC000},
        {3, "size", "int", 4, 0, 1, 0},
        {3, "data", "SortingLayerEntry", -1, 0, 1, 0x8000},
        {4, "name", "string", -1, 0, 1, 0x8000},
        {5, "Array", "Array", -1, 1, 1, 0x4001},
        {6, "size", "int", 4, 0, 1, 0x1},
        {6, "data", "char", 1, 0, 1, 0x1},
        {4, "uniqueID", "unsigned int", 4, 0, 1, 0x4000},
    };
    expected.insert(expected.end(), std::begin(sortingRows), std::end(sortingRows));

    TypeTree tree;
    GenerateTypeTree(*Make<TagManager>(), tree);
    ASSERT_EQ(tree.Nodes().size(), expected.size());
    for (uint32_t i = 0; i < expected.size(); ++i)
    {
        TypeTreeIterator node(&tree, i);
        const Row& row = expected[i];
        EXPECT_EQ(node.GetNode().level, row.level) << i;
        EXPECT_STREQ(node.Name(), row.name) << i;
        EXPECT_STREQ(node.TypeName(), row.type) << i;
        EXPECT_EQ(node.GetNode().byteSize, row.byteSize) << i;
        EXPECT_EQ(node.GetNode().isArray, row.isArray) << i;
        EXPECT_EQ(node.GetNode().version, row.version) << i;
        EXPECT_EQ(node.GetNode().metaFlag, row.metaFlags) << i;
    }
}

TEST_F(TagManagerTest, TheSwappingReaderReversesCountsLengthsAndIds)
{
    std::vector<std::string> layers(9);
    layers[8] = "Ground";
    StoredBytes stored = Stored({"Enemy"}, layers, {{"Back", 5}, {"Default", 0}}, true);
    dynamic_array<uint8_t> buffer = Buffer(stored.bytes);
    MemoryBlockSource source(&buffer);
    SwappingDirectReader reader;
    reader.Init(&source, 0, buffer.size());
    TagManager* manager = Make<TagManager>();
    manager->ReadSerializedSwapped(reader);
    EXPECT_EQ(reader.End(), buffer.size());
    EXPECT_FALSE(reader.HasError());

    EXPECT_EQ(manager->TagNumberFromName("Enemy"), 20000);
    EXPECT_EQ(manager->LayerNumberFromName("Ground"), 8);
    EXPECT_EQ(SortingLayers(*manager), (Layers{{"Back", 5}, {"Default", 0}}));
}

TEST_F(TagManagerTest, TheConvertingReaderReadsVersionTwoAsTheDirectReaderDoes)
{
    std::vector<std::string> layers(32);
    layers[12] = "Enemies";
    TagManager* source = Read(Stored({"Enemy", "Pickup"}, layers, {{"Back", 5}, {"Default", 0}}));
    TypeTree tree;
    GenerateTypeTree(*source, tree);

    TagManager* converted = ReadConverting(tree, Written(*source));
    EXPECT_EQ(converted->TagNumberFromName("Pickup"), 20001);
    EXPECT_EQ(converted->LayerNumberFromName("Enemies"), 12);
    EXPECT_EQ(SortingLayers(*converted), SortingLayers(*source));
    EXPECT_EQ(Written(*converted), Written(*source));
}

TEST_F(TagManagerTest, VersionOneKeepsEachUserLayerInAFieldOfItsOwn)
{
    // Tags, two of the built-in layer fields, two user layers; no sorting layers.
    TypeTree tree;
    {
        TypeTreeBuilder builder(tree, 0, nullptr, 0);
        EngineString text;
        builder.BeginField("Base", "TagManager", nullptr, kTypeTreeMetaNone);
        builder.SetVersion(1);
        builder.BeginField("tags", "vector", nullptr, kTypeTreeMetaNone);
        builder.BeginArray("Array", "Array", nullptr, kTypeTreeMetaNone);
        builder.Transfer(text, "data");
        builder.EndArray();
        builder.Align();
        builder.EndField();
        for (const char* field : {"Builtin Layer 0", "Builtin Layer 3", "User Layer 8", "User Layer 12"})
            builder.Transfer(text, field);
        builder.EndField();
    }
    StoredBytes stored;
    stored.Int(1).String("Enemy").String("Floor").String("Hidden").String("Ground").String("Enemies");

    TagManager* manager = ReadConverting(tree, stored.bytes);
    EXPECT_EQ(manager->TagNumberFromName("Enemy"), 20000);
    EXPECT_STREQ(manager->LayerNameFromNumber(0).c_str(), "Default");
    EXPECT_STREQ(manager->LayerNameFromNumber(3).c_str(), "");
    EXPECT_EQ(manager->LayerNumberFromName("Ground"), 8);
    EXPECT_EQ(manager->LayerNumberFromName("Enemies"), 12);
    EXPECT_STREQ(manager->LayerNameFromNumber(9).c_str(), "");
    EXPECT_EQ(SortingLayers(*manager), (Layers{{"Default", 0}}));
}

TEST_F(TagManagerTest, ACountTheDataCannotHoldFailsTheReadAndLeavesTheBuiltInState)
{
    struct Case
    {
        const char* what;
        StoredBytes stored;
    };
    std::vector<Case> cases;
    cases.push_back({"tags", StoredBytes().Int(0x7FFFFFFF).Int(0).Int(0)});
    cases.push_back({"layers", StoredBytes().Int(1).String("Enemy").Int(100000).Int(0)});
    cases.push_back({"sorting layers", StoredBytes().Int(0).Int(0).Int(2).String("Back").Int(5)});
    for (const Case& c : cases)
    {
        CoreLogCapture log;
        TagManager* manager = Make<TagManager>();
        EXPECT_FALSE(ReadObjectFromMemory(*manager, Buffer(c.stored.bytes), 0)) << c.what;
        EXPECT_FALSE(log.Lines().empty()) << c.what;
        EXPECT_EQ(manager->TagNumberFromName("Player"), 6) << c.what;
        EXPECT_STREQ(manager->LayerNameFromNumber(4).c_str(), "Water") << c.what;
        EXPECT_EQ(SortingLayers(*manager), (Layers{{"Default", 0}})) << c.what;
        EXPECT_EQ(manager->GetDefaultSortingLayerIndex(), 0) << c.what;
    }
}
