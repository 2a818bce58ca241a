#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Threads/LockFreeQueue.h"
#include "Runtime/Core/Threads/LockFreeStack.h"
#include "Tests/Support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
struct Item
{
    LockFreeLink link;
    int value;
};

Item* ItemOf(LockFreeLink* link)
{
    return reinterpret_cast<Item*>(link);
}

uint32_t TagOf(const LockFreeStack& stack)
{
    return TaggedHeadTag(stack.LoadHeadWord());
}
} // namespace

TEST(LockFreeStack, PopsLastInFirstOutAndPushesAChainInOneStep)
{
    LockFreeStack stack;
    stack.Initialize();
    Item a{{}, 1}, b{{}, 2};
    stack.Push(&a.link);
    stack.Push(&b.link);
    EXPECT_EQ(stack.Pop(), &b.link);
    EXPECT_EQ(stack.Pop(), &a.link);
    EXPECT_TRUE(stack.IsEmpty());

    Item x{{}, 10}, y{{}, 11}, z{{}, 12};
    stack.Push(&z.link);
    x.link.next = &y.link;
    stack.PushList(&x.link, &y.link);
    EXPECT_EQ(y.link.next, &z.link);
    LockFreeLink* all = stack.PopAll();
    EXPECT_EQ(all, &x.link);
    EXPECT_EQ(ItemOf(all->next)->value, 11);
    EXPECT_EQ(ItemOf(all->next->next)->value, 12);
    EXPECT_EQ(all->next->next->next, nullptr);
}

TEST(LockFreeStack, EmptyPopsReturnNullAndKeepTheTag)
{
    LockFreeStack stack;
    stack.Initialize();
    Item a{{}, 1};
    stack.Push(&a.link);
    stack.Pop();
    const uint32_t tag = TagOf(stack);
    EXPECT_EQ(tag, 2u);
    EXPECT_EQ(stack.Pop(), nullptr);
    EXPECT_EQ(stack.PopAll(), nullptr);
    EXPECT_EQ(TagOf(stack), tag);
}

TEST(LockFreeStack, PopThroughAVariableHoldingTheStack)
{
    LockFreeStack* variable = nullptr;
    EXPECT_EQ(LockFreeStack::Pop(&variable), nullptr);
    variable = CreateLockFreeStack();
    ASSERT_NE(variable, nullptr);
    EXPECT_EQ(LockFreeStack::Pop(&variable), nullptr);
    Item a{{}, 1};
    variable->Push(&a.link);
    EXPECT_EQ(LockFreeStack::Pop(&variable), &a.link);
    EXPECT_TRUE(variable->IsEmpty());
    DestroyLockFreeStack(variable);
}

TEST(LockFreeStack, AStaleSnapshotOfAReturnedNodeFailsItsExchange)
{
    LockFreeStack stack;
    stack.Initialize();
    Item a{{}, 1}, b{{}, 2};
    stack.Push(&b.link);
    stack.Push(&a.link);
    // Another thread read (A, tag) and A's link B, then stalled.
    uint64_t stale = stack.LoadHeadWord();
    LockFreeLink* staleNext = a.link.next;
    stack.Pop();
    stack.Pop();
    stack.Push(&a.link);
    // Same pointer on top, but B is gone: the exchange must not install it.
    EXPECT_EQ(TaggedHeadPointer(stack.LoadHeadWord()), &a.link);
    EXPECT_FALSE(stack.CompareExchangeHeadWord(stale, PackTaggedHead(staleNext, TaggedHeadTag(stale) + 1)));
    EXPECT_EQ(stack.Pop(), &a.link);
    EXPECT_EQ(stack.Pop(), nullptr);
}

TEST(LockFreeStack, ManyThreadsPushAndPopEveryNodeExactlyOnce)
{
    constexpr int kThreads = 4;
    constexpr int kNodes = 64;
    constexpr int kRounds = 3000;
    LockFreeStack* stack = CreateLockFreeStack();
    ASSERT_NE(stack, nullptr);
    std::vector<Item> items(kNodes);
    for (int i = 0; i < kNodes; ++i)
        stack->Push(&items[i].link);
    std::atomic<int> holding[kNodes] = {};
    std::atomic<bool> doubleOwner{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&]
            {
                for (int r = 0; r < kRounds; ++r)
                {
                    LockFreeLink* link = stack->Pop();
                    if (link == nullptr)
                        continue;
                    const int index = int(ItemOf(link) - items.data());
                    if (holding[index].fetch_add(1) != 0)
                        doubleOwner = true;
                    holding[index].fetch_sub(1);
                    stack->Push(link);
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_FALSE(doubleOwner.load());
    int count = 0;
    while (stack->Pop() != nullptr)
        ++count;
    EXPECT_EQ(count, kNodes);
    DestroyLockFreeStack(stack);
}

TEST(LockFreeQueue, DequeuesInOrderHandingBackThePreviousDummy)
{
    CountingAllocator allocator;
    LockFreeQueue* queue = CreateLockFreeQueue(allocator.Label());
    ASSERT_NE(queue, nullptr);
    EXPECT_EQ(allocator.allocations, 2u);
    EXPECT_TRUE(queue->IsEmpty());
    EXPECT_EQ(queue->Dequeue(), nullptr);

    LockFreeQueueNode n1{}, n2{};
    n1.payload[0] = reinterpret_cast<void*>(1);
    n2.payload[0] = reinterpret_cast<void*>(2);
    queue->Enqueue(&n1);
    queue->Enqueue(&n2);
    LockFreeQueueNode* first = queue->Dequeue();
    LockFreeQueueNode* second = queue->Dequeue();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->payload[0], reinterpret_cast<void*>(1));
    EXPECT_EQ(second->payload[0], reinterpret_cast<void*>(2));
    EXPECT_EQ(second, &n1);
    EXPECT_EQ(queue->Dequeue(), nullptr);
    // first is the queue's own dummy, now ours; giving it back makes it the dummy again.
    queue->Enqueue(first);
    EXPECT_EQ(queue->Dequeue(), &n2);
    allocator.ResetCounts();
    DestroyLockFreeQueue(queue, allocator.Label());
    EXPECT_EQ(allocator.frees, 2u);
    EXPECT_EQ(allocator.LiveBlocks(), 0u);
}

TEST(LockFreeQueue, ManyProducersAndConsumersPassEveryPayloadOnceInPerProducerOrder)
{
    constexpr int kProducers = 3;
    constexpr int kPerProducer = 2000;
    LockFreeQueue* queue = CreateLockFreeQueue(kLabelThread);
    LockFreeStack freeNodes;
    freeNodes.Initialize();
    std::vector<LockFreeQueueNode> nodes(64);
    for (LockFreeQueueNode& node : nodes)
        freeNodes.Push(&node.link);

    std::atomic<int> received{0};
    std::atomic<bool> outOfOrder{false};
    std::vector<std::atomic<int>> seen(kProducers * kPerProducer);
    std::vector<std::thread> threads;
    for (int p = 0; p < kProducers; ++p)
    {
        threads.emplace_back(
            [&, p]
            {
                for (int i = 0; i < kPerProducer; ++i)
                {
                    LockFreeQueueNode* node;
                    while ((node = reinterpret_cast<LockFreeQueueNode*>(freeNodes.Pop())) == nullptr)
                    {
                    }
                    node->payload[0] = reinterpret_cast<void*>(uintptr_t(p));
                    node->payload[1] = reinterpret_cast<void*>(uintptr_t(i));
                    queue->Enqueue(node);
                }
            });
    }
    // Each consumer sees every producer's payloads in the order they were enqueued.
    for (int c = 0; c < 2; ++c)
    {
        threads.emplace_back(
            [&]
            {
                std::vector<int> last(kProducers, -1);
                while (received.load() < kProducers * kPerProducer)
                {
                    LockFreeQueueNode* node = queue->Dequeue();
                    if (node == nullptr)
                        continue;
                    const int p = int(uintptr_t(node->payload[0]));
                    const int i = int(uintptr_t(node->payload[1]));
                    if (i <= last[p])
                        outOfOrder = true;
                    last[p] = i;
                    seen[p * kPerProducer + i].fetch_add(1);
                    received.fetch_add(1);
                    freeNodes.Push(&node->link);
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_FALSE(outOfOrder.load());
    for (auto& count : seen)
        ASSERT_EQ(count.load(), 1);
    EXPECT_TRUE(queue->IsEmpty());
    // The dummy left in the queue is the last node enqueued. When that is one of ours, the queue's own
    // node circulates among ours: put it back before the queue frees its dummy. When the queue's own
    // node happened to go in last, it is the dummy already and is missing from the free list.
    LockFreeQueueNode* own = nullptr;
    int freeCount = 0;
    while (LockFreeLink* link = freeNodes.Pop())
    {
        LockFreeQueueNode* node = reinterpret_cast<LockFreeQueueNode*>(link);
        ++freeCount;
        if (node < nodes.data() || node >= nodes.data() + nodes.size())
            own = node;
    }
    EXPECT_EQ(freeCount, int(nodes.size()));
    if (own != nullptr)
    {
        queue->Enqueue(own);
        LockFreeQueueNode* ours = queue->Dequeue();
        EXPECT_TRUE(ours >= nodes.data() && ours < nodes.data() + nodes.size());
    }
    DestroyLockFreeQueue(queue, kLabelThread);
}
