#pragma once

// The world of the script-creation tests and benchmarks, without a test framework: real game objects,
// transforms, script behaviours and script assets over the running runtime, with stand-ins in the
// MeshFilter, Renderer, MeshRenderer, Mesh and Material rows and, when asked, the four colliders under
// the physics module's records; the built-in resource table with a mesh object for each primitive; and
// recording fakes behind the mesh-filter, renderer, default-material and physics seams. The scripts are
// ScriptCreationCases.cs.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Mono/MonoTypes.h"
#include "Runtime/Objects/GameObjects/Component.h"
#include "Runtime/Objects/ModuleInterfaces/MeshAndMaterialAccess.h"
#include "Runtime/Objects/ModuleInterfaces/PhysicsModuleInterface.h"
#include "Runtime/Objects/NamedObject.h"

#include <cstdint>

namespace scriptcreationtest
{
constexpr const char* kScriptsAssembly = "VeltoScriptCreationTestScripts.dll";

#define SCRIPTCREATIONTEST_CLASS(Class, Base, RowName)                                                                 \
    static constexpr const char* kName = RowName;                                                                      \
    Class(MemoryLabel label, CreationMode mode) : Base(label, mode) {}                                                 \
    static inline TypeRecord s_Type{};                                                                                 \
    const TypeRecord* GetType() const override                                                                         \
    {                                                                                                                  \
        return &s_Type;                                                                                                \
    }

class TestMesh : public NamedObject
{
public:
    SCRIPTCREATIONTEST_CLASS(TestMesh, NamedObject, "Mesh")
};

class TestMaterial : public NamedObject
{
public:
    SCRIPTCREATIONTEST_CLASS(TestMaterial, NamedObject, "Material")
};

class TestMeshFilter : public Component
{
public:
    SCRIPTCREATIONTEST_CLASS(TestMeshFilter, Component, "MeshFilter")
    InstanceID mesh = 0;
    int32_t meshSets = 0;
};

// A renderer's material slots as a reset leaves them: one entry, null.
class TestRenderer : public Component
{
public:
    SCRIPTCREATIONTEST_CLASS(TestRenderer, Component, "Renderer")
    void Reset() override
    {
        materials.clear();
        materials.push_back(0);
    }
    dynamic_array<InstanceID> materials;
};

class TestMeshRenderer : public TestRenderer
{
public:
    static constexpr const char* kName = "MeshRenderer";
    TestMeshRenderer(MemoryLabel label, CreationMode mode) : TestRenderer(label, mode) {}
    static inline TypeRecord s_Type{};
    const TypeRecord* GetType() const override { return &s_Type; }
};

// What a collider saw of its game object's mesh at each reset and awake.
class TestCollider : public Component
{
public:
    TestCollider(MemoryLabel label, CreationMode mode) : Component(label, mode) {}
    void Reset() override
    {
        ++resets;
        meshAtLastReset = CurrentMesh();
    }
    // As the world asks: an awake over a mesh, or any awake, destroys the game object.
    void AwakeAfterLoad(int32_t) override;
    InstanceID CurrentMesh() const;

    int32_t resets = 0;
    int32_t awakes = 0;
    InstanceID meshAtLastReset = 0;
    InstanceID meshAtLastAwake = 0;
    float height = 0.0f;
};

struct WorldOptions
{
    // The four collider classes registered, as the physics module does.
    bool colliders = true;
    // Stand-ins in the MeshFilter, Renderer and MeshRenderer rows.
    bool meshComponents = true;
};

// The recording fakes, installed while the world runs.
class TestMeshFilters : public IMeshFilterAccess
{
public:
    void SetSharedMesh(Component& meshFilter, InstanceID mesh) override;
};
class TestRenderers : public IRendererAccess
{
public:
    void SetMaterial(Component& renderer, InstanceID material, int32_t index) override;
};
class TestDefaultMaterial : public IDefaultMaterialSource
{
public:
    Object* GetDefaultMaterial() override { return material; }
    Object* material = nullptr;
};
class TestPhysics : public PhysicsModuleInterface
{
public:
    void* CookMesh(Mesh&, bool, bool, const Matrix4x4f&, uint32_t, float) override { return nullptr; }
    void ReleaseTriangleMesh(void*) override {}
    void ReleaseConvexMesh(void*) override {}
    void SetCapsuleHeight(Component& capsuleCollider, float height) override;
    int32_t capsuleHeightSets = 0;
};

struct WorldState
{
    TestMeshFilters meshFilters;
    TestRenderers renderers;
    TestDefaultMaterial defaultMaterial;
    TestPhysics physics;
    bool destroyOnRefit = false;
    bool destroyOnAwake = false;
};
WorldState& State();

// Starts the runtime's part once: the script manager with the engine assembly and the test scripts. False
// when the assemblies could not be loaded.
bool PrepareScriptCreationRuntime();
// A fresh object system, built-in resource table and fakes; the runtime must be prepared.
void StartScriptCreationWorld(const WorldOptions& options = {});
void StopScriptCreationWorld();

MonoClass* CaseClass(const char* name, const char* nameSpace = "ScriptCreationCases");
MonoClass* EngineClass(const char* name);
MonoReflectionType* TypeObjectOf(MonoClass* klass);
// The built-in mesh object of the name, made by the world; null for others.
Object* BuiltinMesh(const char* name);
// The world's objects of all classes.
uint32_t CountLiveObjects();
} // namespace scriptcreationtest
