#include "Runtime/Graphics/Mesh/CollisionMeshData.h"
#include "Runtime/Graphics/Mesh/Mesh.h"

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Math/Matrix/Matrix4x4f.h"
#include "Runtime/Math/Vector/Vector3f.h"
#include "Runtime/Objects/ModuleInterfaces/PhysicsModuleInterface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Counts what the cache asks for and hands out tagged handles: 0x100 + n for the n-th cook.
class FakePhysics : public PhysicsModuleInterface
{
public:
    FakePhysics() { SetModuleInterface(static_cast<PhysicsModuleInterface*>(this)); }
    ~FakePhysics() override { SetModuleInterface(static_cast<PhysicsModuleInterface*>(nullptr)); }

    void* CookMesh(Mesh& mesh, bool convex, bool inflate, const Matrix4x4f& transform, uint32_t transformBits,
                   float skinWidth) override
    {
        EXPECT_FALSE(inflate);
        EXPECT_EQ(transformBits, 0u);
        EXPECT_EQ(skinWidth, 0.0f);
        EXPECT_EQ(std::memcmp(&transform, &Matrix4x4f::identity, sizeof(transform)), 0);
        EXPECT_EQ(&mesh, expectedMesh);
        ++cooks;
        if (failCooks)
        {
            events.push_back(std::string("failed ") + (convex ? "convex" : "triangle"));
            return nullptr;
        }
        events.push_back(std::string("cook ") + (convex ? "convex " : "triangle ") + std::to_string(cooks));
        return Handle(cooks);
    }
    void ReleaseTriangleMesh(void* mesh) override { events.push_back("release triangle " + Tag(mesh)); }
    void ReleaseConvexMesh(void* mesh) override { events.push_back("release convex " + Tag(mesh)); }
    void SetCapsuleHeight(Component&, float) override { ADD_FAILURE() << "the cache sets no collider"; }

    static void* Handle(int n) { return reinterpret_cast<void*>(uintptr_t(0x100 + n)); }
    static std::string Tag(void* handle) { return std::to_string(int(reinterpret_cast<uintptr_t>(handle)) - 0x100); }

    Mesh* expectedMesh = nullptr;
    int cooks = 0;
    bool failCooks = false;
    std::vector<std::string> events;
};

using Events = std::vector<std::string>;

// The cache as the mesh drives it; the mesh itself needs no registration for this.
std::unique_ptr<Mesh> MakeTestMesh()
{
    return std::unique_ptr<Mesh>(new Mesh(kLabelBaseObject, kCreateDefault));
}
void SetIndices(Mesh& mesh)
{
    mesh.SetChannelsDirty(0, true);
}

class CollisionMeshDataTest : public testing::Test
{
protected:
    void SetUp() override { physics.expectedMesh = mesh.get(); }

    FakePhysics physics;
    std::unique_ptr<Mesh> mesh = MakeTestMesh();
};
} // namespace

TEST_F(CollisionMeshDataTest, LoadCooksWhatTheUsageFlagsAskForTriangleFirst)
{
    struct Case
    {
        int32_t flags;
        bool bakedConvex;
        Events events;
    };
    const Case cases[] = {
        {6, false, {"cook triangle 1", "cook convex 2"}},
        {4, false, {"cook triangle 1"}},
        {2, false, {"cook convex 1"}},
        {0, false, {}},
        {6, true, {"cook triangle 1"}},
    };
    for (const Case& c : cases)
    {
        physics.events.clear();
        physics.cooks = 0;
        std::unique_ptr<Mesh> loaded = MakeTestMesh();
        physics.expectedMesh = loaded.get();
        loaded->SetMeshUsageFlags(c.flags);
        if (c.bakedConvex)
            loaded->GetCollisionMeshData().m_SharedConvexMesh = FakePhysics::Handle(50);
        loaded->AwakeOnLoadingThread();
        loaded->AwakeAfterLoad(2);
        EXPECT_EQ(physics.events, c.events) << "flags " << c.flags;
        loaded->GetCollisionMeshData().Cleanup();
    }
}

TEST_F(CollisionMeshDataTest, WithoutFlagsTheFirstColliderCooksAndLaterOnesShare)
{
    mesh->AwakeOnLoadingThread();
    EXPECT_EQ(physics.cooks, 0);
    void* first = mesh->GetCollisionMeshData().GetSharedTriangleMesh(*mesh);
    EXPECT_EQ(first, FakePhysics::Handle(1));
    EXPECT_EQ(mesh->GetCollisionMeshData().GetSharedTriangleMesh(*mesh), first);
    EXPECT_EQ(mesh->GetCollisionMeshData().GetSharedConvexMesh(*mesh), FakePhysics::Handle(2));
    EXPECT_EQ(mesh->GetCollisionMeshData().GetSharedConvexMesh(*mesh), FakePhysics::Handle(2));
    EXPECT_EQ(physics.cooks, 2);
}

TEST_F(CollisionMeshDataTest, AFailedCookIsTriedAgainOnTheNextRequest)
{
    physics.failCooks = true;
    EXPECT_EQ(mesh->GetCollisionMeshData().GetSharedTriangleMesh(*mesh), nullptr);
    physics.failCooks = false;
    EXPECT_EQ(mesh->GetCollisionMeshData().GetSharedTriangleMesh(*mesh), FakePhysics::Handle(2));
    EXPECT_EQ(physics.events, (Events{"failed triangle", "cook triangle 2"}));
}

TEST_F(CollisionMeshDataTest, OnlyPositionOrIndexChangesWithASharedMeshMarkTheCache)
{
    // Nothing shared yet: a change leaves the cache usable, and the next collider still shares.
    mesh->SetChannelsDirty(1u, false);
    SetIndices(*mesh);
    EXPECT_FALSE(mesh->GetCollisionMeshData().m_OutOfDate);
    void* shared = mesh->GetCollisionMeshData().GetSharedTriangleMesh(*mesh);
    ASSERT_NE(shared, nullptr);

    // Normals (bit 1) and colours (bit 2) alone mark nothing.
    mesh->SetChannelsDirty(2u | 4u, false);
    EXPECT_FALSE(mesh->GetCollisionMeshData().m_OutOfDate);

    struct Case
    {
        const char* name;
        void (*change)(Mesh&);
    };
    for (Case c : {Case{"positions", [](Mesh& m) { m.SetChannelsDirty(1u | 2u, false); }},
                   Case{"indices", [](Mesh& m) { SetIndices(m); }}})
    {
        std::unique_ptr<Mesh> changed = MakeTestMesh();
        physics.expectedMesh = changed.get();
        void* handle = changed->GetConvexCollisionMesh();
        c.change(*changed);
        EXPECT_TRUE(changed->GetCollisionMeshData().m_OutOfDate) << c.name;
        // The stale mesh stays until the mesh is cleaned up; colliders may still use it.
        EXPECT_EQ(changed->GetConvexCollisionMesh(), handle) << c.name;
        changed->SetChannelsDirty(0u, false);
        EXPECT_TRUE(changed->GetCollisionMeshData().m_OutOfDate) << c.name << ": never cleared";
    }
}

TEST_F(CollisionMeshDataTest, DestroyingReleasesTriangleBeforeConvexOnceEach)
{
    mesh->SetMeshUsageFlags(6);
    mesh->AwakeOnLoadingThread();
    mesh->SetChannelsDirty(1u, false);
    physics.events.clear();
    mesh->CleanupBeforeDelete();
    EXPECT_EQ(physics.events, (Events{"release triangle 1", "release convex 2"}));
    EXPECT_EQ(mesh->GetCollisionMeshData().m_SharedTriangleMesh, nullptr);
    EXPECT_EQ(mesh->GetCollisionMeshData().m_SharedConvexMesh, nullptr);
    EXPECT_TRUE(mesh->GetCollisionMeshData().m_OutOfDate);
    mesh->GetCollisionMeshData().Cleanup();
    mesh.reset();
    EXPECT_EQ(physics.events.size(), 2u) << "a second clean-up and the destructor release nothing";

    // The destructor alone releases as the clean-up does.
    auto other = MakeTestMesh();
    physics.expectedMesh = other.get();
    other->GetCollisionMeshData().GetSharedConvexMesh(*other);
    other->GetCollisionMeshData().GetSharedTriangleMesh(*other);
    physics.events.clear();
    other.reset();
    EXPECT_EQ(physics.events, (Events{"release triangle 4", "release convex 3"}));
}

TEST(CollisionMeshDataWithoutPhysics, NothingIsCookedOrReleased)
{
    ASSERT_EQ(GetPhysicsModuleInterface(), nullptr);
    std::unique_ptr<Mesh> mesh = MakeTestMesh();
    mesh->SetMeshUsageFlags(6);
    mesh->AwakeOnLoadingThread();
    EXPECT_EQ(mesh->GetTriangleCollisionMesh(), nullptr);
    EXPECT_EQ(mesh->GetConvexCollisionMesh(), nullptr);
    mesh->SetChannelsDirty(1u, false);
    EXPECT_FALSE(mesh->GetCollisionMeshData().m_OutOfDate);
    // A handle filled from baked data is dropped at clean-up, with no module to release it through.
    mesh->GetCollisionMeshData().m_SharedTriangleMesh = FakePhysics::Handle(9);
    mesh->CleanupBeforeDelete();
    EXPECT_EQ(mesh->GetCollisionMeshData().m_SharedTriangleMesh, nullptr);
}
