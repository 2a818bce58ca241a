#include "Runtime/Objects/Registration/CoreClassTable.h"

#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Registries/RuntimeInitializeAndCleanup.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/Messages/MessageDescriptor.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Registration/NonObjectTypes.h"
#include "Runtime/Objects/Registration/ObjectSystem.h"

#include <cstring>

TypeRecord NoReferenceScanAttribute::s_Type;

namespace
{
constexpr uint8_t A = 1; // abstract
constexpr uint8_t S = 1; // sealed
constexpr uint8_t R = 1; // carries the no-reference-scan attribute
constexpr uint8_t Q = 1; // ClassFlagQuery answers true

// clang-format off
constexpr CoreClassRow kRows[kCoreClassCount] = {
    // name, id, base, abstract, sealed, namespace, attribute, ClassFlagQuery
    {"AssetBundle", 142, "NamedObject", 0, 0, "", R, Q},
    {"AssetBundleManifest", 290, "NamedObject", 0, 0, "", 0, 0},
    {"Behaviour", 8, "Component", A, 0, "", 0, 0},
    {"BillboardAsset", 226, "NamedObject", 0, S, "", 0, 0},
    {"BillboardRenderer", 227, "Renderer", 0, S, "", 0, 0},
    {"BuildSettings", 141, "GlobalGameManager", 0, 0, "", 0, 0},
    {"Camera", 20, "Behaviour", 0, S, "", 0, 0},
    {"ComputeShader", 72, "NamedObject", 0, 0, "", 0, 0},
    {"Cubemap", 89, "Texture2D", 0, 0, "", R, Q},
    {"CustomRenderTexture", 86, "RenderTexture", 0, 0, "", R, Q},
    {"CubemapArray", 188, "Texture", 0, 0, "", R, Q},
    {"CGProgram", 109, "TextAsset", 0, 0, "", 0, 0},
    {"DelayedCallManager", 98, "GlobalGameManager", 0, 0, "", 0, 0},
    {"EditorExtension", 18, "Object", A, 0, "", 0, 0},
    {"Flare", 121, "NamedObject", 0, 0, "", 0, 0},
    {"FlareLayer", 124, "Behaviour", 0, 0, "", 0, 0},
    {"GameObject", 1, "EditorExtension", 0, 0, "", 0, 0},
    {"GameManager", 9, "Object", A, 0, "", 0, 0},
    {"GlobalGameManager", 6, "GameManager", A, 0, "", 0, 0},
    {"GraphicsSettings", 30, "GlobalGameManager", 0, 0, "", 0, 0},
    {"GUIElement", 133, "Behaviour", A, 0, "", 0, 0},
    {"GUILayer", 92, "Behaviour", 0, 0, "", 0, 0},
    {"GUITexture", 131, "GUIElement", 0, 0, "", 0, 0},
    {"Halo", 122, "Behaviour", 0, 0, "", 0, 0},
    {"HaloLayer", 125, "Behaviour", 0, 0, "", 0, 0},
    {"InputManager", 13, "GlobalGameManager", 0, 0, "", 0, 0},
    {"LensFlare", 123, "Behaviour", 0, 0, "", 0, 0},
    {"LevelGameManager", 3, "GameManager", A, 0, "", 0, 0},
    {"Light", 108, "Behaviour", 0, S, "", 0, 0},
    {"LightProbeGroup", 220, "Behaviour", 0, 0, "", 0, 0},
    {"LightProbeProxyVolume", 259, "Behaviour", 0, S, "", 0, 0},
    {"LightProbes", 258, "NamedObject", 0, 0, "", 0, 0},
    {"LightmapSettings", 157, "LevelGameManager", 0, 0, "", 0, 0},
    {"LineRenderer", 120, "Renderer", 0, 0, "", 0, 0},
    {"LODGroup", 205, "Component", 0, 0, "", 0, 0},
    {"Material", 21, "NamedObject", 0, 0, "", 0, 0},
    {"Mesh", 43, "NamedObject", 0, 0, "", R, 0},
    {"MeshFilter", 33, "Component", 0, 0, "", 0, 0},
    {"MeshRenderer", 23, "Renderer", 0, S, "", 0, 0},
    {"NamedObject", 130, "EditorExtension", A, 0, "", 0, 0},
    {"OcclusionArea", 192, "Component", 0, 0, "", 0, 0},
    {"OcclusionCullingData", 363, "NamedObject", 0, 0, "", 0, 0},
    {"OcclusionPortal", 41, "Component", 0, 0, "", 0, 0},
    {"PlayerSettings", 129, "GlobalGameManager", 0, 0, "", 0, 0},
    {"PreloadData", 150, "NamedObject", 0, 0, "", R, Q},
    {"ProceduralMaterial", 185, "Material", 0, 0, "", 0, 0},
    {"ProceduralTexture", 186, "Texture", 0, 0, "", 0, 0},
    {"Projector", 119, "Behaviour", 0, 0, "", 0, 0},
    {"ReflectionProbe", 215, "Behaviour", 0, S, "", 0, 0},
    {"Renderer", 25, "Component", A, 0, "", 0, 0},
    {"RenderSettings", 104, "LevelGameManager", 0, 0, "", 0, 0},
    {"RenderTexture", 84, "Texture", 0, 0, "", R, Q},
    {"ResourceManager", 147, "GlobalGameManager", 0, 0, "", R, Q},
    {"RuntimeInitializeOnLoadManager", 300, "GlobalGameManager", 0, 0, "", 0, 0},
    {"ScriptMapper", 94, "GlobalGameManager", 0, 0, "", 0, 0},
    {"Shader", 48, "NamedObject", 0, 0, "", 0, 0},
    {"ShaderVariantCollection", 200, "NamedObject", 0, 0, "", 0, 0},
    {"SkinnedMeshRenderer", 137, "Renderer", 0, 0, "", 0, 0},
    {"Skybox", 45, "Behaviour", 0, 0, "", 0, 0},
    {"SparseTexture", 171, "Texture", 0, 0, "", R, Q},
    {"SpeedTreeWindAsset", 228, "NamedObject", 0, 0, "", 0, 0},
    {"SortingGroup", 210, "Behaviour", 0, S, "", 0, 0},
    {"SpriteRenderer", 212, "Renderer", 0, S, "", 0, 0},
    {"Sprite", 213, "NamedObject", 0, 0, "", 0, 0},
    {"SubstanceArchive", 184, "NamedObject", 0, 0, "", 0, 0},
    {"TagManager", 78, "GlobalGameManager", 0, S, "", R, Q},
    {"TimeManager", 5, "GlobalGameManager", 0, 0, "", 0, 0},
    {"TextAsset", 49, "NamedObject", 0, 0, "", 0, 0},
    {"Texture", 27, "NamedObject", A, 0, "", R, Q},
    {"Texture2D", 28, "Texture", 0, 0, "", R, Q},
    {"Texture2DArray", 187, "Texture", 0, 0, "", R, Q},
    {"Texture3D", 117, "Texture", 0, 0, "", R, Q},
    {"TrailRenderer", 96, "Renderer", 0, 0, "", 0, 0},
    {"Transform", 4, "Component", 0, 0, "", 0, 0},
    {"QualitySettings", 47, "GlobalGameManager", 0, 0, "", 0, 0},
    {"WindZone", 182, "Behaviour", 0, 0, "", 0, 0},
    {"Component", 2, "EditorExtension", 0, 0, "Velto", 0, 0},
    {"RectTransform", 224, "Transform", 0, S, "UI", 0, 0},
    {"MonoBehaviour", 114, "Behaviour", 0, S, "", 0, 0},
    // Its chain passes through a script-manager base that is not a registered class.
    {"MonoManager", 116, "GlobalGameManager", 0, 0, "", 0, 0},
    {"MonoScript", 115, "TextAsset", 0, 0, "", R, Q},
    {"LowerResBlitTexture", 1480428607, "Texture", 0, 0, "", R, Q},
    {"SpriteAtlas", 687078895, "NamedObject", 0, 0, "", 0, 0},
    {"MasterServerInterface", 155, "GlobalGameManager", 0, 0, "", 0, 0},
    {"NetworkManager", 149, "GlobalGameManager", 0, 0, "", R, Q},
    {"NetworkView", 148, "Behaviour", 0, 0, "", 0, 0},
};
// clang-format on

struct RowSlot
{
    TypeRecord* installedType;
    CoreClassRegistrationFunction function;
};

constinit RowSlot s_Slots[kCoreClassCount] = {};
// The records of rows that no library fills.
constinit TypeRecord s_RowTypes[kCoreClassCount] = {};
// One attribute instance per class; only their addresses matter.
constinit uint8_t s_AttributeData[kCoreClassCount] = {};
constinit TypeAttribute s_Attributes[kCoreClassCount] = {};
void (*s_RegisterModuleClasses)() = nullptr;

int32_t FindRowIndex(const char* name)
{
    for (uint32_t i = 0; i < kCoreClassCount; ++i)
    {
        if (std::strcmp(kRows[i].name, name) == 0)
            return int32_t(i);
    }
    return -1;
}

TypeRecord* RowType(uint32_t index)
{
    return s_Slots[index].installedType != nullptr ? s_Slots[index].installedType : &s_RowTypes[index];
}

const TypeRecord* BaseType(const CoreClassRow& row)
{
    if (std::strcmp(row.baseName, "Object") == 0)
        return &Object::s_Type;
    return GetCoreClassType(row.baseName);
}

const TypeAttribute* RowAttribute(uint32_t index)
{
    if (kRows[index].hasNoReferenceScanAttribute == 0)
        return nullptr;
    s_Attributes[index] = TypeAttribute{&NoReferenceScanAttribute::s_Type, &s_AttributeData[index]};
    return &s_Attributes[index];
}

bool CarriesNoReferenceScanAttribute(const TypeRecord& type)
{
    for (int32_t i = 0; i < type.attributeCount; ++i)
    {
        if (type.attributes[i].type == &NoReferenceScanAttribute::s_Type && type.attributes[i].data != nullptr)
            return true;
    }
    return false;
}

// The field in which a class's registered record departs from its row, or null when none does.
const char* FindDifference(const CoreClassRow& row, const TypeRecord& type)
{
    if (std::strcmp(type.name, row.name) != 0)
        return "name";
    if (type.base != BaseType(row))
        return "base";
    if (type.isAbstract != row.isAbstract)
        return "abstract flag";
    if (type.isSealed != row.isSealed)
        return "sealed flag";
    if (type.nameSpace == nullptr || std::strcmp(type.nameSpace, row.nameSpace) != 0)
        return "namespace";
    if (CarriesNoReferenceScanAttribute(type) != (row.hasNoReferenceScanAttribute != 0))
        return "unused-asset attribute";
    return nullptr;
}

void RegisterRow(uint32_t index)
{
    const CoreClassRow& row = kRows[index];
    const RowSlot& slot = s_Slots[index];
    if (slot.function == nullptr)
    {
        ClassRegistry::RegisterType(MakeCoreClassRegistration(row));
        return;
    }

    slot.function();
    const TypeRecord* registered = FindTypeByPersistentId(row.persistentTypeID);
    if (registered != slot.installedType)
    {
        CoreLogReportFormat(kLogModeError, "", 0,
                            "The registration function of the core class %s did not register its record under the "
                            "persistent type id %d.",
                            row.name, int(row.persistentTypeID));
        return;
    }
    if (const char* difference = FindDifference(row, *registered))
        CoreLogReportFormat(kLogModeError, "", 0,
                            "The registration of the core class %s differs from its core class row in its %s.",
                            row.name, difference);
}
} // namespace

const CoreClassRow* GetCoreClassRows()
{
    return kRows;
}

const CoreClassRow* FindCoreClassRow(const char* name)
{
    int32_t index = FindRowIndex(name);
    return index < 0 ? nullptr : &kRows[index];
}

bool InstallCoreClassRegistration(const char* name, TypeRecord* type, CoreClassRegistrationFunction function)
{
    int32_t index = FindRowIndex(name);
    if (index < 0 || (function != nullptr && type == nullptr))
    {
        CoreLogReportFormat(kLogModeError, "", 0, "Cannot install a core class registration for %s.", name);
        return false;
    }
    s_Slots[index] = function != nullptr ? RowSlot{type, function} : RowSlot{nullptr, nullptr};
    return true;
}

TypeRecord* GetCoreClassType(const char* name)
{
    int32_t index = FindRowIndex(name);
    return index < 0 ? nullptr : RowType(uint32_t(index));
}

TypeRegistration MakeCoreClassRegistration(const CoreClassRow& row)
{
    uint32_t index = uint32_t(&row - kRows);
    TypeRegistration registration;
    registration.fields.base = BaseType(row);
    registration.fields.name = row.name;
    registration.fields.nameSpace = row.nameSpace;
    registration.fields.persistentTypeID = row.persistentTypeID;
    registration.fields.size = 0;
    registration.fields.isAbstract = row.isAbstract;
    registration.fields.isSealed = row.isSealed;
    registration.fields.attributes = RowAttribute(index);
    registration.fields.attributeCount = registration.fields.attributes != nullptr ? 1 : 0;
    registration.type = RowType(index);
    return registration;
}

void GetCoreClassesWithoutImplementation(dynamic_array<const char*>& names)
{
    for (uint32_t i = 0; i < kCoreClassCount; ++i)
    {
        if (s_Slots[i].function == nullptr)
            names.push_back(kRows[i].name);
    }
}

void SetModuleClassRegistration(void (*registerAll)())
{
    s_RegisterModuleClasses = registerAll;
}

void RegisterAllCoreClasses()
{
    RegisterNonObjectTypes();
    for (uint32_t i = 0; i < kCoreClassCount; ++i)
        RegisterRow(i);
    if (s_RegisterModuleClasses != nullptr)
        s_RegisterModuleClasses();
}

// The object model's three run-time pairs sit beside RegisterAllCoreClasses because start-up always
// links this file; a file that nothing references would be dropped from the static library.
namespace
{
void InitializeObjectSystemPair(void*)
{
    InitializeObjectSystem();
}
void CleanupObjectSystemPair(void*)
{
    CleanupObjectSystem();
}
void CreateEventManagerPair(void*)
{
    CreateEventManager();
}
void DestroyEventManagerPair(void*)
{
    DestroyEventManager();
}
void ReleaseMessageListPair(void*)
{
    ReleaseMessageList();
}

RegisterRuntimeInitializeAndCleanup s_ObjectSystemPair(InitializeObjectSystemPair, CleanupObjectSystemPair, 0);
RegisterRuntimeInitializeAndCleanup s_EventManagerPair(CreateEventManagerPair, DestroyEventManagerPair, 0);
RegisterRuntimeInitializeAndCleanup s_MessageListPair(nullptr, ReleaseMessageListPair, 0);
} // namespace
