#include "Runtime/Graphics/Mesh/CollisionMeshData.h"

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Math/Matrix/Matrix4x4f.h"
#include "Runtime/Math/Vector/Vector3f.h"
#include "Runtime/Objects/ModuleInterfaces/PhysicsModuleInterface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

// A mesh as far as the cache sees one: its data, its usage flags and the calls it makes on the record.
class Mesh
{
public:
    Mesh() = default;
    ~Mesh() { m_CollisionMesh.Cleanup(); }

    void CleanupBeforeDelete() { m_CollisionMesh.Cleanup(); }
    void AwakeOnLoadingThread() { m_CollisionMesh.CookByUsageFlags(*this, m_MeshUsageFlags); }
    void AwakeAfterLoad(int32_t mode) { m_CollisionMesh.AwakeAfterLoad(mode); }
    // Bit 0 of the mask is the position channel.
    void SetChannelsChanged(uint32_t changedChannels)
    {
        if ((changedChannels & 1u) != 0)
            m_CollisionMesh.MarkOutOfDate();
    }
    void SetIndices(std::vector<uint16_t> indices)
    {
        m_Indices = std::move(indices);
        m_CollisionMesh.MarkOutOfDate();
    }

    std::vector<Vector3f> m_Positions{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    std::vector<uint16_t> m_Indices{0, 1, 2};
    int32_t m_MeshUsageFlags = 0;
    CollisionMeshData m_CollisionMesh;
};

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

class CollisionMeshDataTest : public testing::Test
{
protected:
    void SetUp() override { physics.expectedMesh = mesh.get(); }

    FakePhysics physics;
    std::unique_ptr<Mesh> mesh = std::make_unique<Mesh>();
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
        Mesh loaded;
        physics.expectedMesh = &loaded;
        loaded.m_MeshUsageFlags = c.flags;
        if (c.bakedConvex)
            loaded.m_CollisionMesh.m_SharedConvexMesh = FakePhysics::Handle(50);
        loaded.AwakeOnLoadingThread();
        loaded.AwakeAfterLoad(2);
        EXPECT_EQ(physics.events, c.events) << "flags " << c.flags;
        loaded.m_CollisionMesh.Cleanup();
    }
}

TEST_F(CollisionMeshDataTest, WithoutFlagsTheFirstColliderCooksAndLaterOnesShare)
{
    mesh->AwakeOnLoadingThread();
    EXPECT_EQ(physics.cooks, 0);
    void* first = mesh->m_CollisionMesh.GetSharedTriangleMesh(*mesh);
    EXPECT_EQ(first, FakePhysics::Handle(1));
    EXPECT_EQ(mesh->m_CollisionMesh.GetSharedTriangleMesh(*mesh), first);
    EXPECT_EQ(mesh->m_CollisionMesh.GetSharedConvexMesh(*mesh), FakePhysics::Handle(2));
    EXPECT_EQ(mesh->m_CollisionMesh.GetSharedConvexMesh(*mesh), FakePhysics::Handle(2));
    EXPECT_EQ(physics.cooks, 2);
}

TEST_F(CollisionMeshDataTest, AFailedCookIsTriedAgainOnTheNextRequest)
{
    physics.failCooks = true;
    EXPECT_EQ(mesh->m_CollisionMesh.GetSharedTriangleMesh(*mesh), nullptr);
    physics.failCooks = false;
    EXPECT_EQ(mesh->m_CollisionMesh.GetSharedTriangleMesh(*mesh), FakePhysics::Handle(2));
    EXPECT_EQ(physics.events, (Events{"failed triangle", "cook triangle 2"}));
}

TEST_F(CollisionMeshDataTest, OnlyPositionOrIndexChangesWithASharedMeshMarkTheCache)
{
    // Nothing shared yet: a change leaves the cache usable, and the next collider still shares.
    mesh->SetChannelsChanged(1u);
    mesh->SetIndices({2, 1, 0});
    EXPECT_FALSE(mesh->m_CollisionMesh.m_OutOfDate);
    void* shared = mesh->m_CollisionMesh.GetSharedTriangleMesh(*mesh);
    ASSERT_NE(shared, nullptr);

    // Normals (bit 1) and colours (bit 2) alone mark nothing.
    mesh->SetChannelsChanged(2u | 4u);
    EXPECT_FALSE(mesh->m_CollisionMesh.m_OutOfDate);

    struct Case
    {
        const char* name;
        void (*change)(Mesh&);
    };
    for (Case c : {Case{"positions", [](Mesh& m) { m.SetChannelsChanged(1u | 2u); }}, {"indices", [](Mesh& m) {
                                                                                           m.SetIndices({0, 2, 1});
                                                                                       }}})
    {
        Mesh changed;
        physics.expectedMesh = &changed;
        void* handle = changed.m_CollisionMesh.GetSharedConvexMesh(changed);
        c.change(changed);
        EXPECT_TRUE(changed.m_CollisionMesh.m_OutOfDate) << c.name;
        // The stale mesh stays until the mesh is cleaned up; colliders may still use it.
        EXPECT_EQ(changed.m_CollisionMesh.GetSharedConvexMesh(changed), handle) << c.name;
        changed.SetChannelsChanged(0u);
        EXPECT_TRUE(changed.m_CollisionMesh.m_OutOfDate) << c.name << ": never cleared";
    }
}

TEST_F(CollisionMeshDataTest, DestroyingReleasesTriangleBeforeConvexOnceEach)
{
    mesh->m_MeshUsageFlags = 6;
    mesh->AwakeOnLoadingThread();
    mesh->SetChannelsChanged(1u);
    physics.events.clear();
    mesh->CleanupBeforeDelete();
    EXPECT_EQ(physics.events, (Events{"release triangle 1", "release convex 2"}));
    EXPECT_EQ(mesh->m_CollisionMesh.m_SharedTriangleMesh, nullptr);
    EXPECT_EQ(mesh->m_CollisionMesh.m_SharedConvexMesh, nullptr);
    EXPECT_TRUE(mesh->m_CollisionMesh.m_OutOfDate);
    mesh->m_CollisionMesh.Cleanup();
    mesh.reset();
    EXPECT_EQ(physics.events.size(), 2u) << "a second clean-up and the destructor release nothing";

    // The destructor alone releases as the clean-up does.
    auto other = std::make_unique<Mesh>();
    physics.expectedMesh = other.get();
    other->m_CollisionMesh.GetSharedConvexMesh(*other);
    other->m_CollisionMesh.GetSharedTriangleMesh(*other);
    physics.events.clear();
    other.reset();
    EXPECT_EQ(physics.events, (Events{"release triangle 4", "release convex 3"}));
}

TEST(CollisionMeshDataWithoutPhysics, NothingIsCookedOrReleased)
{
    ASSERT_EQ(GetPhysicsModuleInterface(), nullptr);
    Mesh mesh;
    mesh.m_MeshUsageFlags = 6;
    mesh.AwakeOnLoadingThread();
    EXPECT_EQ(mesh.m_CollisionMesh.GetSharedTriangleMesh(mesh), nullptr);
    EXPECT_EQ(mesh.m_CollisionMesh.GetSharedConvexMesh(mesh), nullptr);
    mesh.SetChannelsChanged(1u);
    EXPECT_FALSE(mesh.m_CollisionMesh.m_OutOfDate);
    // A handle filled from baked data is dropped at clean-up, with no module to release it through.
    mesh.m_CollisionMesh.m_SharedTriangleMesh = FakePhysics::Handle(9);
    mesh.CleanupBeforeDelete();
    EXPECT_EQ(mesh.m_CollisionMesh.m_SharedTriangleMesh, nullptr);
}
