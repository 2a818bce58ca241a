#include "Runtime/Core/Registries/EngineCallbacks.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::string g_Calls;
CallbackList<int>* g_List = nullptr;

void A(int)
{
    g_Calls += 'a';
}
void B(int)
{
    g_Calls += 'b';
}
void C(int)
{
    g_Calls += 'c';
}
void Tagged(const void* userData, int value)
{
    g_Calls += *static_cast<const char*>(userData);
    g_Calls += char('0' + value);
}
void RemovesItself(int)
{
    g_Calls += 's';
    g_List->Unregister(&RemovesItself);
}
void RemovesA(int)
{
    g_Calls += 'r';
    g_List->Unregister(&A);
}
void RemovesC(int)
{
    g_Calls += 'x';
    g_List->Unregister(&C);
}
void RemovesItselfThenC(int)
{
    g_Calls += 't';
    g_List->Unregister(&RemovesItselfThenC);
    g_List->Unregister(&C);
}
void AddsC(int)
{
    g_Calls += 'n';
    g_List->Unregister(&AddsC);
    g_List->Register(&C);
}

class CallbackListTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_Calls.clear();
        g_List = &m_List;
    }
    std::string Run(int value = 1)
    {
        g_Calls.clear();
        m_List.Invoke(value);
        return g_Calls;
    }
    CallbackList<int> m_List;
};
} // namespace

TEST_F(CallbackListTest, The66thRegistrationIsRefusedWithOneError)
{
    CoreLogCapture capture;
    for (uint32_t i = 0; i < kMaxCallback; ++i)
        EXPECT_TRUE(m_List.Register(&A));
    EXPECT_FALSE(m_List.Register(&B));
    EXPECT_EQ(m_List.GetCount(), 65u);
    auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "Callback registration failed. Increase kMaxCallback.");
    EXPECT_EQ(lines[0].mode, 0x11u);
    EXPECT_EQ(Run(), std::string(65, 'a'));
}

TEST_F(CallbackListTest, UnregisteringMatchesFunctionAndUserDataAndRemovesTheFirstSlot)
{
    static const char x = 'x', y = 'y';
    EXPECT_EQ(Run(), "");
    m_List.Register(&A);
    m_List.Register(&B);
    m_List.Register(&A);
    m_List.Register(&Tagged, &x);
    EXPECT_EQ(Run(3), "abax3");

    m_List.Unregister(&A);
    EXPECT_EQ(Run(), "bax1");
    m_List.Unregister(&Tagged, &y);
    m_List.Unregister(&C);
    EXPECT_EQ(Run(), "bax1");
    m_List.Unregister(&Tagged, &x);
    EXPECT_EQ(Run(), "ba");
    m_List.Clear();
    EXPECT_EQ(m_List.GetCount(), 0u);
    EXPECT_EQ(Run(), "");
}

TEST_F(CallbackListTest, ChangesDuringAnInvocationSkipNothingAndRunNewEntries)
{
    struct Case
    {
        void (*middle)(int);
        const char* first;
        const char* second;
    };
    const Case cases[] = {
        {&RemovesItself, "asc", "ac"}, // the entry after a removed one still runs
        {&RemovesA, "arc", "rc"},      // so does the one after an earlier removal
        {&RemovesC, "ax", "ax"},       // a later removal is not run
        // the entry that moved into the running one's place is removed: nothing earlier runs again
        {&RemovesItselfThenC, "at", "a"},
        {&AddsC, "ancc", "acc"}, // a new registration runs in the same invocation
    };
    for (const Case& c : cases)
    {
        m_List.Clear();
        m_List.Register(&A);
        m_List.Register(c.middle);
        m_List.Register(&C);
        EXPECT_EQ(Run(), c.first);
        EXPECT_EQ(Run(), c.second);
    }
}

TEST(EngineCallbacks, IsOneRecordOfSixtyEmptyLists)
{
    EngineCallbacks& callbacks = GetEngineCallbacks();
    EXPECT_EQ(&callbacks, &GetEngineCallbacks());
    const auto* lists = reinterpret_cast<const CallbackList<>*>(&callbacks);
    for (int i = 0; i < kEngineCallbackListCount; ++i)
        EXPECT_EQ(lists[i].GetCount(), 0u) << i;
    EXPECT_EQ(reinterpret_cast<const void*>(&callbacks.logCallbacks), reinterpret_cast<const void*>(&lists[53]));
    EXPECT_EQ(reinterpret_cast<const void*>(&callbacks.prepareRenderersOfType[0]),
              reinterpret_cast<const void*>(&lists[42]));
}
