#include "Runtime/Transform/Tests/TransformTestSupport.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

using transformtest::TransformTest;

namespace
{
class TransformPathTest : public TransformTest
{
protected:
    // root(a(b), a(c(b)), x); "a/b" from root is the first a's b.
    void SetUp() override
    {
        TransformTest::SetUp();
        root = MakeTransform("root");
        firstA = MakeTransform("a");
        secondA = MakeTransform("a");
        firstB = MakeTransform("b");
        c = MakeTransform("c");
        deepB = MakeTransform("b");
        x = MakeTransform("x");
        Link(*firstA, *root);
        Link(*firstB, *firstA);
        Link(*secondA, *root);
        Link(*c, *secondA);
        Link(*deepB, *c);
        Link(*x, *root);
        Build(*root);
    }
    Transform* root = nullptr;
    Transform* firstA = nullptr;
    Transform* secondA = nullptr;
    Transform* firstB = nullptr;
    Transform* c = nullptr;
    Transform* deepB = nullptr;
    Transform* x = nullptr;
};
} // namespace

TEST_F(TransformPathTest, FindFollowsNamesFathersAndSharedNames)
{
    struct Case
    {
        Transform* from;
        const char* path;
        Transform* expected;
    };
    const Case cases[] = {
        {root, "", root},
        {root, "a/b", firstB},
        // The first a has no c: the search goes on with the second.
        {root, "a/c/b", deepB},
        {root, "a/c/", c},
        {deepB, "..", c},
        {deepB, "../../c/b", deepB},
        {firstB, "../../x", x},
        {root, "..", nullptr},
        {root, "../x", nullptr},
        {root, "..x", nullptr},
        {root, "missing", nullptr},
        {root, "a/missing", nullptr},
    };
    for (const Case& test : cases)
        EXPECT_EQ(test.from->Find(test.path), test.expected) << test.path;
}

TEST_F(TransformPathTest, OnlyTheFirstLevelOfFindHonoursActiveOnly)
{
    root->GetGameObject().SetActive(true);
    firstA->GetGameObject().SetActive(false);
    secondA->GetGameObject().SetActive(true);
    c->GetGameObject().SetActive(false);
    deepB->GetGameObject().SetActive(true);
    EXPECT_EQ(root->Find("a", true), secondA);
    EXPECT_EQ(root->Find("a", false), firstA);
    // c is inactive but below the first level.
    EXPECT_EQ(root->Find("a/c/b", true), deepB);
    EXPECT_EQ(secondA->Find("c", true), nullptr);
}

TEST_F(TransformPathTest, GameObjectPathsStartAtActiveGameObjects)
{
    for (Transform* t : {root, firstA, secondA, firstB, c, deepB, x})
        t->GetGameObject().SetActive(true);
    EXPECT_EQ(FindGameObjectByPath("/root"), root);
    EXPECT_EQ(FindGameObjectByPath("/root/a/c/b"), deepB);
    EXPECT_EQ(root->Find("/root/x"), x);
    // A leading "/" names roots only; without it any active game object of the name starts the path.
    EXPECT_EQ(FindGameObjectByPath("/c"), nullptr);
    EXPECT_EQ(FindGameObjectByPath("c"), c);
    EXPECT_EQ(FindGameObjectByPath("c/b"), deepB);
    EXPECT_EQ(FindGameObjectByPath("/"), nullptr);
    EXPECT_EQ(FindGameObjectByPath(""), nullptr);
    // Either a may start "a/c": the one with a c matches.
    EXPECT_EQ(FindGameObjectByPath("a/c"), c);
    c->GetGameObject().SetActive(false);
    EXPECT_EQ(FindGameObjectByPath("c"), nullptr);
}

TEST_F(TransformPathTest, NestedFindsGiveUpBeyond2000)
{
    Transform* top = MakeTransform("n");
    Transform* bottom = top;
    for (int i = 0; i < 2001; ++i)
    {
        Transform* next = MakeTransform("n");
        Link(*next, *bottom);
        bottom = next;
    }
    auto pathOf = [](int components)
    {
        std::string path = "n";
        for (int i = 1; i < components; ++i)
            path += "/n";
        return path;
    };
    EXPECT_NE(top->Find(pathOf(2000).c_str()), nullptr);
    EXPECT_EQ(top->Find(pathOf(2001).c_str()), nullptr);
    EXPECT_NE(top->Find(pathOf(1999).c_str()), nullptr);

    // Each search counts its own depth: two deep searches at once on two threads (reads only) both
    // succeed, where one shared count would have added their depths and stopped them.
    const std::string deep = pathOf(1500);
    std::atomic<int> found{0};
    auto search = [&]
    {
        for (int i = 0; i < 20; ++i)
            found += top->Find(deep.c_str()) != nullptr ? 1 : 0;
    };
    std::thread other(search);
    search();
    other.join();
    EXPECT_EQ(found.load(), 40);
}

TEST_F(TransformPathTest, PathsFromAnAncestorOrTheRoot)
{
    EXPECT_STREQ(CalculateTransformPath(*deepB, secondA).c_str(), "c/b");
    EXPECT_STREQ(CalculateTransformPath(*deepB, nullptr).c_str(), "root/a/c/b");
    EXPECT_STREQ(CalculateTransformPath(*deepB, x).c_str(), "root/a/c/b");
    EXPECT_STREQ(CalculateTransformPath(*root, root).c_str(), "");
    c->GetGameObject().SetName("");
    EXPECT_STREQ(CalculateTransformPath(*deepB, secondA).c_str(), "/b");

    EngineString path;
    AppendTransformPathComponent(path, "a");
    AppendTransformPathComponent(path, "");
    AppendTransformPathComponent(path, "b");
    EXPECT_STREQ(path.c_str(), "a//b");
}

TEST_F(TransformTest, CheckConsistencyRepairsValuesAndChildLists)
{
    Transform* t = MakeTransform("t");
    Transform* a = MakeTransform("a");
    Transform* b = MakeTransform("b");
    Transform* other = MakeTransform("other");
    Link(*a, *t);
    Link(*b, *other);
    dynamic_array<TransformBase*>& list = t->GetChildrenInternal();
    list.push_back(nullptr);
    list.push_back(b);
    list.push_back(a);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    t->m_LocalPosition = Vector3f(nan, 1, -inf);
    t->m_LocalScale = Vector3f(inf, 2, 3);
    t->m_LocalRotation = Quaternionf(0, 0, 3, 4);

    CoreLogCapture log;
    t->CheckConsistency();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], a);
    EXPECT_EQ(log.Count("CheckConsistency: Transform child can't be loaded"), 1u);
    EXPECT_EQ(log.Count("CheckConsistency: Transform child has another parent"), 1u);
    EXPECT_EQ(log.Count("CheckConsistency: Transform child is linked multiple times to parent; removed extraneous "
                        "links from parent"),
              1u);
    EXPECT_EQ(t->m_LocalPosition, Vector3f(0, 1, 0));
    EXPECT_EQ(t->m_LocalScale, Vector3f(0, 2, 3));
    EXPECT_FLOAT_EQ(t->m_LocalRotation.z, 0.6f);
    EXPECT_FLOAT_EQ(t->m_LocalRotation.w, 0.8f);

    // A rotation that is almost zero becomes the identity; a father missing the child lists it again.
    Transform* orphan = MakeTransform("orphan");
    orphan->SetParentInternal(t);
    orphan->m_LocalRotation = Quaternionf(1e-6f, 0, 0, nan);
    orphan->CheckConsistency();
    EXPECT_EQ(orphan->m_LocalRotation, Quaternionf::identity);
    EXPECT_EQ(t->GetChildCount(), 2u);
    EXPECT_EQ(t->GetChild(1), orphan);
}
