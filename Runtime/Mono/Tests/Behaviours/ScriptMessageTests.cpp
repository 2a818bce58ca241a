#include "Runtime/Core/Registries/EngineCallbacks.h"
#include "Runtime/Mono/ScriptMessages.h"
#include "Runtime/Mono/Tests/Behaviours/ScriptWorld.h"
#include "Runtime/Mono/Tests/Support/LogEntryRecorder.h"
#include "Runtime/Objects/Messages/MessageDescriptor.h"
#include "Runtime/Objects/Registration/NonObjectTypes.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

using scriptworld::ScriptWorld;

namespace
{
MessageDescriptor g_TestPing("OnTestPing", MessageOptionToScripts | MessageOptionUseMask, &NonObjectTypes::Int);
MessageDescriptor g_TestQuiet("OnTestQuiet", MessageOptionToScripts, &NonObjectTypes::Int);
MessageDescriptor g_TestEnabledOnly("OnTestEnabledOnly", MessageOptionToScripts | MessageOptionEnabledOnly);
MessageDescriptor g_TestRoutine("OnTestRoutine", MessageOptionToScripts);

class ScriptMessages : public ScriptWorld
{
protected:
    void SetUp() override
    {
        ScriptWorld::SetUp();
        hero = MakeGameObject();
        receiver = AddScript(*hero, "Receiver");
        host = AddScript(*hero, "Host");
        Take();
    }
    void Send(MonoBehaviour& target, const MessageDescriptor& message, int32_t value = 0)
    {
        MessageData data =
            message.parameterType != nullptr ? MessageData::Value(*message.parameterType, value) : MessageData();
        SendMessageToObject(target, message, data);
    }
    ManagedMethodRef HostMethod(const char* name) { return FindMethodInClass(ScriptClass("Host"), name); }
    std::string CallHost(const char* name, MonoObject* argument, MonoObject** exception)
    {
        host->CallMethodWithArgument(HostMethod(name), argument, exception);
        return Take();
    }
    MonoObject* Box(MonoClass* klass, const void* value) { return BoxManagedValue(klass, const_cast<void*>(value)); }

    GameObject* hero = nullptr;
    MonoBehaviour* receiver = nullptr;
    MonoBehaviour* host = nullptr;
};

template <typename T>
T Unboxed(MonoObject* boxed)
{
    T value;
    std::memcpy(&value, reinterpret_cast<uint8_t*>(boxed) + kManagedObjectFieldOffset, sizeof(T));
    return value;
}
} // namespace

TEST_F(ScriptMessages, MessagesReachScriptMethodsWithTheirArgumentAndTheEnabledRule)
{
    Send(*receiver, g_TestPing, 7);
    EXPECT_EQ(Take(), "ping 7");
    // An int message reaches a method without parameters.
    Send(*receiver, g_TestQuiet, 9);
    EXPECT_EQ(Take(), "quiet");
    Send(*receiver, g_TestEnabledOnly);
    EXPECT_EQ(Take(), "enabled-only");

    receiver->SetEnabled(false);
    Send(*receiver, g_TestEnabledOnly);
    EXPECT_EQ(Take(), "");
    Send(*receiver, g_TestPing, 3);
    EXPECT_EQ(Take(), "ping 3");

    // A script without the method is not asked.
    Send(*host, g_TestPing, 1);
    EXPECT_EQ(Take(), "");
}

TEST_F(ScriptMessages, HandledMaskHoldsTheMaskedMessagesTheScriptHas)
{
    const uint32_t pingBit = 1u << (g_TestPing.messageID % 32);
    EXPECT_EQ(receiver->GetHandledMessageMask() & pingBit, pingBit);
    EXPECT_EQ(host->GetHandledMessageMask() & pingBit, 0u);
    MessageData none;
    EXPECT_TRUE(MonoBehaviour::WillHandleMessage(receiver, g_TestQuiet.messageID, none));
    EXPECT_FALSE(MonoBehaviour::WillHandleMessage(host, g_TestQuiet.messageID, none));

    receiver->ReleaseManagedInstance();
    EXPECT_EQ(receiver->GetHandledMessageMask(), 0u);
    EXPECT_FALSE(MonoBehaviour::WillHandleMessage(receiver, g_TestQuiet.messageID, none));
}

TEST_F(ScriptMessages, MessageReturningAnEnumeratorStartsACoroutineStoppableByName)
{
    Send(*receiver, g_TestRoutine);
    EXPECT_EQ(Take(), "routine");
    EXPECT_EQ(RunFrame(), "afterupdate:routine-step");
    receiver->StopCoroutineByName("OnTestRoutine");
    EXPECT_EQ(RunFrame(), "");
    EXPECT_EQ(CountCoroutines(*receiver), 0);
}

TEST_F(ScriptMessages, OneArgumentCallsConvertCheckOrHandTheArgumentToTheEngineAssembly)
{
    const CorlibClasses& corlib = GetCorlibClasses();
    const float up = 2.9f, down = -2.9f;
    const int64_t large = 5;
    struct Case
    {
        const char* method;
        MonoObject* argument;
        std::string expected;
    } cases[] = {
        {"TakeInt", Box(corlib.single, &up), "int 2"},
        {"TakeInt", Box(corlib.single, &down), "int -2"},
        // No conversion from a long: the engine assembly's binder widens it.
        {"TakeFloat", Box(corlib.int64, &large), "float 5"},
        {"TakeObject", reinterpret_cast<MonoObject*>(CreateManagedString("text")), "object text"},
        {"NoArguments", Box(corlib.single, &up), "none"},
    };
    for (const Case& c : cases)
    {
        MonoObject* exception = nullptr;
        EXPECT_EQ(CallHost(c.method, c.argument, &exception), c.expected) << c.method;
        EXPECT_EQ(exception, nullptr) << c.method;
    }
    // A string for an engine-class parameter goes to the engine assembly too, whose binder refuses it.
    MonoObject* exception = nullptr;
    EXPECT_EQ(CallHost("TakeComponent", reinterpret_cast<MonoObject*>(CreateManagedString("text")), &exception), "");
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(mono_class_get_name(mono_object_get_class(exception)), "MissingMethodException");
}

TEST_F(ScriptMessages, CallsWithTooFewArgumentsAreRefusedWithTheirText)
{
    LogEntryRecorder log;
    const CorlibClasses& corlib = GetCorlibClasses();
    const int32_t one = 1;
    struct Case
    {
        MonoObject* argument;
        const char* secondLine;
    } cases[] = {
        {nullptr, "Calling function TakeTwo with no parameters but the function requires 2."},
        {Box(corlib.int32, &one), "Calling function TakeTwo with 1 parameter but the function requires 2."},
    };
    for (const Case& c : cases)
    {
        MonoObject* exception = nullptr;
        EXPECT_EQ(CallHost("TakeTwo", c.argument, &exception), "");
        ASSERT_FALSE(log.Entries().empty());
        EXPECT_EQ(log.Entries().back().message,
                  std::string("Failed to call function TakeTwo of class Host\n") + c.secondLine);
        EXPECT_EQ(log.Entries().back().instanceID, host->GetInstanceID());
    }
}

TEST_F(ScriptMessages, ConvertBoxedNumberTruncatesWidensAndRefusesWhatHasNoValue)
{
    const CorlibClasses& corlib = GetCorlibClasses();
    constexpr int32_t kInt = 8, kFloat = 12, kDouble = 13;
    struct Case
    {
        MonoClass* source;
        double value;
        int32_t target;
        bool converts;
        double expected;
    } cases[] = {
        {corlib.single, 2.9, kInt, true, 2},
        {corlib.single, -2.9, kInt, true, -2},
        {corlib.doublePrecision, 1e3 + 0.75, kInt, true, 1000},
        {corlib.single, NAN, kInt, false, 0},
        {corlib.single, INFINITY, kInt, false, 0},
        {corlib.doublePrecision, 3e9, kInt, false, 0},
        {corlib.int32, 7, kFloat, true, 7},
        {corlib.doublePrecision, 0.5, kFloat, true, 0.5},
        {corlib.int32, -4, kDouble, true, -4},
        {corlib.single, 0.25, kDouble, true, 0.25},
        {corlib.int64, 3, kFloat, false, 0},
    };
    for (const Case& c : cases)
    {
        MonoObject* boxed = nullptr;
        if (c.source == corlib.single)
        {
            const float value = float(c.value);
            boxed = Box(c.source, &value);
        }
        else if (c.source == corlib.doublePrecision)
            boxed = Box(c.source, &c.value);
        else if (c.source == corlib.int32)
        {
            const int32_t value = int32_t(c.value);
            boxed = Box(c.source, &value);
        }
        else
        {
            const int64_t value = int64_t(c.value);
            boxed = Box(c.source, &value);
        }
        MonoObject* converted = ConvertBoxedNumber(boxed, c.target);
        ASSERT_EQ(converted != nullptr, c.converts) << c.value << " to " << c.target;
        if (!c.converts)
            continue;
        EXPECT_EQ(ManagedObjectTypeCode(converted), c.target);
        const double result = c.target == kInt     ? double(Unboxed<int32_t>(converted))
                              : c.target == kFloat ? double(Unboxed<float>(converted))
                                                   : Unboxed<double>(converted);
        EXPECT_EQ(result, c.expected) << c.value << " to " << c.target;
    }
    const int32_t same = 5;
    MonoObject* boxed = Box(corlib.int32, &same);
    EXPECT_EQ(ConvertBoxedNumber(boxed, kInt), boxed);
}

TEST_F(ScriptMessages, MethodCacheRemembersHitsAndMissesUntilAReloadFinishes)
{
    MonoClass* hostClass = ScriptClass("Host");
    MonoClass* receiverClass = ScriptClass("Receiver");
    GetEngineCallbacks().scriptReloadFinished.Invoke();
    EXPECT_EQ(GetCachedMethodCount(), 0u);
    EXPECT_EQ(GetCachedMethodByName(hostClass, "Plain").method, HostMethod("Plain").method);
    EXPECT_TRUE(GetCachedMethodByName(hostClass, "Missing").IsNull());
    // One name, two classes: two entries.
    EXPECT_TRUE(GetCachedMethodByName(receiverClass, "Plain").IsNull());
    EXPECT_EQ(GetCachedMethodCount(), 3u);
    EXPECT_EQ(GetCachedMethodByName(hostClass, "Plain").method, HostMethod("Plain").method);
    EXPECT_EQ(GetCachedMethodCount(), 3u);

    // The end of a reload empties it; lookups then find the classes of the new domain.
    GetEngineCallbacks().scriptReloadFinished.Invoke();
    EXPECT_EQ(GetCachedMethodCount(), 0u);
    EXPECT_FALSE(GetCachedMethodByName(hostClass, "Plain").IsNull());
}

TEST_F(ScriptMessages, CallsByNameForInvokeAndRemoteCalls)
{
    EXPECT_TRUE(host->CallMethodByName("NoArguments"));
    EXPECT_EQ(Take(), "none");
    // Only parameterless methods count.
    EXPECT_FALSE(host->CallMethodByName("TakeInt"));
    EXPECT_FALSE(host->CallMethodByName("Missing"));
    EXPECT_FALSE(host->FindScriptMethodByName("TakeInt").IsNull());
    host->ReleaseManagedInstance();
    EXPECT_TRUE(host->FindScriptMethodByName("TakeInt").IsNull());
}
