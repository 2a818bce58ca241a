#pragma once

// A loading test with real game objects and transforms, the scene manager installed and small module
// classes: a material and a renderer that reference assets, level managers the core table has no class
// for (NavMeshSettings, OcclusionCullingSettings), a PhysicsManager that counts its after-load awakes,
// a Font, and a component that records "OnLevelWasLoaded". Level files are laid out with the helpers
// below in the stored forms of GameObject and Transform.

#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/Loading/SceneManager.h"
#include "Runtime/Loading/Tests/LoadingTestSupport.h"
#include "Runtime/Objects/GameObjects/Behaviour.h"
#include "Runtime/Objects/GameObjects/GlobalGameManager.h"
#include "Runtime/Objects/GameObjects/LevelGameManager.h"
#include "Runtime/Objects/IScriptBridge.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Transform/Transform.h"

#include <memory>
#include <string>
#include <vector>

class GameObject;

namespace scenetest
{
// In the Material row: one texture reference.
class TestMaterial : public NamedObject
{
public:
    TestMaterial(MemoryLabel label, CreationMode mode) : NamedObject(label, mode) {}
    static inline TypeRecord s_Type{};
    const TypeRecord* GetType() const override { return &s_Type; }
    static constexpr const char* kName = "Material";
    PPtr<Object> texture;
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        NamedObject::Serialize(transfer);
        transfer.Transfer(texture, "m_Texture");
    }
    VELTO_DECLARE_SERIALIZE_ENTRY_POINTS
};

// A module component (type 9200) with one material reference.
class TestRenderer : public Component
{
public:
    TestRenderer(MemoryLabel label, CreationMode mode) : Component(label, mode) {}
    static inline TypeRecord s_Type{};
    const TypeRecord* GetType() const override { return &s_Type; }
    PPtr<Object> material;
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        Component::Serialize(transfer);
        transfer.Transfer(material, "m_Material");
    }
    VELTO_DECLARE_SERIALIZE_ENTRY_POINTS
};

// Records the build index of every "OnLevelWasLoaded" it receives (type 9201).
class LevelListener : public Component
{
public:
    LevelListener(MemoryLabel label, CreationMode mode) : Component(label, mode) {}
    static inline TypeRecord s_Type{};
    const TypeRecord* GetType() const override { return &s_Type; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        Component::Serialize(transfer);
    }
    VELTO_DECLARE_SERIALIZE_ENTRY_POINTS
};
std::vector<int32_t>& LevelsLoaded();

// How often fragment stands in text (overlapping matches count).
inline size_t CountOf(const std::string& text, const std::string& fragment)
{
    size_t count = 0;
    for (size_t at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1))
        ++count;
    return count;
}

#define SCENETEST_MANAGER(Class, Base)                                                                                 \
    class Class : public Base                                                                                          \
    {                                                                                                                  \
    public:                                                                                                            \
        Class(MemoryLabel label, CreationMode mode) : Base(label, mode) {}                                             \
        static inline TypeRecord s_Type{};                                                                             \
        const TypeRecord* GetType() const override { return &s_Type; }                                                 \
        void SetName(const char* name) override { this->name = name; }                                                 \
        const char* GetName() const override { return name.c_str(); }                                                  \
        void AwakeAfterLoad(int32_t mode) override { awakeModes.push_back(mode); }                                     \
        std::string name;                                                                                              \
        std::vector<int32_t> awakeModes;                                                                               \
        template <class TransferFunction>                                                                              \
        void Serialize(TransferFunction&)                                                                              \
        {                                                                                                              \
        }                                                                                                              \
        VELTO_DECLARE_SERIALIZE_ENTRY_POINTS                                                                           \
    };

SCENETEST_MANAGER(TestNavMeshSettings, LevelGameManager)
SCENETEST_MANAGER(TestOcclusionSettings, LevelGameManager)
SCENETEST_MANAGER(TestPhysicsManager, GlobalGameManager)

using loadingtest::RecordRead;
LOADINGTEST_ASSET(TestFont, "Font")
LOADINGTEST_ASSET(TestShader, "Shader")
LOADINGTEST_ASSET(TestSprite, "Sprite")

constexpr int32_t kGameObjectTypeID = 1;
constexpr int32_t kTransformTypeID = 4;
constexpr int32_t kMaterialTypeID = 21;
constexpr int32_t kNavMeshSettingsTypeID = 196;
constexpr int32_t kOcclusionSettingsTypeID = 29;
constexpr int32_t kPhysicsManagerTypeID = 55;
constexpr int32_t kFontTypeID = 128;
constexpr int32_t kRendererTypeID = 9200;
constexpr int32_t kLevelListenerTypeID = 9201;

// Stored forms for level files: references are (file 0, local id) pairs of the same file.
std::vector<uint8_t> GameObjectBytes(const std::string& name, const std::vector<int64_t>& components);
std::vector<uint8_t> TransformBytes(int64_t gameObject, const std::vector<int64_t>& children, int64_t father);
std::vector<uint8_t> ComponentBytes(int64_t gameObject);
std::vector<uint8_t> RendererBytes(int64_t gameObject, int32_t materialFile, int64_t material);

// What is printed to the console while it lives, kept from the console.
class ConsoleCapture
{
public:
    ConsoleCapture();
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;
    std::string text;

private:
    ConsoleHook m_Previous;
};

// Records the managed notifications sent through the bridge as "<method> <kind>:<value> ...".
class NotificationBridge : public IScriptBridge
{
public:
    int32_t NewGCHandle(void*, bool) override { return 1; }
    void FreeGCHandle(int32_t) override {}
    void* GetGCHandleTarget(int32_t) override { return nullptr; }
    void SetManagedObjectNativePointer(void*, Object*) override {}
    ManagedMethodReference GetCachedManagedMethod(const char* entryName) override;
    void* ManagedMethodCall(const ManagedMethodReference& method, void*, const int32_t* kinds, void* const* arguments,
                            int32_t count, int32_t) override;
    std::vector<std::string> calls;

private:
    std::vector<std::unique_ptr<std::string>> m_Names;
};

class SceneTest : public loadingtest::LoadingTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // An active root game object with a Transform and the named components, in the active scene.
    static GameObject* MakeRoot(const char* name, std::initializer_list<const char*> components = {});
    // A child of parent.
    static GameObject* MakeChild(GameObject& parent, const char* name);
    static Transform* TransformOf(GameObject* gameObject);
    static std::vector<std::string> RootNames(const ::Scene& scene);

    SceneManager* scenes = nullptr;
};
} // namespace scenetest
