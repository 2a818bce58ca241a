#include "Runtime/Shaders/PropertyNames/FastPropertyName.h"

#include "Runtime/Shaders/PropertyNames/BuiltinShaderParamNames.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Named by static initialisation, before the registry exists: each test runs in a process of its own, so
// these are the queue's first entries.
FastPropertyName s_QueuedFirst("_QueuedBeforeStartUp");
FastPropertyName s_QueuedNoName("<noninit>");
FastPropertyName s_QueuedRepeat("_QueuedBeforeStartUp");
FastPropertyName s_QueuedBuiltin("_Time");
FastPropertyName s_QueuedSecond("_QueuedSecond");

class PropertyNameTest : public testing::Test
{
protected:
    void SetUp() override { InitializePropertyNameRegistry(); }
    void TearDown() override { CleanupPropertyNameRegistry(); }
};

int32_t IdOf(const char* text)
{
    FastPropertyName name;
    name.SetName(text);
    return name.index;
}
} // namespace

TEST_F(PropertyNameTest, StartUpNamesTheEmptyTextFirstThenTheQueueInOrder)
{
    EXPECT_EQ(IdOf(""), 0);
    EXPECT_EQ(s_QueuedFirst.index, 1);
    EXPECT_EQ(s_QueuedNoName.index, -1);
    EXPECT_EQ(s_QueuedRepeat.index, 1);
    EXPECT_EQ(s_QueuedBuiltin.index, 0x40000049);
    EXPECT_EQ(s_QueuedSecond.index, 2);
    EXPECT_STREQ(s_QueuedSecond.GetName(), "_QueuedSecond");
    EXPECT_EQ(GetRegisteredPropertyNameCount(), 3u);
    EXPECT_EQ(GetPendingPropertyNameCount(), 0u);
}

TEST_F(PropertyNameTest, BuiltinNamesGetTheirSpaceBitsAndReadBack)
{
    uint32_t registered = GetRegisteredPropertyNameCount();
    struct Case
    {
        const char* text;
        uint32_t id;
    };
    const Case cases[] = {
        {"_Time", 0x40000049u},
        {"white", 0xC0000000u},
        {"_World2Shadow3", 0x80000009u},
        {"velto_LightColor", 0x40000000u},
        {"velto_ProbeVolumeSH", 0xC0000016u},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(uint32_t(IdOf(c.text)), c.id) << c.text;
        // A second naming is answered from the map.
        EXPECT_EQ(uint32_t(IdOf(c.text)), c.id) << c.text;
        EXPECT_EQ(uint32_t(FindPropertyNameByHash(HashPropertyName(c.text))), c.id) << c.text;
    }
    EXPECT_EQ(GetRegisteredPropertyNameCount(), registered);
    EXPECT_EQ(GetBuiltinVectorArraySize(0), 8);

    FastPropertyName time;
    time.index = int32_t(0x40000049u);
    EXPECT_STREQ(time.GetName(), "_Time");
    // An alias reads back as the canonical name of its index.
    time.index = IdOf("_World2Shadow3");
    EXPECT_STREQ(time.GetName(), "velto_WorldToShadow3");
}

TEST_F(PropertyNameTest, IdsNothingAnswersToReadAsNoName)
{
    FastPropertyName name;
    EXPECT_STREQ(name.GetName(), "<noninit>");
    const uint32_t ids[] = {0x40000071u, 0x80000013u, 0xC0000017u, GetRegisteredPropertyNameCount(), 0x3FFFFFFFu};
    for (uint32_t id : ids)
    {
        name.index = int32_t(id);
        EXPECT_STREQ(name.GetName(), "<noninit>") << std::hex << id;
    }
    name.index = int32_t(GetRegisteredPropertyNameCount() - 1);
    EXPECT_STRNE(name.GetName(), "<noninit>");
}

TEST_F(PropertyNameTest, NoNameCaseAndFormerIdsDecideNothing)
{
    EXPECT_EQ(IdOf("<noninit>"), -1);
    EXPECT_EQ(FastPropertyName::IdFromName("<noninit>"), -1);
    uint32_t next = GetRegisteredPropertyNameCount();
    int32_t longer = IdOf("<noninit>x");
    EXPECT_EQ(longer, int32_t(next));
    EXPECT_STREQ(FastPropertyName("<noninit>x").GetName(), "<noninit>x");

    int32_t lower = IdOf("_maintex");
    int32_t upper = IdOf("_MainTex");
    EXPECT_NE(lower, upper);
    EXPECT_EQ(FastPropertyName::IdFromName("_MainTex"), upper);

    // A name that held a built-in id and is set to a new text gets a registered index.
    FastPropertyName name("white");
    ASSERT_TRUE(name.IsBuiltin());
    next = GetRegisteredPropertyNameCount();
    name.SetName("_FreshName");
    EXPECT_EQ(name.index, int32_t(next));
    EXPECT_FALSE(name.IsBuiltin());
    EXPECT_STREQ(name.GetName(), "_FreshName");
}

TEST_F(PropertyNameTest, ThreadsRacingOnOneNewTextShareOneId)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 50;
    for (int round = 0; round < kRounds; ++round)
    {
        std::string text = "_Raced" + std::to_string(round);
        uint32_t next = GetRegisteredPropertyNameCount();
        std::atomic<bool> go{false};
        int32_t ids[kThreads] = {};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
        {
            threads.emplace_back(
                [&, t]
                {
                    while (!go.load())
                    {
                    }
                    ids[t] = IdOf(text.c_str());
                });
        }
        go.store(true);
        for (std::thread& thread : threads)
            thread.join();
        for (int t = 0; t < kThreads; ++t)
            ASSERT_EQ(ids[t], int32_t(next)) << round;
        ASSERT_EQ(GetRegisteredPropertyNameCount(), next + 1) << round;
    }
}

TEST_F(PropertyNameTest, HashesAreTheMaskedCrcAndResolveBack)
{
    EXPECT_EQ(HashPropertyName("abc"), 0x052441C2u);
    EXPECT_EQ(HashPropertyName(""), 0u);
    int32_t id = IdOf("_BumpScale");
    EXPECT_EQ(FindPropertyNameByHash(HashPropertyName("_BumpScale")), id);
    EXPECT_EQ(FindPropertyNameByHash(HashPropertyName("_NeverNamed")), -1);
}

TEST(PropertyNameRegistry, BeforeStartUpNamesWaitAndIdsAreNone)
{
    ASSERT_FALSE(IsPropertyNameRegistryCreated());
    EXPECT_EQ(FastPropertyName::IdFromName("_Color"), -1);
    EXPECT_EQ(FindPropertyNameByHash(HashPropertyName("_Color")), -1);

    // More than the 500 static entries: none is dropped.
    uint32_t queuedBefore = GetPendingPropertyNameCount();
    std::vector<std::string> texts;
    for (int i = 0; i < 700; ++i)
        texts.push_back("_Many" + std::to_string(i));
    std::vector<FastPropertyName> names(texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        names[i].SetName(texts[i].c_str());
    EXPECT_EQ(names[0].index, -1);
    EXPECT_EQ(GetPendingPropertyNameCount(), queuedBefore + 700u);

    InitializePropertyNameRegistry();
    // The static names before them took 1 and 2.
    for (size_t i = 0; i < names.size(); ++i)
    {
        ASSERT_EQ(names[i].index, int32_t(3 + i)) << i;
        ASSERT_EQ(texts[i], names[i].GetName());
    }
    CleanupPropertyNameRegistry();
    EXPECT_FALSE(IsPropertyNameRegistryCreated());
    // A second start-up does not touch the names queued for the first.
    names.clear();
    InitializePropertyNameRegistry();
    EXPECT_EQ(GetRegisteredPropertyNameCount(), 1u);
    CleanupPropertyNameRegistry();
}
