// Scripts implementing the serialization callback interface, told by each visitor as its options say.

#include "Runtime/Mono/Tests/Support/LogEntryRecorder.h"
#include "Runtime/Serialization/ScriptFields/Tests/ScriptFieldTestSupport.h"

using namespace scriptfieldtest;

namespace
{
class ScriptFieldCallbacks : public ScriptFieldTest
{
protected:
    void SetUp() override
    {
        ScriptFieldTest::SetUp();
        ClearCallLog();
    }
};

// Every reference the remapper visits is logged, so the log shows where the callbacks ran.
class LoggingFunctor : public RemapFunctor
{
public:
    InstanceID Remap(InstanceID id, uint32_t) override
    {
        AddToCallLog("remap");
        return id;
    }
};

constexpr uint32_t kCloneWriterFlags = 0x4000;
constexpr uint32_t kCloneReaderFlags = 0x10004080;
constexpr uint32_t kCloneRemapperFlags = 0x4080;
constexpr uint32_t kUnusedAssetsFlags = 0x2002000;

// Told: the base's int, its own int, a reference.
constexpr size_t kBaseValueAt = 0, kValueAt = 4, kToldSize = 20;

MonoObject* NewTold(int32_t baseValue, int32_t value)
{
    MonoObject* told = NewCase("Told");
    FieldOf<int32_t>(told, "baseValue") = baseValue;
    FieldOf<int32_t>(told, "value") = value;
    return told;
}
} // namespace

TEST_F(ScriptFieldCallbacks, AWriterTellsBeforeTheFirstFieldAndReadersTellAfterTheLast)
{
    MonoObject* source = NewTold(3, 4);
    const Bytes bytes = WriteFields(source);
    // Told once, before the field it changes was written.
    EXPECT_EQ(CallLogText(), "before:4");
    ASSERT_EQ(bytes.size(), kToldSize);
    EXPECT_EQ(At<int32_t>(bytes, kBaseValueAt), 3);
    EXPECT_EQ(At<int32_t>(bytes, kValueAt), 5);

    // Every field, the base class's included, holds its value when the reader tells.
    ClearCallLog();
    ASSERT_TRUE(ReadFields(bytes, NewCase("Told")));
    EXPECT_EQ(CallLogText(), "after:3/5");

    ClearCallLog();
    TypeTree tree;
    DescribeFields(NewCase("Told"), tree);
    EXPECT_EQ(CallLogText(), "");
    ASSERT_TRUE(ConvertFields(tree, bytes, NewCase("Told")));
    EXPECT_EQ(CallLogText(), "after:3/5");
}

TEST_F(ScriptFieldCallbacks, CloningTellsTheSourceBeforeAndTheCloneAfterItsReferencesAreRemapped)
{
    MonoObject* source = NewTold(1, 10);
    const Bytes bytes = WriteFields(source, nullptr, kCloneWriterFlags);
    EXPECT_EQ(CallLogText(), "before:10");

    ClearCallLog();
    MonoObject* clone = NewCase("Told");
    ASSERT_TRUE(ReadFields(bytes, clone, nullptr, kCloneReaderFlags));
    EXPECT_EQ(CallLogText(), "");
    EXPECT_EQ(FieldOf<int32_t>(clone, "value"), 11);

    LoggingFunctor functor;
    RemapFields(clone, kCloneRemapperFlags, true, &functor);
    EXPECT_EQ(CallLogText(), "remap,after:1/11");

    // A walk that only looks at references is told before, never after.
    ClearCallLog();
    RemapFields(clone, kUnusedAssetsFlags, false, &functor);
    EXPECT_EQ(CallLogText(), "before:11,remap");
}

TEST_F(ScriptFieldCallbacks, ADerivedClassGetsOnePairResolvedToItsOverrides)
{
    MonoObject* derived = NewCase("ToldDerived");
    const Bytes bytes = WriteFields(derived);
    ASSERT_TRUE(ReadFields(bytes, NewCase("ToldDerived")));
    EXPECT_EQ(CallLogText(), "derived before,derived after");
}

TEST_F(ScriptFieldCallbacks, NestedInstancesAreToldBeforeTheEnclosingOneEachElementOnce)
{
    Bytes bytes;
    Put(bytes, int32_t(1));
    Put(bytes, int32_t(3));
    for (int32_t n : {10, 11, 12})
        Put(bytes, n);
    ASSERT_TRUE(ReadFields(bytes, NewCase("ToldEnclosing")));
    EXPECT_EQ(CallLogText(), "nested after:1,nested after:10,nested after:11,nested after:12,outer after");
}

TEST_F(ScriptFieldCallbacks, AStructureIsToldInPlaceAndWhatItAssignsStaysInTheField)
{
    Bytes bytes;
    Put(bytes, int32_t(21));
    Put(bytes, int32_t(0));
    MonoObject* holder = NewCase("ToldStructHolder");
    ASSERT_TRUE(ReadFields(bytes, holder));
    const int32_t* data = &FieldOf<int32_t>(holder, "data");
    EXPECT_EQ(data[0], 21);
    EXPECT_EQ(data[1], 42);
}

TEST_F(ScriptFieldCallbacks, AThrowingCallbackIsLoggedOnceAndTheLaterCommandsRun)
{
    Bytes bytes;
    Put(bytes, int32_t(1));
    Put(bytes, int32_t(7));
    MonoObject* instance = NewCase("ToldAfterThrow");
    LogEntryRecorder recorder;
    EXPECT_TRUE(ReadFields(bytes, instance));
    int thrown = 0;
    for (const RecordedLogEntry& entry : recorder.Entries())
        thrown += entry.message.find("told to fail") != std::string::npos ? 1 : 0;
    EXPECT_EQ(thrown, 1);
    EXPECT_EQ(FieldOf<int32_t>(instance, "later"), 7);
    EXPECT_EQ(CallLogText(), "outer after:7");
}

TEST_F(ScriptFieldCallbacks, AClassOfNumbersKeepsBothCommandsInTheRemappingList)
{
    ScopedCache cache(CaseClass("ToldNumbers"));
    const ScriptFieldCommandArray* remapping =
        GetScriptFieldCommands(cache.get(), {kScriptVisitorReferenceRemapper, 1});
    ASSERT_NE(remapping, nullptr);
    ASSERT_EQ(remapping->size(), 2u);
    EXPECT_EQ((*remapping)[0].callBeforeSerialize, 1);
    EXPECT_EQ((*remapping)[0].callAfterDeserialize, 0);
    EXPECT_EQ((*remapping)[1].callAfterDeserialize, 1);
    EXPECT_NE((*remapping)[0].method, (*remapping)[1].method);
    // The reader's list: the pair around the two fields.
    const ScriptFieldCommandArray* reading = GetScriptFieldCommands(cache.get(), {kScriptVisitorDirectReader, 0});
    ASSERT_NE(reading, nullptr);
    EXPECT_EQ(CommandNames(*reading), (std::vector<std::string>{"", "a", "b", ""}));
}
