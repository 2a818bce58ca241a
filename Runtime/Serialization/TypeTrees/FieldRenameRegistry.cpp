#include "Runtime/Serialization/TypeTrees/FieldRenameRegistry.h"

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Registries/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Text/StringUtility.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Serialization/TypeTrees/TypeTree.h"

#include <atomic>
#include <cstring>

namespace
{
FieldRenameRegistry* s_Registry = nullptr;
// Starts above 0, which caches use for "nothing decided".
std::atomic<uint32_t> s_Generation{1};

void NextGeneration()
{
    uint32_t next = s_Generation.load(std::memory_order_relaxed) + 1;
    s_Generation.store(next == 0 ? 1 : next, std::memory_order_relaxed);
}

bool TextsEqual(const char* a, const char* b)
{
    if (a == b)
        return true;
    return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

bool InNames(const FieldRenameRegistry::OldNameSet* names, const char* name)
{
    return names != nullptr && name != nullptr && names->find(name) != names->end();
}

// The node itself but for its name, then its children pairwise.
bool SameLayoutUnderRenames(TypeTreeIterator expected, TypeTreeIterator stored, const FieldRenameRegistry* registry)
{
    const TypeTreeNode& x = expected.GetNode();
    const TypeTreeNode& y = stored.GetNode();
    if (x.byteSize != y.byteSize || x.version != y.version ||
        (x.metaFlag & kTypeTreeAlignBytes) != (y.metaFlag & kTypeTreeAlignBytes) ||
        !TextsEqual(expected.TypeName(), stored.TypeName()))
        return false;
    TypeTreeIterator a = expected.FirstChild();
    TypeTreeIterator b = stored.FirstChild();
    for (; a && b; a = a.NextSibling(), b = b.NextSibling())
    {
        const char* name = a.Name();
        if (!TextsEqual(name, b.Name()))
        {
            // Found by the rename search from the first child only if no other sibling answers to it.
            const FieldRenameRegistry::OldNameSet* oldNames =
                FieldRenameRegistry::Find(registry, expected.TypeName(), name);
            if (!InNames(oldNames, b.Name()))
                return false;
            for (TypeTreeIterator other = stored.FirstChild(); other; other = other.NextSibling())
            {
                if (other.Index() != b.Index() && (TextsEqual(other.Name(), name) || InNames(oldNames, other.Name())))
                    return false;
            }
        }
        if (!SameLayoutUnderRenames(a, b, registry))
            return false;
    }
    return a.IsNull() && b.IsNull();
}

struct FieldRename
{
    const char* typeName;
    const char* oldName;
    const char* currentName;
};

// Every rename of a class named by text. The one that must reach derived classes ("Joint2D") needs its
// classes registered and is entered by their module.
constexpr FieldRename kStandardRenames[] = {
    {"PlayerSettings", "defaultWebScreenWidth", "defaultScreenWidthWeb"},
    {"PlayerSettings", "defaultWebScreenHeight", "defaultScreenHeightWeb"},
    {"PlayerSettings", "iPhoneBundleVersion", "bundleVersion"},
    {"PlayerSettings", "enableHWStatistics", "submitAnalytics"},
    {"PlayerSettings", "preloadShaders", "keepLoadedShadersAlive"},
    {"PlayerSettings", "Override IPod Music", "muteOtherAudioSources"},
    {"PlayerSettings", "singlePassStereoRendering", "m_StereoRenderingPath"},
    {"Projector", "m_IsOrthoGraphic", "m_Orthographic"},
    {"Projector", "m_OrthoGraphicSize", "m_OrthographicSize"},
    {"Camera", "is ortho graphic", "orthographic"},
    {"RenderSettings", "m_Ambient", "m_AmbientLight"},
    {"RenderSettings", "m_AmbientSkyboxAmount", "m_AmbientIntensity"},
    {"Light", "m_IndirectIntensity", "m_BounceIntensity"},
    {"Light", "m_Color", "m_ColorFilter"},
    {"LineRenderer", "m_WorldSpace", "m_UseWorldSpace"},
    {"MeshFilter", "m_LodMesh", "m_Mesh"},
    {"SkinnedMeshRenderer", "m_LodMesh", "m_Mesh"},
    {"SkinnedMeshRenderer", "m_Animation", "m_DisableAnimationWhenOffscreen"},
    {"RectTransform", "m_Position", "m_AnchoredPosition"},
    {"GUISkin", "customStyles", "m_CustomStyles"},
    {"MonoBehaviour", "m_EditorClassIdentifier", "m_ScriptingClassIdentifier"},
    {"ParticleSystem", "speed", "simulationSpeed"},
    {"PhysicsManager", "m_BounceTreshold", "m_BounceThreshold"},
    {"PhysicsManager", "m_SolverIterationCount", "m_DefaultSolverIterations"},
    {"PhysicsManager", "m_SolverVelocityIterationCount", "m_DefaultSolverVelocityIterations"},
    {"PhysicsManager", "m_SolverVelocityIterations", "m_DefaultSolverVelocityIterations"},
    {"PhysicMaterial", "bouncyness", "bounciness"},
    {"PolygonCollider2D", "m_Poly", "m_Points"},
    {"Physics2DSettings", "m_DeleteStopsCallbacks", "m_ChangeStopsCallbacks"},
    {"Physics2DSettings", "m_RaycastsHitTriggers", "m_QueriesHitTriggers"},
    {"Physics2DSettings", "m_RaycastsStartInColliders", "m_QueriesStartInColliders"},
    {"Physics2DSettings", "m_MinPenetrationForPenalty", "m_DefaultContactOffset"},
    {"AreaEffector2D", "m_ForceDirection", "m_ForceAngle"},
    {"PlatformEffector2D", "m_OneWay", "m_UseOneWay"},
    {"PlatformEffector2D", "m_SideFriction", "m_UseSideFriction"},
    {"PlatformEffector2D", "m_SideBounce", "m_UseSideBounce"},
    {"PlatformEffector2D", "m_SideAngleVariance", "m_SideArc"},
    {"AnimationClip", "m_UseCompression", "m_Compressed"},
    {"AnimationClip", "m_MuscleClipInfo", "m_AnimationClipSettings"},
    {"AvatarMask", "elements", "m_Elements"},
    {"TransformMaskElement", "path", "m_Path"},
    {"TransformMaskElement", "weight", "m_Weight"},
    {"Animation", "m_PlayFixedFrameRate", "m_AnimatePhysics"},
    {"Animation", "m_AnimateIfVisible", "m_AnimateOnlyIfVisible"},
    {"StateConstant", "m_ID", "m_PathID"},
    {"AvatarConstant", "m_Skeleton", "m_AvatarSkeleton"},
    {"AvatarConstant", "m_SkeletonPose", "m_AvatarSkeletonPose"},
    {"ControllerConstant", "m_HumanLayerCount", "m_LayerCount"},
    {"ControllerConstant", "m_HumanLayerArray", "m_LayerArray"},
    {"CharacterInfo", "width", "advance"},
    {"TerrainCollider", "m_CreateTreeColliders", "m_EnableTreeColliders"},
};

void InitializeFieldRenameRegistry(void*)
{
    CreateFieldRenameRegistry();
}

void CleanupFieldRenameRegistry(void*)
{
    DestroyFieldRenameRegistry();
}

RegisterRuntimeInitializeAndCleanup s_RegistryRegistration(&InitializeFieldRenameRegistry, &CleanupFieldRenameRegistry);
} // namespace

bool FieldRenameRegistry::TextLess::operator()(const char* a, const char* b) const
{
    return CompareBytes(a, b) < 0;
}

bool FieldRenameRegistry::KeyLess::operator()(const std::pair<const char*, const char*>& a,
                                              const std::pair<const char*, const char*>& b) const
{
    int byType = CompareBytes(a.first, b.first);
    if (byType != 0)
        return byType < 0;
    return CompareBytes(a.second, b.second) < 0;
}

FieldRenameRegistry::~FieldRenameRegistry()
{
    if (!m_CopyStrings)
        return;
    for (auto& entry : m_Entries)
    {
        for (const char* name : entry.second)
            FreeWithLabel(const_cast<char*>(name), kLabelSerialization);
    }
}

void FieldRenameRegistry::Add(const char* typeName, const char* oldName, const char* currentName)
{
    NextGeneration();
    OldNameSet& names = m_Entries[Key(typeName, currentName)];
    if (!m_CopyStrings)
    {
        names.insert(oldName);
        return;
    }
    char* copy = CopyTextWithLabel(oldName, kLabelSerialization);
    if (!names.insert(copy).second)
        FreeWithLabel(copy, kLabelSerialization);
}

const FieldRenameRegistry::OldNameSet* FieldRenameRegistry::Find(const FieldRenameRegistry* registry,
                                                                 const char* typeName, const char* fieldName)
{
    if (registry == nullptr)
        return nullptr;
    auto found = registry->m_Entries.find(Key(typeName, fieldName));
    return found != registry->m_Entries.end() ? &found->second : nullptr;
}

FieldRenameRegistry* GetFieldRenameRegistry()
{
    return s_Registry;
}

void CreateFieldRenameRegistry()
{
    if (s_Registry != nullptr)
        return;
    s_Registry = VELTO_NEW(FieldRenameRegistry, kLabelSerialization)(false);
    NextGeneration();
    for (const FieldRename& rename : kStandardRenames)
        s_Registry->Add(rename.typeName, rename.oldName, rename.currentName);
}

void DestroyFieldRenameRegistry()
{
    VELTO_DELETE(s_Registry, kLabelSerialization);
    s_Registry = nullptr;
    NextGeneration();
}

uint32_t GetFieldRenameGeneration()
{
    return s_Generation.load(std::memory_order_relaxed);
}

bool IsSameLayoutUnderRenames(TypeTreeIterator expected, TypeTreeIterator stored, const FieldRenameRegistry* registry)
{
    return registry != nullptr && SameLayoutUnderRenames(expected, stored, registry);
}

void RegisterFieldRename(const char* typeName, const char* oldName, const char* currentName)
{
    if (s_Registry != nullptr)
        s_Registry->Add(typeName, oldName, currentName);
}

void RegisterFieldRenameForDerivedTypes(const char* typeName, const char* oldName, const char* currentName)
{
    const TypeRecord* type = FindTypeByName(typeName);
    if (type == nullptr)
        return;
    dynamic_array<const TypeRecord*> types(kLabelTempAlloc);
    FindAllDerivedTypes(*type, types, 1);
    for (const TypeRecord* derived : types)
        RegisterFieldRename(derived->name, oldName, currentName);
}
