#include "Runtime/Graphics/Mesh/CollisionMeshData.h"

#include "Runtime/Math/Matrix/Matrix4x4f.h"
#include "Runtime/Objects/ModuleInterfaces/PhysicsModuleInterface.h"

namespace
{
void* CookShared(Mesh& mesh, bool convex)
{
    PhysicsModuleInterface* physics = GetPhysicsModuleInterface();
    if (physics == nullptr)
        return nullptr;
    return physics->CookMesh(mesh, convex, false, Matrix4x4f::identity, 0, 0.0f);
}
} // namespace

void CollisionMeshData::Cleanup()
{
    PhysicsModuleInterface* physics = GetPhysicsModuleInterface();
    if (m_SharedTriangleMesh != nullptr)
    {
        if (physics != nullptr)
            physics->ReleaseTriangleMesh(m_SharedTriangleMesh);
        m_SharedTriangleMesh = nullptr;
    }
    if (m_SharedConvexMesh != nullptr)
    {
        if (physics != nullptr)
            physics->ReleaseConvexMesh(m_SharedConvexMesh);
        m_SharedConvexMesh = nullptr;
    }
}

void CollisionMeshData::MarkOutOfDate()
{
    if (m_SharedTriangleMesh != nullptr || m_SharedConvexMesh != nullptr)
        m_OutOfDate = true;
}

void* CollisionMeshData::GetSharedTriangleMesh(Mesh& mesh)
{
    if (m_SharedTriangleMesh == nullptr)
        m_SharedTriangleMesh = CookShared(mesh, false);
    return m_SharedTriangleMesh;
}

void* CollisionMeshData::GetSharedConvexMesh(Mesh& mesh)
{
    if (m_SharedConvexMesh == nullptr)
        m_SharedConvexMesh = CookShared(mesh, true);
    return m_SharedConvexMesh;
}

void CollisionMeshData::CookByUsageFlags(Mesh& mesh, int32_t meshUsageFlags)
{
    if (m_SharedTriangleMesh == nullptr && (meshUsageFlags & kMeshUsageTriangleCollision) != 0)
        m_SharedTriangleMesh = CookShared(mesh, false);
    if (m_SharedConvexMesh == nullptr && (meshUsageFlags & kMeshUsageConvexCollision) != 0)
        m_SharedConvexMesh = CookShared(mesh, true);
}
