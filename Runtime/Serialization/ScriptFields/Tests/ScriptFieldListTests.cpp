#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Mono/CachedManagedClasses.h"
#include "Runtime/Mono/IScriptFieldTransfer.h"
#include "Runtime/Mono/ManagedDomainCallbacks.h"
#include "Runtime/Mono/Tests/Support/LogEntryRecorder.h"
#include "Runtime/Serialization/ScriptFields/ScriptFieldHandlerTable.h"
#include "Runtime/Serialization/ScriptFields/Tests/ScriptFieldTestSupport.h"

#include <new>

using namespace scriptfieldtest;

namespace
{
class ScriptFieldLists : public ScriptFieldTest
{
protected:
    const ScriptFieldHandlerTable& Table(uint8_t kind)
    {
        const ScriptFieldHandlerTable* table = GetScriptFieldHandlerTable(kind);
        EXPECT_NE(table, nullptr);
        return *table;
    }
};

const ScriptFieldCommandArray& ListOf(const ScopedCache& cache, ScriptVisitorKey key = {1, 0})
{
    const ScriptFieldCommandArray* list = GetScriptFieldCommands(cache.get(), key);
    EXPECT_NE(list, nullptr);
    static const ScriptFieldCommandArray empty;
    return list != nullptr ? *list : empty;
}

using Names = std::vector<std::string>;
} // namespace

TEST_F(ScriptFieldLists, OnlyEligibleFieldsCountAndBaseClassFieldsComeFirst)
{
    const struct
    {
        const char* className;
        Names names;
    } cases[] = {
        {"DerivedFields", {"baseValue", "derivedValue"}},
        // Private without the attribute, static, const, readonly, not serialized, delegate and dictionary
        // fields are left out; a field of its own class counts because the class is an engine object.
        {"Visibility", {"shown", "kept", "self"}},
        {"PrivateKept", {"secret"}},
        // Node.next holds its own class, which is no engine object.
        {"NodeHolder", {"node", "value"}},
    };
    for (const auto& entry : cases)
    {
        ScopedCache cache(CaseClass(entry.className));
        EXPECT_EQ(CommandNames(ListOf(cache)), entry.names) << entry.className;
    }
}

TEST_F(ScriptFieldLists, NestedClassesListsAndFixedBuffersBecomeTheirCommands)
{
    const ScriptFieldHandlerTable& table = Table(kScriptVisitorDirectReader);
    ScopedCache nesting(CaseClass("Nesting"));
    const ScriptFieldCommandArray& list = ListOf(nesting);
    const Names inner = {"a", "deep", "b", "c", "label"};
    Names expected = {"inner"};
    expected.insert(expected.end(), inner.begin(), inner.end());
    expected.push_back("numbers");
    expected.push_back("inners");
    expected.insert(expected.end(), inner.begin(), inner.end());
    expected.push_back("innerArray");
    expected.insert(expected.end(), inner.begin(), inner.end());
    ASSERT_EQ(CommandNames(list), expected);

    // A nested object counts every command below it, deeper ones included.
    EXPECT_EQ(list[0].execute, table.nestedEntry.fieldHandler);
    EXPECT_EQ(list[0].nestedCommandCount, 5u);
    EXPECT_EQ(list[2].execute, table.nestedEntry.fieldHandler);
    EXPECT_EQ(list[2].nestedCommandCount, 2u);
    // List<int>: the array command with Int32's element handler.
    EXPECT_EQ(list[6].execute, table.arrayCommand);
    EXPECT_EQ(list[6].elementHandler, table.entries[0].arrayHandler);
    EXPECT_EQ(list[6].nestedCommandCount, 0u);
    for (uint32_t index : {7u, 13u})
    {
        EXPECT_EQ(list[index].execute, table.arrayCommand);
        EXPECT_EQ(list[index].elementHandler, table.nestedEntry.arrayHandler);
        EXPECT_EQ(list[index].nestedCommandCount, 5u);
        EXPECT_STREQ(list[index].valueTypeName, "Inner");
    }

    ScopedCache buffered(CaseClass("WithBuffer"));
    const ScriptFieldCommandArray& bufferList = ListOf(buffered);
    ASSERT_EQ(CommandNames(bufferList), (Names{"buffered", "b"}));
    EXPECT_EQ(bufferList[0].nestedCommandCount, 1u);
    EXPECT_EQ(bufferList[1].execute, table.entries[0].fixedBufferHandler);
    EXPECT_EQ(bufferList[1].metaFlags, kScriptFieldMetaFixedBuffer);
}

TEST_F(ScriptFieldLists, TheRemapperListKeepsOnlyFieldsThatMayHoldReferences)
{
    const ScriptVisitorKey remapper{kScriptVisitorReferenceRemapper, 1};
    ScopedCache numbers(CaseClass("Numbers"));
    EXPECT_EQ(ListOf(numbers, {1, 0}).size(), 13u);
    EXPECT_TRUE(ListOf(numbers, remapper).empty());

    ScopedCache references(CaseClass("WithReferences"));
    const ScriptFieldCommandArray& list = ListOf(references, remapper);
    EXPECT_EQ(CommandNames(list), (Names{"other", "others"}));
    const ScriptFieldHandlerTable& table = Table(kScriptVisitorReferenceRemapper);
    EXPECT_EQ(list[0].execute, table.objectEntry.fieldHandler);
    EXPECT_EQ(list[1].elementHandler, table.objectEntry.arrayHandler);
    // The byte-swapping reader keeps no list: it builds one for each call.
    EXPECT_EQ(GetScriptFieldCommands(references.get(), {kScriptVisitorSwappingReader, 0}), nullptr);
}

TEST_F(ScriptFieldLists, ANineLevelChainWarnsOnceWithItsHierarchyAndDropsOnlyTheDeepField)
{
    LogEntryRecorder log;
    ScopedCache cache(CaseClass("Chain"));
    bool reported = false;
    const ScriptFieldCommandArray* list = GetScriptFieldCommands(cache.get(), {1, 0}, &reported);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(reported);
    Names expected(8, "next");
    expected.push_back("kept");
    EXPECT_EQ(CommandNames(*list), expected);

    std::string hierarchy = "8: ScriptFieldCases::Level8.next\n";
    for (int level = 7; level >= 1; --level)
        hierarchy += std::to_string(level) + ": ScriptFieldCases::Level" + std::to_string(level) + ".next\n";
    hierarchy += "0: ScriptFieldCases::Chain.next\n";
    // Five lists are built; the warning comes once.
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message,
              "Serialization depth limit 7 exceeded at 'ScriptFieldCases::Level8.next'. There may be an object "
              "composition cycle in one or more of your serialized classes.\n\nSerialization hierarchy:\n" +
                  hierarchy);
    EXPECT_EQ(log.Entries()[0].mode, kLogModeWarning);
}

TEST_F(ScriptFieldLists, EnumsTakeTheirIntegerRowAndSixtyFourBitOnesAreRefused)
{
    const ScriptFieldHandlerTable& table = Table(kScriptVisitorDirectReader);
    LogEntryRecorder log;
    ScopedCache cache(CaseClass("Enums"));
    const ScriptFieldCommandArray& list = ListOf(cache);
    ASSERT_EQ(CommandNames(list), (Names{"plain", "small"}));
    EXPECT_EQ(list[0].execute, table.entries[0].fieldHandler);
    EXPECT_EQ(list[1].execute, table.entries[9].fieldHandler);
    EXPECT_EQ(list[1].metaFlags, 0u);
    // Every list that examines the field reports it.
    ASSERT_EQ(log.Entries().size(), 5u);
    for (const RecordedLogEntry& entry : log.Entries())
    {
        EXPECT_EQ(entry.message,
                  "Unsupported enum type 'ScriptFieldCases.Huge' used for field 'huge' in class 'Enums'");
        EXPECT_EQ(entry.mode, kLogModeError);
    }
}

TEST_F(ScriptFieldLists, AMissingTableBuildsNothingAndATenthListIsRefused)
{
    DestroyScriptFieldHandlerTables();
    {
        LogEntryRecorder log;
        ScopedCache first(CaseClass("Numbers"));
        EXPECT_EQ(GetScriptFieldCommands(first.get(), {1, 0}), nullptr);
        ScopedCache second(CaseClass("Values"));
        EXPECT_EQ(GetScriptFieldCommands(second.get(), {3, 0}), nullptr);
        MonoObject* numbers = NewCase("Numbers");
        EXPECT_TRUE(WriteFields(numbers, first.get()).empty());
        // Logged once for the process, whichever test met it first.
        EXPECT_LE(log.Entries().size(), 1u);
    }
    CreateScriptFieldHandlerTables();

    ScriptFieldCommands* record = BuildScriptFieldCommands(CaseClass("Numbers"), nullptr);
    EXPECT_EQ(record->count, 5u);
    LogEntryRecorder log;
    const ScriptFieldHandlerTable* table = GetScriptFieldHandlerTable(kScriptVisitorDirectReader);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(
            AppendCommandListForKey(table, {kScriptVisitorJsonReader, 0}, CaseClass("Numbers"), *record, nullptr));
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_FALSE(AppendCommandListForKey(table, {kScriptVisitorJsonWriter, 0}, CaseClass("Numbers"), *record, nullptr));
    EXPECT_EQ(record->count, ScriptFieldCommands::kMaxLists);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].mode, kLogModeError);
    FreeScriptFieldCommands(record);
}

TEST_F(ScriptFieldLists, RowsShareHandlersWhereTheirValuesDoAndOnlyTheFlaggedRowCarriesItsFlag)
{
    const CorlibClasses& corlib = GetCorlibClasses();
    const CachedManagedClasses& engine = *GetCachedManagedClasses();
    for (uint8_t kind : {1, 2, 3, 5, 6, 7})
    {
        const ScriptFieldHandlerTable& table = Table(kind);
        ASSERT_EQ(table.entries.size(), kBuiltinScriptFieldRowCount);
        const ScriptFieldHandlerEntry& boolean = table.entries[1];
        const ScriptFieldHandlerEntry& byte = table.entries[9];
        const ScriptFieldHandlerEntry& character = table.entries[12];
        const ScriptFieldHandlerEntry& word = table.entries[23];
        EXPECT_EQ(boolean.managedClass, corlib.boolean);
        EXPECT_EQ(byte.managedClass, corlib.byte);
        EXPECT_EQ(character.managedClass, corlib.character);
        EXPECT_EQ(word.managedClass, corlib.uint16);
        for (auto [a, b] : {std::pair{&boolean, &byte}, std::pair{&character, &word}})
        {
            EXPECT_EQ(a->fieldHandler, b->fieldHandler);
            EXPECT_EQ(a->arrayHandler, b->arrayHandler);
            EXPECT_EQ(a->fixedBufferHandler, b->fixedBufferHandler);
        }
        EXPECT_EQ(boolean.metaFlags, kScriptFieldMetaBoolean);
        EXPECT_EQ(byte.metaFlags, 0u);
        EXPECT_EQ(character.metaFlags, kScriptFieldMetaCharacter);
        EXPECT_EQ(word.metaFlags, 0u);
        EXPECT_EQ(table.entries[0].managedClass, corlib.int32);
        EXPECT_EQ(table.entries[4].managedClass, engine.vector3);
        EXPECT_EQ(table.entries[4].fixedBufferHandler, nullptr);
        EXPECT_NE(table.entries[26].fixedBufferHandler, nullptr);
        EXPECT_EQ(table.objectEntry.managedClass, engine.object);
        EXPECT_EQ(table.objectEntry.mayHoldReferences, 1);
        EXPECT_EQ(table.nestedEntry.managedClass, nullptr);
    }
    EXPECT_NE(Table(1).entries[0].fieldHandler, Table(3).entries[0].fieldHandler);
}

TEST_F(ScriptFieldLists, TheRegistryGrowsToTheKindsSetAndAReloadRefillsEveryTable)
{
    EXPECT_EQ(GetScriptFieldHandlerTableSlotCount(), 8u);
    EXPECT_EQ(GetScriptFieldHandlerTable(0), nullptr);
    EXPECT_EQ(GetScriptFieldHandlerTable(4), nullptr);
    void* memory = MallocWithLabel(sizeof(ScriptFieldHandlerTable), 16, kLabelSerialization);
    auto* json = new (memory) ScriptFieldHandlerTable();
    SetScriptFieldHandlerTable(kScriptVisitorJsonReader, json);
    EXPECT_EQ(GetScriptFieldHandlerTableSlotCount(), 10u);
    EXPECT_EQ(GetScriptFieldHandlerTable(kScriptVisitorJsonWriter), nullptr);
    EXPECT_EQ(GetScriptFieldHandlerTable(kScriptVisitorJsonReader), json);

    // What the script manager runs after every load, through the installed transfer.
    AppendScriptFieldHandlerEntry(*GetScriptFieldHandlerTable(1), ScriptFieldHandlerEntry{});
    IScriptFieldTransfer* transfer = GetScriptFieldTransfer();
    ASSERT_NE(transfer, nullptr);
    transfer->ClearManagedSerializationCache();
    EXPECT_EQ(GetScriptFieldHandlerTableSlotCount(), 0u);
    transfer->RebuildBuiltinSerializationTypes();
    EXPECT_EQ(GetScriptFieldHandlerTableSlotCount(), 8u);
    for (uint8_t kind : {1, 2, 3, 5, 6, 7})
    {
        ASSERT_NE(GetScriptFieldHandlerTable(kind), nullptr);
        EXPECT_EQ(GetScriptFieldHandlerTable(kind)->entries.size(), kBuiltinScriptFieldRowCount);
        EXPECT_EQ(GetScriptFieldHandlerTable(kind)->entries[0].managedClass, GetCorlibClasses().int32);
    }
}
