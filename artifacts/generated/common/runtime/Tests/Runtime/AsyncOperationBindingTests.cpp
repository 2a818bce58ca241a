// VeltoEngine.AsyncOperation's bindings over an operation that keeps its priority and activation flag
// and over the base behaviour, the one release of InternalDestroy; ColorUtility's parsing and
// PlayerConnection's SendFile.

#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Mono/CachedManagedClasses.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/Tests/Support/LogEntryRecorder.h"
#include "artifacts/generated/common/runtime/ApplicationBindings.h"
#include "artifacts/generated/common/runtime/Tests/Support/BindingWorldTest.h"

using namespace bindingtest;

namespace
{
// Keeps what a preload or scene load keeps; notes its destruction.
class KeepingOperation : public AsyncOperation
{
public:
    explicit KeepingOperation(bool* destroyed) : AsyncOperation(kLabelDefault), m_Destroyed(destroyed) {}
    ~KeepingOperation() override { *m_Destroyed = true; }
    bool IsDone() const override { return false; }
    float GetProgress() const override { return 0.5f; }
    int32_t GetPriority() const override { return priority; }
    void SetPriority(int32_t value) override { priority = value; }
    bool GetAllowSceneActivation() const override { return allowActivation; }
    void SetAllowSceneActivation(bool value) override
    {
        allowActivation = value;
        activationValue = int32_t(value);
    }

    int32_t priority = 3;
    bool allowActivation = true;
    int32_t activationValue = -1;

private:
    bool* m_Destroyed;
};

class AsyncOperationBindings : public BindingWorldTest
{
protected:
    static MonoObject* Wrap(AsyncOperation* operation)
    {
        MonoObject* wrapper = CreateManagedObject(GetCachedManagedClasses()->asyncOperation);
        SetManagedObjectNativePointer(wrapper, operation);
        return wrapper;
    }
    // The test keeps the operation: its wrapper lets go before the collector could release it.
    static void Forget(MonoObject* wrapper) { SetManagedObjectNativePointer(wrapper, nullptr); }
    static std::string Priority(MonoObject* wrapper, int32_t value)
    {
        return RunScript("AsyncOperationCases", "Priority", {wrapper, &value});
    }
};

std::string Parse(const char* text)
{
    return RunScript("AsyncOperationCases", "Parse", {text != nullptr ? CreateManagedString(text) : nullptr});
}
} // namespace

TEST_F(AsyncOperationBindings, ANegativePriorityIsLoggedOnceAndSetAsZero)
{
    bool destroyed = false;
    KeepingOperation operation(&destroyed);
    MonoObject* wrapper = Wrap(&operation);
    LogEntryRecorder log;
    EXPECT_EQ(Priority(wrapper, 7), "7");
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(Priority(wrapper, -5), "0");
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Priority can't be set to negative value");
    EXPECT_EQ(log.Entries()[0].kind, LogKind::Error);
    EXPECT_EQ(operation.priority, 0);
    Forget(wrapper);
}

TEST_F(AsyncOperationBindings, AWrapperWithoutOperationRaisesGetRefAfterThePriorityCheck)
{
    MonoObject* empty = Wrap(nullptr);
    LogEntryRecorder log;
    EXPECT_EQ(Priority(empty, -1), "NullReferenceException: GetRef");
    EXPECT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(RunScript("AsyncOperationCases", "State", {empty}), "NullReferenceException: GetRef");
    ManagedBool on = 1;
    EXPECT_EQ(RunScript("AsyncOperationCases", "Activation", {empty, &on}), "NullReferenceException: GetRef");
}

TEST_F(AsyncOperationBindings, TheBaseKeepsNoPriorityAndAlwaysAllowsActivation)
{
    AsyncOperation* operation = CreateUserAuthorizationOperation();
    MonoObject* wrapper = Wrap(operation);
    EXPECT_EQ(Priority(wrapper, 9), "0");
    ManagedBool off = 0;
    EXPECT_EQ(RunScript("AsyncOperationCases", "Activation", {wrapper, &off}), "True");
    EXPECT_EQ(RunScript("AsyncOperationCases", "State", {wrapper}), "True 0 True");
    Forget(wrapper);
    operation->Release();
}

TEST_F(AsyncOperationBindings, AnyNonZeroActivationByteIsTrue)
{
    bool destroyed = false;
    KeepingOperation operation(&destroyed);
    MonoObject* wrapper = Wrap(&operation);
    ManagedBool two = 2;
    EXPECT_EQ(RunScript("AsyncOperationCases", "Activation", {wrapper, &two}), "True");
    EXPECT_EQ(operation.activationValue, 1);
    ManagedBool zero = 0;
    EXPECT_EQ(RunScript("AsyncOperationCases", "Activation", {wrapper, &zero}), "False");
    EXPECT_EQ(RunScript("AsyncOperationCases", "State", {wrapper}), "False 0.5 False");
    Forget(wrapper);
}

TEST_F(AsyncOperationBindings, InternalDestroyReleasesOnceAndEmptiesTheWrapper)
{
    bool destroyed = false;
    auto* operation = VELTO_NEW_ALIGNED(KeepingOperation, kLabelDefault, 16)(&destroyed);
    operation->Retain();
    MonoObject* wrapper = Wrap(operation);
    EXPECT_EQ(RunScript("AsyncOperationCases", "Destroy", {wrapper}), "destroyed");
    EXPECT_EQ(operation->GetReferenceCount(), 1);
    EXPECT_EQ(GetManagedObjectNativePointer(wrapper), nullptr);
    // A second call finds no operation: the other holder's reference stays.
    EXPECT_EQ(RunScript("AsyncOperationCases", "Destroy", {wrapper}), "destroyed");
    EXPECT_EQ(operation->GetReferenceCount(), 1);
    EXPECT_FALSE(destroyed);

    // The last reference destroys the operation.
    MonoObject* last = Wrap(operation);
    EXPECT_EQ(RunScript("AsyncOperationCases", "Destroy", {last}), "destroyed");
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(RunScript("AsyncOperationCases", "State", {last}), "NullReferenceException: GetRef");
}

TEST_F(AsyncOperationBindings, HtmlColoursAreNamesOrHexDigitsAndAnythingElseIsOpaqueWhite)
{
    struct Case
    {
        const char* text;
        const char* expected;
    };
    for (const Case& c : {Case{"#f00", "True 255,0,0,255"}, Case{"#ff000080", "True 255,0,0,128"},
                          Case{"#0F0C", "True 0,255,0,204"}, Case{"LiMe", "True 0,255,0,255"},
                          Case{"gray", "False 255,255,255,255"}, Case{"#12345", "False 255,255,255,255"},
                          Case{"#ggg", "False 255,255,255,255"}, Case{"#", "False 255,255,255,255"},
                          Case{"", "False 255,255,255,255"}, Case{nullptr, "False 255,255,255,255"}})
        EXPECT_EQ(Parse(c.text), c.expected) << (c.text != nullptr ? c.text : "null");
}

TEST_F(AsyncOperationBindings, SendFileReturnsAtOnce)
{
    LogEntryRecorder log;
    EXPECT_EQ(RunScript("AsyncOperationCases", "SendFile"), "sent");
    EXPECT_TRUE(log.Entries().empty());
}
