#include "Runtime/Shaders/Tags/ShaderTags.h"

#include "Runtime/Core/Containers/LabelledStlAllocator.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Text/StringUtility.h"
#include "Runtime/Core/Threads/ReadWriteSpinLock.h"

#include <atomic>
#include <cstring>
#include <map>

namespace
{
// In id order: "<invalid>" takes 0, the others the constants of the header.
constexpr const char* kStartUpTagNames[] = {
    "<invalid>",     "LIGHTMODE",      "SHADOWCASTER",         "SHADOWCOLLECTOR",
    "Vertex",        "VertexLM",       "VertexLMRGBM",         "true",
    "QUEUE",         "REQUIREOPTIONS", "FORCENOSHADOWCASTING", "IGNOREPROJECTOR",
    "SHADOWSUPPORT", "PASSFLAGS",      "RenderType",           "DisableBatching",
    "LodFading",     "RenderPipeline",
};
static_assert(sizeof(kStartUpTagNames) / sizeof(kStartUpTagNames[0]) == kShaderTagRenderPipeline + 1);

constexpr const char* kPassLightModeNames[kPassLightModeCount] = {
    "ALWAYS",       "VERTEX",       "VERTEXLM",        "VERTEXLMRGBM", "FORWARDBASE", "FORWARDADD",    "PREPASSBASE",
    "PREPASSFINAL", "SHADOWCASTER", "SHADOWCOLLECTOR", "DEFERRED",     "META",        "MOTIONVECTORS", "NEVEREXECUTED",
};

constexpr const char* kUnknownTagName = "<unknown tag>";

struct NameLessIgnoringCase
{
    bool operator()(const char* a, const char* b) const { return CompareCaseInsensitive(a, b) < 0; }
};
using TagMap = std::map<const char*, ShaderTagID, NameLessIgnoringCase,
                        LabelledStlAllocator<std::pair<const char* const, ShaderTagID>, kLabelShader>>;

TagMap* s_Tags = nullptr;
constinit ReadWriteSpinLock s_Lock;
std::atomic<int32_t> s_Count{0};
ShaderTagID s_PassLightModeTags[kPassLightModeCount] = {};

// The registration path without the empty-text shortcut.
ShaderTagID RegisterTag(const char* name)
{
    {
        ReadSpinLockScope read(s_Lock);
        TagMap::const_iterator found = s_Tags->find(name);
        if (found != s_Tags->end())
            return found->second;
    }
    char* copy = CopyTextWithLabel(name, kLabelShader, 16);

    s_Lock.WriteLock();
    // Registered meanwhile, perhaps spelled otherwise: that id stands.
    TagMap::const_iterator found = s_Tags->find(name);
    if (found != s_Tags->end())
    {
        ShaderTagID id = found->second;
        s_Lock.WriteUnlock();
        FreeWithLabel(copy, kLabelShader);
        return id;
    }
    ShaderTagID id = ShaderTagID(s_Tags->size());
    s_Tags->emplace(copy, id);
    s_Count.store(id + 1, std::memory_order_release);
    s_Lock.WriteUnlock();
    return id;
}
} // namespace

ShaderTagID GetPassLightModeTag(int32_t lightMode)
{
    return uint32_t(lightMode) < uint32_t(kPassLightModeCount) ? s_PassLightModeTags[lightMode] : kShaderTagInvalid;
}

ShaderTagID GetOrCreateShaderTagId(const char* name)
{
    if (name == nullptr || name[0] == '\0' || s_Tags == nullptr)
        return kShaderTagInvalid;
    return RegisterTag(name);
}

ShaderTagID GetOrCreateShaderTagId(const EngineString& name)
{
    return GetOrCreateShaderTagId(name.c_str());
}

EngineString GetShaderTagName(ShaderTagID id)
{
    if (id == kShaderTagInvalid)
        return EngineString(kLabelString);
    if (s_Tags != nullptr)
    {
        ReadSpinLockScope read(s_Lock);
        for (const auto& entry : *s_Tags)
            if (entry.second == id)
                return EngineString(entry.first, uint32_t(std::strlen(entry.first)), kLabelString);
    }
    return EngineString(kUnknownTagName, uint32_t(std::strlen(kUnknownTagName)), kLabelString);
}

int32_t GetShaderTagCount()
{
    return s_Count.load(std::memory_order_acquire);
}

void InitializeShaderTags()
{
    if (s_Tags != nullptr)
        return;
    s_Tags = VELTO_NEW(TagMap, kLabelShader)();
    s_Count.store(0, std::memory_order_release);
    for (const char* name : kStartUpTagNames)
        RegisterTag(name);
    for (int32_t lightMode = 0; lightMode < kPassLightModeCount; ++lightMode)
        s_PassLightModeTags[lightMode] = RegisterTag(kPassLightModeNames[lightMode]);
}

void CleanupShaderTags()
{
    if (s_Tags == nullptr)
        return;
    for (const auto& entry : *s_Tags)
        FreeWithLabel(const_cast<char*>(entry.first), kLabelShader);
    VELTO_DELETE(s_Tags, kLabelShader);
    s_Tags = nullptr;
    s_Count.store(0, std::memory_order_release);
    for (ShaderTagID& tag : s_PassLightModeTags)
        tag = kShaderTagInvalid;
}
