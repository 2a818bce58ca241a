#include "Runtime/Loading/BuiltinResources.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/InstanceIdMap.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/ObjectStore/ObjectStore.h"

#include <algorithm>
#include <cstring>

namespace
{
BuiltinResources* s_BuiltinResources = nullptr;

// clang-format off
const BuiltinResourceRow kRows[] = {
    {17, "Internal-ErrorShader.shader", "Shader"},
    {68, "Internal-Clear.shader", "Shader"},
    {69, "Internal-Colored.shader", "Shader"},
    {10001, "Soft.psd", "Texture2D"},
    {10100, "Arial.ttf", "Material"},
    {10101, "Font.shader", "Shader"},
    {10102, "Arial.ttf", "Font"},
    {10103, "Arial.ttf", "Texture2D"},
    {10200, "Sphere.fbx", "Mesh"},
    {10202, "Cube.fbx", "Mesh"},
    {10203, "Cylinder.fbx", "Mesh"},
    {10204, "Plane.fbx", "Mesh"},
    {10205, "Capsule.fbx", "Mesh"},
    {10206, "New-Cylinder.fbx", "Mesh"},
    {10207, "New-Sphere.fbx", "Mesh"},
    {10208, "New-Capsule.fbx", "Mesh"},
    {10209, "New-Plane.fbx", "Mesh"},
    {10210, "Quad.fbx", "Mesh"},
    {10211, "icosphere.fbx", "Mesh"},
    {10212, "icosahedron.fbx", "Mesh"},
    {10213, "pyramid.fbx", "Mesh"},
    {10401, "EscToExit_back.png", "Texture2D"},
    {10402, "EscToExit_text.png", "Texture2D"},
    {10403, "VeltoSplash-cube.png", "Texture2D"},
    {10404, "VeltoSplash-cube.png", "Sprite"},
    {10411, "WarningSign.psd", "Texture2D"},
    {11000, "GameSkin/GameSkin.guiskin", "MonoBehaviour"},
    {11001, "GameSkin/box.png", "Texture2D"},
    {11002, "GameSkin/button active.png", "Texture2D"},
    {11003, "GameSkin/button hover.png", "Texture2D"},
    {11004, "GameSkin/button on hover.png", "Texture2D"},
    {11005, "GameSkin/button on.png", "Texture2D"},
    {11006, "GameSkin/button.png", "Texture2D"},
    {11007, "GameSkin/horizontal scrollbar thumb.png", "Texture2D"},
    {11008, "GameSkin/horizontal scrollbar.png", "Texture2D"},
    {11009, "GameSkin/horizontalslider.png", "Texture2D"},
    {11010, "GameSkin/slider thumb active.png", "Texture2D"},
    {11011, "GameSkin/slider thumb.png", "Texture2D"},
    {11012, "GameSkin/slidert humb hover.png", "Texture2D"},
    {11013, "GameSkin/toggle active.png", "Texture2D"},
    {11014, "GameSkin/toggle hover.png", "Texture2D"},
    {11015, "GameSkin/toggle on hover.png", "Texture2D"},
    {11016, "GameSkin/toggle on.png", "Texture2D"},
    {11017, "GameSkin/toggle on active.png", "Texture2D"},
    {11018, "GameSkin/toggle.png", "Texture2D"},
    {11019, "GameSkin/vertical scrollbar thumb.png", "Texture2D"},
    {11020, "GameSkin/vertical scrollbar.png", "Texture2D"},
    {11021, "GameSkin/verticalslider.png", "Texture2D"},
    {11022, "GameSkin/window on.png", "Texture2D"},
    {11023, "GameSkin/window.png", "Texture2D"},
    {11024, "GameSkin/textfield.png", "Texture2D"},
    {11025, "GameSkin/textfield on.png", "Texture2D"},
    {11026, "GameSkin/textfield hover.png", "Texture2D"},
    {11997, "StyleSheet", "MonoScript"},
    {11998, "DeveloperConsole", "MonoScript"},
    {12001, "GUISkin", "MonoScript"},
    {15000, "VR/VeltoSplash-HolographicTrackingLoss.png", "Texture2D"},
};
// clang-format on

// Name (C string order), then persistent type id; an entry without a class comes first among equal names.
bool EntryBefore(const char* nameA, const TypeRecord* typeA, const char* nameB, const TypeRecord* typeB)
{
    const int order = std::strcmp(nameA, nameB);
    if (order != 0)
        return order < 0;
    if (typeB == nullptr)
        return false;
    return typeA == nullptr || typeA->persistentTypeID < typeB->persistentTypeID;
}

void ReportMissing(const char* name)
{
    EngineString message("The resource ");
    message += name;
    message += " could not be loaded from the resource file!";
    LogMessage(message.c_str(), 0, "", 0, kLogModeError);
}
} // namespace

const BuiltinResourceRow* GetBuiltinResourceRows(uint32_t& count)
{
    count = sizeof(kRows) / sizeof(kRows[0]);
    return kRows;
}

BuiltinResources::BuiltinResources() : m_Resources(kLabelResource), m_ResourceFile(kLabelString) {}

BuiltinResources::~BuiltinResources() = default;

void BuiltinResources::InitializeResources()
{
    m_ResourceFile = EngineString("Library/velto default resources");
    m_TableBuilt = true;
    uint32_t count = 0;
    const BuiltinResourceRow* rows = GetBuiltinResourceRows(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        // A class this build does not have (the font before the text module exists) has no entry.
        if (const TypeRecord* type = FindTypeByName(rows[i].className))
            RegisterResource(rows[i].localIdentifier, rows[i].name, *type);
    }
    std::sort(m_Resources.begin(), m_Resources.end(),
              [](const BuiltinResourceEntry& a, const BuiltinResourceEntry& b)
              { return EntryBefore(a.name, a.type, b.name, b.type); });
}

InstanceID BuiltinResources::RegisterResource(int64_t localIdentifier, const char* name, const TypeRecord& type)
{
    ObjectStore* store = GetObjectStoreInstance();
    const InstanceID id =
        store != nullptr ? store->GetInstanceIDFromPathAndLocalID(m_ResourceFile, localIdentifier) : 0;
    m_Resources.push_back(BuiltinResourceEntry{name, &type, localIdentifier, id});
    return id;
}

InstanceID BuiltinResources::FindInstanceID(const TypeRecord& type, const char* name) const
{
    const BuiltinResourceEntry* end = m_Resources.data() + m_Resources.size();
    const BuiltinResourceEntry* found = std::lower_bound(m_Resources.data(), end, 0,
                                                         [&](const BuiltinResourceEntry& entry, int)
                                                         { return EntryBefore(entry.name, entry.type, name, &type); });
    if (found == end || std::strcmp(found->name, name) != 0)
        return 0;
    if (found->type == nullptr || found->type->persistentTypeID != type.persistentTypeID)
        return 0;
    return found->instanceID;
}

Object* BuiltinResources::GetResource(const TypeRecord& type, const EngineString& name)
{
    // Before the table exists only the render settings' texture is asked for on purpose.
    if (!m_TableBuilt && std::strcmp(name.c_str(), "Soft.psd") != 0)
        return nullptr;
    const InstanceID id = FindInstanceID(type, name.c_str());
    if (id != 0)
    {
        Object* object = InstanceIdToObjectWithLoad(id);
        if (object != nullptr && object->GetType()->IsDerivedFrom(type))
            return object;
    }
    ReportMissing(name.c_str());
    return nullptr;
}

void BuiltinResources::LoadAllResources(dynamic_array<Object*>& objects)
{
    for (uint32_t i = 0; i < m_Resources.size(); ++i)
    {
        const BuiltinResourceEntry entry = m_Resources[i];
        objects.push_back(GetResource(*entry.type, EngineString(entry.name)));
    }
}

void BuiltinResources::DestroyAllResources()
{
    for (const BuiltinResourceEntry& entry : m_Resources)
    {
        if (Object* object = GetInstanceIdMap().Find(entry.instanceID))
            DeleteObjectNow(object);
    }
    m_Resources.clear();
}

void CreateBuiltinResources()
{
    if (s_BuiltinResources == nullptr)
        s_BuiltinResources = VELTO_NEW_ALIGNED(BuiltinResources, kLabelResource, 16)();
}

void DestroyBuiltinResources()
{
    if (s_BuiltinResources == nullptr)
        return;
    VELTO_DELETE(s_BuiltinResources, kLabelResource);
    s_BuiltinResources = nullptr;
}

BuiltinResources* GetBuiltinResources()
{
    return s_BuiltinResources;
}

void InitializeBuiltinResources()
{
    if (s_BuiltinResources != nullptr)
        s_BuiltinResources->InitializeResources();
}
