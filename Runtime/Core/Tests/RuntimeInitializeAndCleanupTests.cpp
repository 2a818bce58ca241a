#include "Runtime/Core/Registries/RuntimeInitializeAndCleanup.h"
#include "Tests/Support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::string g_Order;

void Initialize(void* userData)
{
    g_Order += "+" + std::string(static_cast<const char*>(userData));
}
void Cleanup(void* userData)
{
    g_Order += "-" + std::string(static_cast<const char*>(userData));
}

struct Counter
{
    int value = 7;
};
} // namespace

TEST(RuntimeInitializeAndCleanup, InitializesByAscendingOrderAndCleansUpInReverse)
{
    RuntimeInitializeAndCleanupRegistry registry;
    registry.Register(&Initialize, &Cleanup, 1, const_cast<char*>("1"));
    registry.Register(&Initialize, &Cleanup, -1, const_cast<char*>("-1"));
    registry.Register(nullptr, &Cleanup, 0, const_cast<char*>("0"));
    g_Order.clear();
    registry.ExecuteInitializations();
    EXPECT_EQ(g_Order, "+-1+1");

    // A second pass runs only entries added since, wherever their order puts them.
    registry.Register(&Initialize, nullptr, -2, const_cast<char*>("-2"));
    g_Order.clear();
    registry.ExecuteInitializations();
    EXPECT_EQ(g_Order, "+-2");

    g_Order.clear();
    registry.ExecuteCleanups();
    EXPECT_EQ(g_Order, "-1-0--1");
}

TEST(RuntimeInitializeAndCleanup, LazyObjectsExistBetweenThePasses)
{
    RuntimeInitializeAndCleanupRegistry registry;
    static LazyStaticObject<Counter> s_Counter;
    s_Counter.label = kLabelManager;
    registry.Register(&LazyStaticObject<Counter>::Initialize, &LazyStaticObject<Counter>::Cleanup, 0, &s_Counter);
    EXPECT_EQ(s_Counter.object, nullptr);
    registry.ExecuteInitializations();
    ASSERT_NE(s_Counter.object, nullptr);
    EXPECT_EQ(s_Counter.object->value, 7);
    registry.ExecuteCleanups();
    EXPECT_EQ(s_Counter.object, nullptr);
}

TEST(RuntimeInitializeAndCleanup, The501stRegistrationEndsTheProcess)
{
    static RuntimeInitializeAndCleanupRegistry s_Registry;
    for (int32_t i = 0; i < RuntimeInitializeAndCleanupRegistry::kMaxEntries; ++i)
        s_Registry.Register(nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(s_Registry.GetCount(), 500);
    EXPECT_EXIT(s_Registry.Register(nullptr, nullptr, 0, nullptr), testing::ExitedWithCode(255), "");
}

TEST(RuntimeInitializeAndCleanup, StaticRegistrationsJoinTheProcessWideRegistry)
{
    static int s_Initialized = 0;
    static RegisterRuntimeInitializeAndCleanup s_Registration([](void*) { ++s_Initialized; }, nullptr, 0);
    ExecuteRuntimeInitializations();
    ExecuteRuntimeInitializations();
    EXPECT_EQ(s_Initialized, 1);
}

TEST(RuntimeInitializeAndCleanup, LazyObjectCreationModes)
{
    CountingAllocator allocator;
    RuntimeInitializeAndCleanupRegistry registry;
    LazyStaticObject<Counter> atOnce(allocator.Label(), kLazyStaticCreateAtOnce, 0, &registry);
    LazyStaticObject<Counter> onInitialize(allocator.Label(), kLazyStaticCreateOnInitialize, 0, &registry);
    LazyStaticObject<Counter> byOwner(allocator.Label(), kLazyStaticCreateByOwner, 0, &registry);
    LazyStaticObject<Counter> otherMode(allocator.Label(), 7, 0, &registry);
    // Every mode registers its cleanup.
    EXPECT_EQ(registry.GetCount(), 4);
    EXPECT_NE(atOnce.object, nullptr);
    EXPECT_EQ(onInitialize.object, nullptr);
    Counter* atOnceObject = atOnce.object;

    // The owner made its object before the pass: the pass does not make another.
    Counter& owned = byOwner.GetOrCreate();
    EXPECT_EQ(&byOwner.GetOrCreate(), &owned);
    EXPECT_EQ(allocator.allocations, 2u);

    registry.ExecuteInitializations();
    EXPECT_EQ(atOnce.object, atOnceObject);
    ASSERT_NE(onInitialize.object, nullptr);
    EXPECT_EQ(onInitialize.object->value, 7);
    EXPECT_EQ(&byOwner.GetOrCreate(), &owned);
    EXPECT_EQ(otherMode.object, nullptr);
    EXPECT_EQ(allocator.allocations, 3u);

    // The cleanup frees every object under the label it was made with.
    registry.ExecuteCleanups();
    EXPECT_EQ(allocator.frees, 3u);
    EXPECT_EQ(allocator.LiveBlocks(), 0u);
    EXPECT_EQ(atOnce.object, nullptr);
    EXPECT_EQ(onInitialize.object, nullptr);
    EXPECT_EQ(byOwner.object, nullptr);
}
