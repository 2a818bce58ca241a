#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Transform/Tests/TransformTestSupport.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <thread>

using transformtest::TransformTest;

namespace
{
using HandleSet = std::set<std::pair<const TransformHierarchy*, int32_t>>;

HandleSet Collect(TransformChangeDispatch& dispatch, int32_t system)
{
    dynamic_array<TransformHandle> out(kLabelTempAlloc);
    dispatch.GetChangedTransforms(system, out);
    HandleSet set;
    for (const TransformHandle& handle : out)
        EXPECT_TRUE(set.insert({handle.hierarchy, handle.index}).second) << "reported twice";
    return set;
}
} // namespace

TEST(TransformChangeDispatchLimitsTest, ThirtyTwoSystemsThenAnError)
{
    TransformChangeDispatch dispatch;
    for (int32_t i = 0; i < 32; ++i)
        EXPECT_EQ(dispatch.RegisterSystem(kInterestPosition), i);
    CoreLogCapture log;
    EXPECT_EQ(dispatch.RegisterSystem(kInterestPosition), -1);
    EXPECT_EQ(log.Count("Only up to 32 systems are supported in TransformChangeDispatch"), 1u);

    int32_t five = 5;
    dispatch.UnregisterSystem(five);
    EXPECT_EQ(five, -1);
    EXPECT_EQ(dispatch.GetMaskForFlags(kInterestPosition) & (1u << 5), 0u);
    EXPECT_EQ(dispatch.RegisterSystem(kInterestRotation | kInterestFlag8), 5);
    EXPECT_EQ(dispatch.GetMaskForFlags(kInterestRotation), 1u << 5);
    EXPECT_EQ(dispatch.GetMaskForFlags(kInterestFlag8), 1u << 5);
    int32_t none = -1;
    dispatch.UnregisterSystem(none);
    EXPECT_EQ(dispatch.GetRegisteredSystems(), 0xFFFFFFFFu);
}

TEST_F(TransformTest, CollectionHandsEachWatchedChangeOnceToTheSystemsThatCare)
{
    const int32_t positions = Dispatch().RegisterSystem(kInterestPosition);
    const int32_t rotations = Dispatch().RegisterSystem(kInterestRotation);
    Transform* parent = MakeTransform("parent");
    Transform* a = MakeTransform("a");
    Transform* b = MakeTransform("b");
    Link(*a, *parent);
    Link(*b, *parent);
    Build(*parent);
    for (Transform* t : {parent, a, b})
    {
        t->SetChangeSystemInterested(positions, true);
        t->SetChangeSystemInterested(rotations, true);
    }
    EXPECT_TRUE(TransformChangeDispatch::IsSystemInterested(*parent->GetHierarchyHandle().hierarchy, 1, rotations));

    parent->SetLocalPosition(Vector3f(1, 0, 0));
    const TransformHierarchy* h = parent->GetHierarchyHandle().hierarchy;
    EXPECT_EQ(Collect(Dispatch(), positions), (HandleSet{{h, 0}, {h, 1}, {h, 2}}));
    EXPECT_TRUE(Collect(Dispatch(), rotations).empty());
    EXPECT_TRUE(Collect(Dispatch(), positions).empty());

    // A rotation reaches both; a node that stops watching drops its pending change.
    a->SetLocalRotation(Quaternionf(0, 1, 0, 0));
    b->SetChangeSystemInterested(positions, false);
    b->SetLocalPosition(Vector3f(0, 1, 0));
    EXPECT_EQ(Collect(Dispatch(), rotations), (HandleSet{{h, 1}}));
    EXPECT_TRUE(Dispatch().AnyTransformChanged(positions));
    EXPECT_FALSE(Dispatch().AnyTransformChanged(positions));
    EXPECT_EQ(Dispatch().GetQueueSize(), 0u);
}

TEST_F(TransformTest, QueueKeepsHierarchiesWithOtherPendingSystems)
{
    const int32_t first = Dispatch().RegisterSystem(kInterestPosition);
    const int32_t second = Dispatch().RegisterSystem(kInterestPosition);
    Transform* onlyFirst = MakeTransform("first");
    Transform* both = MakeTransform("both");
    Build(*onlyFirst);
    Build(*both);
    onlyFirst->SetChangeSystemInterested(first, true);
    both->SetChangeSystemInterested(first, true);
    both->SetChangeSystemInterested(second, true);
    onlyFirst->SetLocalPosition(Vector3f(1, 0, 0));
    both->SetLocalPosition(Vector3f(1, 0, 0));
    TransformHierarchy* kept = both->GetHierarchyHandle().hierarchy;
    ASSERT_EQ(Dispatch().GetQueueSize(), 2u);
    EXPECT_EQ(kept->dispatchQueueIndex, 1);

    // Collecting for the second system: the hierarchy that only the first watches stays at its index,
    // the other one still holds the first system's change and stays too.
    EXPECT_EQ(Collect(Dispatch(), second).size(), 1u);
    EXPECT_EQ(Dispatch().GetQueueSize(), 2u);
    EXPECT_EQ(onlyFirst->GetHierarchyHandle().hierarchy->dispatchQueueIndex, 0);
    EXPECT_EQ(kept->dispatchQueueIndex, 1);
    EXPECT_EQ(Dispatch().GetQueued(1), kept);

    // Once only the transform system's bit is left, the hierarchies leave the queue.
    EXPECT_EQ(Collect(Dispatch(), first).size(), 2u);
    EXPECT_EQ(Dispatch().GetQueueSize(), 0u);
    EXPECT_EQ(kept->dispatchQueueIndex, -1);
    EXPECT_TRUE(both->GetHasChanged());
}

TEST_F(TransformTest, WritesOnlyTheTransformSystemWatchesQueueNothing)
{
    Transform* t = MakeTransform("t", true);
    Build(*t);
    t->SetHasChanged(false);
    EXPECT_FALSE(t->GetHasChanged());
    t->SetLocalPosition(Vector3f(1, 0, 0));
    EXPECT_TRUE(t->GetHasChanged());
    EXPECT_EQ(Dispatch().GetQueueSize(), 0u);
    EXPECT_EQ(t->GetHierarchyHandle().hierarchy->dispatchQueueIndex, -1);
    EXPECT_EQ(transformtest::ReceivedChanges().size(), 1u);
    // Collections never hand out the transform system's own bit.
    EXPECT_FALSE(Dispatch().AnyTransformChanged(0));
}

TEST_F(TransformTest, DestroyedHierarchiesLeaveTheQueue)
{
    const int32_t system = Dispatch().RegisterSystem(kInterestScale);
    std::vector<Transform*> roots;
    for (int i = 0; i < 3; ++i)
    {
        roots.push_back(MakeTransform("r"));
        Build(*roots.back());
        roots.back()->SetChangeSystemInterested(system, true);
        roots.back()->SetLocalScale(Vector3f(2, 2, 2));
    }
    ASSERT_EQ(Dispatch().GetQueueSize(), 3u);
    TransformHierarchy* last = roots[2]->GetHierarchyHandle().hierarchy;
    roots[0]->ReleaseHierarchyIfRoot();
    EXPECT_EQ(Dispatch().GetQueueSize(), 2u);
    EXPECT_EQ(Dispatch().GetQueued(0), last);
    EXPECT_EQ(last->dispatchQueueIndex, 0);
    EXPECT_EQ(Collect(Dispatch(), system).size(), 2u);
}

TEST_F(TransformTest, CollectionOnAnEmptyQueueOnlyCompletes)
{
    const int32_t system = Dispatch().RegisterSystem(kInterestPosition);
    struct Record
    {
        int completions = 0;
        int batches = 0;
        std::thread::id thread;
    } record;
    Dispatch().GetChangedTransformsAsJobs(
        system, [](void* user, int32_t, const TransformHandle*, int32_t) { ++static_cast<Record*>(user)->batches; },
        &record,
        [](void* user)
        {
            auto* r = static_cast<Record*>(user);
            ++r->completions;
            r->thread = std::this_thread::get_id();
        });
    EXPECT_EQ(record.completions, 1);
    EXPECT_EQ(record.batches, 0);
    EXPECT_EQ(record.thread, std::this_thread::get_id());

    dynamic_array<TransformHandle> out(kLabelTempAlloc);
    out.push_back(TransformHandle{});
    Dispatch().GetChangedTransforms(system, out);
    EXPECT_TRUE(out.empty());
}

class TransformCollectionWorkersTest : public TransformTest, public testing::WithParamInterface<int32_t>
{
};

TEST_P(TransformCollectionWorkersTest, WorkersGiveTheSameSets)
{
    const int32_t workers = GetParam();
    if (workers > 0)
        CreateJobSystem("Transform Test Jobs", "Worker Thread", workers);
    const int32_t watcher = Dispatch().RegisterSystem(kInterestPosition);
    const int32_t other = Dispatch().RegisterSystem(kInterestPosition);

    // 23 hierarchies of 40 nodes; a writes pattern that skips some, some watched by the other system.
    HandleSet expected;
    std::vector<Transform*> roots;
    for (int r = 0; r < 23; ++r)
    {
        Transform* root = MakeTransform("root");
        std::vector<Transform*> nodes{root};
        for (int i = 1; i < 40; ++i)
        {
            nodes.push_back(MakeTransform("node"));
            Link(*nodes.back(), *nodes[size_t((i - 1) / 3)]);
        }
        Build(*root);
        for (Transform* t : nodes)
        {
            if (t->GetHierarchyHandle().index % 4 != 1)
                t->SetChangeSystemInterested(watcher, true);
            if (r % 3 == 0)
                t->SetChangeSystemInterested(other, true);
        }
        roots.push_back(root);
    }
    auto writeAll = [&](float x)
    {
        for (size_t r = 0; r < roots.size(); ++r)
        {
            if (r % 5 == 4)
                continue;
            Transform* written = r % 2 == 0 ? roots[r] : roots[r]->GetChildTransform(0);
            written->SetLocalPosition(Vector3f(x, 0, 0));
        }
    };
    writeAll(1);
    for (size_t r = 0; r < roots.size(); ++r)
    {
        if (r % 5 == 4)
            continue;
        Transform* written = r % 2 == 0 ? roots[r] : roots[r]->GetChildTransform(0);
        TransformHierarchy* h = written->GetHierarchyHandle().hierarchy;
        const int32_t start = written->GetHierarchyHandle().index;
        int32_t node = start;
        for (uint32_t left = h->deepChildCount[start]; left > 0; --left, node = h->next[node])
        {
            if (node % 4 != 1)
                expected.insert({h, node});
        }
    }

    std::mutex lock;
    HandleSet viaJobs;
    struct Context
    {
        std::mutex* lock;
        HandleSet* set;
        std::atomic<int> completions{0};
    } context{&lock, &viaJobs};
    Dispatch().GetChangedTransformsAsJobs(
        watcher,
        [](void* user, int32_t, const TransformHandle* handles, int32_t count)
        {
            auto* c = static_cast<Context*>(user);
            EXPECT_LE(count, TransformChangeDispatch::kBatchSize);
            std::lock_guard<std::mutex> guard(*c->lock);
            for (int32_t i = 0; i < count; ++i)
                c->set->insert({handles[i].hierarchy, handles[i].index});
        },
        &context, [](void* user) { ++static_cast<Context*>(user)->completions; });
    EXPECT_EQ(context.completions.load(), 1);
    EXPECT_EQ(viaJobs, expected);
    EXPECT_TRUE(Collect(Dispatch(), watcher).empty());

    // What stays queued is exactly the hierarchies with the other system's changes, indexed in order.
    std::set<const TransformHierarchy*> queued;
    for (uint32_t i = 0; i < Dispatch().GetQueueSize(); ++i)
    {
        EXPECT_EQ(Dispatch().GetQueued(i)->dispatchQueueIndex, int32_t(i));
        queued.insert(Dispatch().GetQueued(i));
    }
    std::set<const TransformHierarchy*> expectedQueued;
    for (size_t r = 0; r < roots.size(); ++r)
    {
        if (r % 5 != 4 && r % 3 == 0)
            expectedQueued.insert(roots[r]->GetHierarchyHandle().hierarchy);
    }
    EXPECT_EQ(queued, expectedQueued);

    // The same writes again, collected into one array: each job's region closes up behind the others.
    writeAll(2);
    EXPECT_EQ(Collect(Dispatch(), watcher), expected);

    if (workers > 0)
        DestroyJobSystem();
}

INSTANTIATE_TEST_SUITE_P(Workers, TransformCollectionWorkersTest, testing::Values(0, 1, 7));

TEST_F(TransformTest, ReassembledHierarchiesKeepTheirPendingChangesQueued)
{
    const int32_t system = Dispatch().RegisterSystem(kInterestPosition);
    Transform* root = MakeTransform("root");
    Transform* child = MakeTransform("child");
    Link(*child, *root);
    Build(*root);
    child->SetChangeSystemInterested(system, true);
    root->SetLocalPosition(Vector3f(0, 0, 1));
    ASSERT_EQ(Dispatch().GetQueueSize(), 1u);

    child->BuildHierarchy();
    const TransformHierarchy* rebuilt = root->GetHierarchyHandle().hierarchy;
    ASSERT_EQ(Dispatch().GetQueueSize(), 1u);
    EXPECT_EQ(Dispatch().GetQueued(0), rebuilt);
    EXPECT_EQ(Collect(Dispatch(), system), (HandleSet{{rebuilt, 1}}));
}
