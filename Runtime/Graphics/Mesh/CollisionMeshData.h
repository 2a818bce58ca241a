#pragma once

// The cooked collision meshes a mesh shares with all its mesh colliders: one convex and one triangle mesh,
// each cooked once from the mesh's own data without a transform. The mesh embeds one record, cooks on its
// loading-thread awake step what its usage flags ask for, marks the record out of date when its positions
// or indices change and releases the meshes when it is cleaned up. A collider that needs neither inflation
// nor a transform-specific cook takes the shared mesh while m_OutOfDate is false, and does not own it.
//
// Cooking and releasing go through the physics module; without one nothing is cooked (a handle can only
// come from the module, so there is nothing to release either). No lock: the loading-thread cook runs
// before the mesh is shared.

#include <cstdint>

class Mesh;

// Bits of the mesh's m_MeshUsageFlags that ask for cooking at load.
constexpr int32_t kMeshUsageConvexCollision = 2;
constexpr int32_t kMeshUsageTriangleCollision = 4;

class CollisionMeshData
{
public:
    CollisionMeshData() = default;
    ~CollisionMeshData() { Cleanup(); }
    CollisionMeshData(const CollisionMeshData&) = delete;
    CollisionMeshData& operator=(const CollisionMeshData&) = delete;

    // Releases the triangle mesh, then the convex mesh; m_OutOfDate stays. A second call does nothing.
    void Cleanup();
    // Out of date only when a shared mesh exists; never cleared again.
    void MarkOutOfDate();
    // The shared mesh, cooked on first request; null while cooking fails (the next request tries again).
    void* GetSharedTriangleMesh(Mesh& mesh);
    void* GetSharedConvexMesh(Mesh& mesh);
    // The loading-thread step: cooks the triangle mesh, then the convex mesh, as the mesh's usage flags
    // ask, keeping handles that already exist (from baked data or an earlier cook).
    void CookByUsageFlags(Mesh& mesh, int32_t meshUsageFlags);
    // The mesh's after-load step begins here; nothing to do.
    void AwakeAfterLoad(int32_t awakeMode) {}

    // Handles the mesh's loading code fills from baked cooked data.
    void* m_SharedConvexMesh = nullptr;
    void* m_SharedTriangleMesh = nullptr;
    // Read directly by mesh colliders.
    bool m_OutOfDate = false;
};
