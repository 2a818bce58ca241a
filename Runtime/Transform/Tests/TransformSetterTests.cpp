#include "Runtime/Transform/Tests/TransformTestSupport.h"
#include "Runtime/Transform/TransformEulerAngles.h"
#include "Runtime/Transform/TransformWorldMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using transformtest::ReceivedChanges;
using transformtest::TransformTest;

namespace
{
using Changes = std::vector<std::pair<std::string, uint32_t>>;

void ExpectVectorNear(const Vector3f& actual, const Vector3f& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}
} // namespace

TEST(TransformEulerTest, EveryOrderRoundTripsAwayFromGimbalLock)
{
    Quaternionf q;
    ASSERT_TRUE(TransformEulerToQuaternion(Vector3f(30, 40, 50), 0, q));
    ExpectVectorNear(TransformQuaternionToEuler(q, 0), Vector3f(30, 40, 50), 1e-3f);

    // The middle angle of each order: y, z, z, x, x, y.
    const int middle[6] = {1, 2, 2, 0, 0, 1};
    std::mt19937 random(5);
    std::uniform_real_distribution<float> outer(-179.0f, 179.0f);
    std::uniform_real_distribution<float> inner(-89.7f, 89.7f);
    for (int32_t order = 0; order < 6; ++order)
    {
        for (int trial = 0; trial < 200; ++trial)
        {
            Vector3f angles(outer(random), outer(random), outer(random));
            angles[middle[order]] = inner(random);
            ASSERT_TRUE(TransformEulerToQuaternion(angles, order, q));
            const Vector3f back = TransformQuaternionToEuler(NormalizeRotationSafe(q), order);
            // Near the lock the outer angles trade precision; the rotation itself must still match.
            Quaternionf again;
            TransformEulerToQuaternion(back, order, again);
            ASSERT_NEAR(std::fabs(Dot(NormalizeRotationSafe(again), NormalizeRotationSafe(q))), 1.0f, 1e-5f)
                << "order " << order << " angles " << angles.x << " " << angles.y << " " << angles.z;
            if (std::fabs(angles[middle[order]]) < 85.0f)
                ExpectVectorNear(back, angles, 0.02f);
        }
    }
}

TEST(TransformEulerTest, GimbalLockPutsTheTurnIntoTheFirstAngle)
{
    // 90 degrees about Y for order 0 (X, then Y, then Z).
    const Quaternionf aboutY(0, std::sin(0.25f * 3.14159265f), 0, std::cos(0.25f * 3.14159265f));
    const Vector3f angles = TransformQuaternionToEuler(aboutY, 0);
    EXPECT_EQ(angles.z, 0.0f);
    // asin near 1 is ill-conditioned in single precision.
    EXPECT_NEAR(angles.y, 90.0f, 0.05f);
    EXPECT_NEAR(angles.x, 0.0f, 1e-3f);

    // A locked rotation with a turn about X comes back as that turn.
    Quaternionf locked;
    TransformEulerToQuaternion(Vector3f(25, 90, 0), 0, locked);
    const Vector3f back = TransformQuaternionToEuler(locked, 0);
    EXPECT_EQ(back.z, 0.0f);
    EXPECT_NEAR(back.x, 25.0f, 1e-2f);

    // NaN counts as gimbal lock rather than spreading into every angle.
    EXPECT_EQ(TransformQuaternionToEuler(Quaternionf(NAN, 0, 0, 1), 0).z, 0.0f);
}

TEST(TransformEulerTest, OrdersOutsideTheSixAreRefused)
{
    Quaternionf q = Quaternionf::identity;
    for (int32_t order : {-1, 6, 7, 1000})
    {
        EXPECT_FALSE(TransformEulerToQuaternion(Vector3f(10, 20, 30), order, q));
        EXPECT_EQ(TransformQuaternionToEuler(Quaternionf(0.1f, 0.2f, 0.3f, 0.9f), order), Vector3f::zero);
    }
    EXPECT_EQ(q, Quaternionf::identity);
}

TEST_F(TransformTest, LocalSettersReportOnlyRealChanges)
{
    Transform* t = MakeTransform("t", true);
    Build(*t);

    t->SetLocalPosition(Vector3f(1, 2, 3));
    t->SetLocalPosition(Vector3f(1, 2, 3));
    EXPECT_EQ(ReceivedChanges(), (Changes{{"t", 1}}));

    ReceivedChanges().clear();
    t->SetLocalPosition(Vector3f(NAN, 2, 3));
    t->SetLocalPosition(Vector3f(NAN, 2, 3));
    EXPECT_EQ(ReceivedChanges(), (Changes{{"t", 1}, {"t", 1}}));

    ReceivedChanges().clear();
    t->SetLocalRotation(Quaternionf(0, 0, 0, 0));
    EXPECT_EQ(t->GetLocalRotation(), Quaternionf::identity);
    t->SetLocalRotation(Quaternionf(0, 0, 0, 2));
    EXPECT_EQ(t->GetLocalRotation(), Quaternionf::identity);
    EXPECT_TRUE(ReceivedChanges().empty());

    t->SetLocalScale(Vector3f(-1, 1, 1));
    EXPECT_EQ(ReceivedChanges(), (Changes{{"t", 11}}));
    EXPECT_EQ(t->GetTransformType(), 6);

    ReceivedChanges().clear();
    t->SetLocalPositionRotationScale(t->GetLocalPosition(), Quaternionf(0, 1, 0, 0), t->GetLocalScale());
    t->SetLocalPositionRotationScale(t->GetLocalPosition(), Quaternionf(0, 1, 0, 0), Vector3f(2, 2, 2));
    EXPECT_EQ(ReceivedChanges(), (Changes{{"t", 3}, {"t", 11}}));
}

TEST_F(TransformTest, EulerSetterIgnoresUnknownOrders)
{
    Transform* t = MakeTransform("t", true);
    Build(*t);
    t->SetLocalEulerAngles(Vector3f(30, 40, 50), 0);
    ExpectVectorNear(t->GetLocalEulerAngles(0), Vector3f(30, 40, 50), 1e-3f);
    EXPECT_EQ(ReceivedChanges(), (Changes{{"t", 2}}));

    const Quaternionf before = t->GetLocalRotation();
    ReceivedChanges().clear();
    t->SetLocalEulerAngles(Vector3f(1, 2, 3), 9);
    EXPECT_EQ(t->GetLocalRotation(), before);
    EXPECT_TRUE(ReceivedChanges().empty());
    EXPECT_EQ(t->GetLocalEulerAngles(7), Vector3f::zero);
}

TEST_F(TransformTest, RotationsAboutAnAxis)
{
    Transform* parent = MakeTransform("parent");
    Transform* t = MakeTransform("t", true);
    Link(*t, *parent);
    Build(*parent);
    parent->SetLocalRotation(NormalizeRotationSafe(Quaternionf(0, 0, 1, 1)));
    ReceivedChanges().clear();

    t->RotateAroundLocal(Vector3f(0, 0, 0.001f), 1.0f);
    EXPECT_EQ(t->GetLocalRotation(), Quaternionf::identity);
    EXPECT_TRUE(ReceivedChanges().empty());

    t->RotateAroundLocal(Vector3f(0, 2, 0), 3.14159265f);
    EXPECT_NEAR(std::fabs(t->GetLocalRotation().y), 1.0f, 1e-6f);
    EXPECT_EQ(ReceivedChanges(), (Changes{{"t", 2}}));

    // A world turn about the parent's own axis composes with the world rotation.
    ReceivedChanges().clear();
    const Quaternionf world = t->GetRotation();
    t->RotateAroundInternal(Vector3f(0, 0, 5), 0.5f);
    const Quaternionf turn(0, 0, std::sin(0.25f), std::cos(0.25f));
    EXPECT_NEAR(std::fabs(Dot(t->GetRotation(), turn * world)), 1.0f, 1e-5f);
    EXPECT_EQ(ReceivedChanges(), (Changes{{"t", 2}}));
}

TEST_F(TransformTest, KeepOffsetMovesTheOffsetPointOntoTheTarget)
{
    Transform* parent = MakeTransform("parent");
    Transform* t = MakeTransform("t");
    Link(*t, *parent);
    Build(*parent);
    parent->SetLocalPositionRotationScale(Vector3f(1, 1, 1), NormalizeRotationSafe(Quaternionf(1, 0, 0, 1)),
                                          Vector3f(2, 2, 2));
    t->SetLocalPosition(Vector3f(3, 0, 0));

    t->SetPositionKeepOffset(Vector3f(5, 6, 7), Vector3f::zero);
    ExpectVectorNear(t->GetPosition(), Vector3f(5, 6, 7), 1e-5f);
    t->SetPositionKeepOffset(Vector3f(0, 0, 0), Vector3f(0, 1, 0));
    ExpectVectorNear(t->TransformPoint(Vector3f(0, 1, 0)), Vector3f(0, 0, 0), 1e-5f);
}

TEST_F(TransformTest, SnappingRoundsNearWholeNumbersOnly)
{
    struct Case
    {
        float value;
        float snapped;
    };
    const Case cases[] = {{2.000004f, 2.0f}, {-0.999995f, -1.0f},        {1e-8f, 0.0f},       {3.5f, 3.5f},
                          {-1e-8f, 0.0f},    {20000000.5f, 20000000.5f}, {0.99999f, 0.99999f}};
    Transform* t = MakeTransform("t", true);
    Build(*t);
    for (const Case& c : cases)
    {
        t->SetLocalPositionWithoutNotification(Vector3f(c.value, 0, 0));
        t->SetLocalScaleWithoutNotification(Vector3f(1, c.value, 1));
        t->SnapLocalPositionAndScale();
        EXPECT_EQ(t->GetLocalPosition().x, c.snapped) << c.value;
        EXPECT_EQ(t->GetLocalScale().y, c.snapped) << c.value;
    }
    // Snapping reports nothing; the deferred bytes of the setters above are still pending.
    EXPECT_TRUE(ReceivedChanges().empty());
    t->SendPendingTransformChanges();
    EXPECT_EQ(ReceivedChanges(), (Changes{{"t", 9}}));
}

TEST_F(TransformTest, ChangeMessagesCarryTheSubtreesBits)
{
    Transform* p = MakeTransform("p", true);
    Transform* c = MakeTransform("c", true);
    Transform* quiet = MakeTransform("quiet");
    Transform* leaf = MakeTransform("leaf", true);
    Link(*c, *p);
    Link(*quiet, *p);
    Link(*leaf, *quiet);
    Build(*p);

    p->SetLocalPosition(Vector3f(1, 0, 0));
    EXPECT_EQ(ReceivedChanges(), (Changes{{"p", 1}, {"c", 0x11}, {"leaf", 0x11}}));

    // A deferred rotation on c turns its value into its own bits plus position.
    ReceivedChanges().clear();
    c->SetLocalRotationWithoutNotification(Quaternionf(0, 1, 0, 0));
    EXPECT_TRUE(ReceivedChanges().empty());
    p->SetLocalPosition(Vector3f(2, 0, 0));
    EXPECT_EQ(ReceivedChanges(), (Changes{{"p", 1}, {"c", 3}, {"leaf", 0x11}}));

    // A scale write on a leaf reports 1 | 2 | 8 to it alone.
    ReceivedChanges().clear();
    leaf->SetLocalScale(Vector3f(3, 3, 3));
    EXPECT_EQ(ReceivedChanges(), (Changes{{"leaf", 11}}));

    // Flushing deferred bytes sends each pending node once with the extra flags (only those of 0x3C0);
    // the leaf under the scaled node gets its bits as a change through an ancestor.
    ReceivedChanges().clear();
    quiet->SetLocalScaleWithoutNotification(Vector3f(2, 2, 2));
    c->SetLocalPositionWithoutNotification(Vector3f(5, 0, 0));
    p->SendPendingTransformChangesWithFlags(0x40 | 0x1000);
    EXPECT_EQ(ReceivedChanges(), (Changes{{"c", 0x41}, {"leaf", 0x59}}));
    ReceivedChanges().clear();
    p->SendPendingTransformChanges();
    EXPECT_TRUE(ReceivedChanges().empty());
}

TEST_F(TransformTest, MessageBitFollowsTheGameObjectsHandlers)
{
    Transform* t = MakeTransform("t");
    Build(*t);
    const TransformHandle handle = t->GetHierarchyHandle();
    EXPECT_FALSE(handle.hierarchy->HasMessageBit(0));
    EXPECT_EQ(t->GetHandledMessageMask(), 0u);

    transformtest::ChangeRecorder* recorder = static_cast<transformtest::ChangeRecorder*>(
        Object::Produce(&transformtest::ChangeRecorder::s_Type, 0, kLabelBaseObject, kCreateDefault));
    recorder->tag = "late";
    t->GetGameObject().AddComponentInternal(recorder);
    EXPECT_NE(t->GetHandledMessageMask(), 0u);
    t->HandledMessageMaskChanged(t->GetHandledMessageMask());
    EXPECT_TRUE(handle.hierarchy->HasMessageBit(0));
    t->SetLocalPosition(Vector3f(1, 1, 1));
    EXPECT_EQ(ReceivedChanges(), (Changes{{"late", 1}}));
    t->HandledMessageMaskChanged(0);
    EXPECT_FALSE(handle.hierarchy->HasMessageBit(0));
}

TEST_F(TransformTest, LargeSubtreesSendEveryMessage)
{
    // More receivers than the stack buffer holds.
    Transform* root = MakeTransform("root", true);
    for (int i = 0; i < 300; ++i)
        Link(*MakeTransform("child", true), *root);
    Build(*root);
    root->SetLocalPosition(Vector3f(1, 0, 0));
    ASSERT_EQ(ReceivedChanges().size(), 301u);
    EXPECT_EQ(ReceivedChanges().back(), (std::pair<std::string, uint32_t>{"child", 0x11}));
}

TEST_F(TransformTest, WorldSettersOnTheRootStoreTheirValues)
{
    Transform* t = MakeTransform("t", true);
    Build(*t);
    const Quaternionf rotation = NormalizeRotationSafe(Quaternionf(1, 2, 3, 4));
    t->SetPositionAndRotation(Vector3f(1, 2, 3), rotation);
    EXPECT_EQ(t->GetLocalPosition(), Vector3f(1, 2, 3));
    EXPECT_EQ(t->GetLocalRotation(), rotation);
    EXPECT_EQ(ReceivedChanges(), (Changes{{"t", 3}}));

    ReceivedChanges().clear();
    t->SetPositionWithoutNotification(Vector3f(4, 5, 6));
    t->SetRotationWithoutNotification(Quaternionf::identity);
    EXPECT_EQ(t->GetPosition(), Vector3f(4, 5, 6));
    EXPECT_TRUE(ReceivedChanges().empty());
    // Those writes leave no deferred bytes either.
    t->SendPendingTransformChanges();
    EXPECT_TRUE(ReceivedChanges().empty());
}

TEST_F(TransformTest, ChangeMessagesFollowTheChainWhateverTheSlotOrder)
{
    // p -> {c, quiet -> {leaf}}, then c's run moved behind quiet's subtree in the chain (slots 0, 2, 3, 1),
    // as a sibling reorder leaves it.
    for (bool reordered : {false, true})
    {
        ReceivedChanges().clear();
        Transform* p = MakeTransform("p", true);
        Transform* c = MakeTransform("c", true);
        Transform* quiet = MakeTransform("quiet");
        Transform* leaf = MakeTransform("leaf", true);
        Link(*c, *p);
        Link(*quiet, *p);
        Link(*leaf, *quiet);
        Build(*p);
        TransformHierarchy& h = *p->GetHierarchyHandle().hierarchy;
        if (reordered)
        {
            h.UnlinkRun(1, 1);
            h.LinkAfter(3, 1, 1);
        }
        const std::string first = reordered ? "leaf" : "c";
        const std::string second = reordered ? "c" : "leaf";

        quiet->SetLocalRotationWithoutNotification(Quaternionf(1, 0, 0, 0));
        p->SetLocalPosition(Vector3f(1, 0, 0));
        const uint32_t leafValue = 0x13;
        EXPECT_EQ(
            ReceivedChanges(),
            (Changes{{"p", 1}, {first, first == "c" ? 0x11u : leafValue}, {second, second == "c" ? 0x11u : leafValue}}))
            << reordered;
        for (int32_t n = 0; n < 4; ++n)
            EXPECT_EQ(h.changeBytes[n], 0) << n;
    }
}

TEST_F(TransformTest, NotifyingChangesTellParentsAndSubtrees)
{
    Transform* p = MakeTransform("p", true);
    Transform* c = MakeTransform("c", true);
    Transform* d = MakeTransform("d", true);
    Link(*c, *p);
    Link(*d, *c);
    Build(*p);

    c->SendTransformChangedAndNotify(kSiblingOrderChanged);
    EXPECT_EQ(ReceivedChanges(), (Changes{{"c", 0x200}, {"d", 0x211}, {"children changed p", 0}}));

    ReceivedChanges().clear();
    c->SendTransformChangedAndNotify(kParentChanged);
    EXPECT_EQ(ReceivedChanges(), (Changes{{"c", 0x80}, {"d", 0x91}, {"parent changed c", 0}, {"parent changed d", 0}}));
}

TEST_F(TransformTest, ClonedTransformsAreBoundToTheirNodes)
{
    // Source a -> {b -> {c}}; b's subtree is cloned under the root r of another hierarchy that already
    // holds r and one more child.
    Transform* a = MakeTransform("a");
    Transform* b = MakeTransform("b");
    Transform* c = MakeTransform("c");
    Link(*b, *a);
    Link(*c, *b);
    Build(*a);
    Transform* r = MakeTransform("r");
    Transform* other = MakeTransform("other");
    Link(*other, *r);
    Build(*r);
    TransformHierarchy* destination = TransformHierarchy::Create(4, kLabelTransform);
    destination->CopyAll(*r->GetHierarchyHandle().hierarchy, 0, 0, false);
    for (int32_t slot = 0; slot < 2; ++slot)
        destination->parentIndices[slot] = r->GetHierarchyHandle().hierarchy->parentIndices[slot];
    r->DissolveHierarchy();

    Transform* bClone = MakeTransform("b clone");
    Transform* cClone = MakeTransform("c clone");
    int32_t first = -1, last = -1;
    const TransformHierarchy& source = *a->GetHierarchyHandle().hierarchy;
    destination->CopySubtree(source, b->GetHierarchyHandle().index, first, last, Transform::GetOwnChangeSystemMask(),
                             true);
    ASSERT_EQ(first, 2);
    ASSERT_EQ(last, 3);
    destination->transforms[0] = r;
    destination->transforms[1] = other;
    destination->transforms[2] = bClone;
    destination->transforms[3] = cClone;
    destination->parentIndices[2] = 0;
    destination->parentIndices[3] = 2;
    Transform* sources[4] = {nullptr, nullptr, b, c};
    const int32_t sourceToSlot[3] = {-1, 2, 3};
    RebindClonedTransforms(*destination, sources, sourceToSlot, first);
    destination->LinkAfter(1, first, last);
    destination->AddToDeepChildCounts(0, 2);

    EXPECT_EQ(bClone->GetHierarchyHandle().hierarchy, destination);
    EXPECT_EQ(bClone->GetHierarchyHandle().index, 2);
    EXPECT_EQ(bClone->GetParent(), r);
    ASSERT_EQ(bClone->GetChildCount(), 1u);
    EXPECT_EQ(bClone->GetChild(0), cClone);
    EXPECT_EQ(cClone->GetParent(), bClone);
    EXPECT_EQ(cClone->GetChildCount(), 0u);
    EXPECT_EQ(cClone->GetHierarchyHandle().index, 3);
    EXPECT_TRUE(cClone->GetHasChanged());
    EXPECT_EQ(destination->GetNodeCount(), 4u);
    // Rebinding sets the clone's side only; the new parent lists its clone as the caller adds it.
    r->SetHierarchyHandle(TransformHandle{destination, 0});
    other->SetHierarchyHandle(TransformHandle{destination, 1});
    r->GetChildrenInternal().push_back(bClone);
    r->SetLocalPosition(Vector3f(1, 0, 0));
    EXPECT_EQ(cClone->GetPosition(), Vector3f(1, 0, 0));
}
