#pragma once

// What other modules ask of the 3D physics module through its slot (GetPhysicsModuleInterface). The
// physics module implements it and publishes its object at start-up; while the slot is null nothing is
// cooked. Operations are added here as their users arrive.

#include "Runtime/Core/Registries/ModuleInterfaces.h"

#include <cstdint>

class Component;
class Mesh;
struct Matrix4x4f;

// The kinds of cooked collision data stored with a mesh.
constexpr int32_t kCookedTriangleMesh = 0;
constexpr int32_t kCookedConvexMesh = 1;

class PhysicsModuleInterface
{
public:
    virtual ~PhysicsModuleInterface() = default;

    // A newly cooked convex or triangle collision mesh of the mesh's positions and triangles (vertices
    // welded), as an opaque handle; null on failure (the physics code logs why). With transform bits 0 the
    // matrix is not applied.
    virtual void* CookMesh(Mesh& mesh, bool convex, bool inflate, const Matrix4x4f& transform, uint32_t transformBits,
                           float skinWidth) = 0;
    // A collision mesh of the kind made from data the physics module cooked earlier (stored with a mesh);
    // released like a cooked mesh of that kind. Null when the data cannot be used (and from a module that
    // reads no stored data).
    virtual void* CreateMeshFromCookedData(int32_t kind, const void* data, uint32_t size) { return nullptr; }
    // Each releases a handle its kind of cook returned.
    virtual void ReleaseTriangleMesh(void* mesh) = 0;
    virtual void ReleaseConvexMesh(void* mesh) = 0;
    // Sets a capsule collider's height.
    virtual void SetCapsuleHeight(Component& capsuleCollider, float height) = 0;
};
