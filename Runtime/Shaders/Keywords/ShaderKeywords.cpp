#include "Runtime/Shaders/Keywords/ShaderKeywords.h"

#include "Runtime/Core/Logging/LogMessageOnce.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Core/Text/StringUtility.h"
#include "Runtime/Core/Threads/ReadWriteSpinLock.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>

namespace
{
constexpr const char* kBuiltinKeywordNames[kBuiltinShaderKeywordCount] = {
    "SPOT",
    "DIRECTIONAL",
    "DIRECTIONAL_COOKIE",
    "POINT",
    "POINT_COOKIE",
    "SHADOWS_DEPTH",
    "SHADOWS_SCREEN",
    "SHADOWS_CUBE",
    "SHADOWS_SOFT",
    "SHADOWS_SPLIT_SPHERES",
    "SHADOWS_SINGLE_CASCADE",
    "LIGHTMAP_ON",
    "DIRLIGHTMAP_COMBINED",
    "DYNAMICLIGHTMAP_ON",
    "LIGHTMAP_SHADOW_MIXING",
    "SHADOWS_SHADOWMASK",
    "FOG_LINEAR",
    "FOG_EXP",
    "FOG_EXP2",
    "_EMISSION",
    "VERTEXLIGHT_ON",
    "SOFTPARTICLES_ON",
    "VELTO_HDR_ON",
    "LOD_FADE_PERCENTAGE",
    "LOD_FADE_CROSSFADE",
    "INSTANCING_ON",
    "PROCEDURAL_INSTANCING_ON",
    "VELTO_SINGLE_PASS_STEREO",
    "ETC1_EXTERNAL_ALPHA",
    "STEREO_INSTANCING_ON",
    "STEREO_MULTIVIEW_ON",
    "EDITOR_VISUALIZATION",
};

// Texts up to this many bytes (with the terminator) are cut into pieces on the stack.
constexpr uint32_t kStackScratchBytes = 2000;

struct NameLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};
using KeywordMap =
    std::map<const char*, int32_t, NameLess, LabelledStlAllocator<std::pair<const char* const, int32_t>, kLabelShader>>;

struct KeywordRegistry
{
    KeywordMap names;
    // The same names by index, so that index-to-name needs no walk over the map.
    const char* byIndex[kMaxShaderKeywords] = {};
};

KeywordRegistry* s_Registry = nullptr;
constinit ReadWriteSpinLock s_Lock;
// Stored under the writer side, so a reader without the lock sees a count every index below has a name.
std::atomic<int32_t> s_Count{0};

// The caller holds the reader side.
EngineString BuildRegistryFullMessage(const char* name)
{
    EngineString message = FormatString(
        "Maximum number (%i) of shader keywords exceeded, keyword %s will be ignored.\nYou will have to delete some "
        "shaders or make them use less keywords.\nKeywords used in project now:",
        kMaxShaderKeywords, name);
    for (const auto& entry : s_Registry->names)
    {
        message += ' ';
        message += entry.first;
    }
    return message;
}

void ReportRegistryFull(const EngineString& message)
{
    LogMessageOnce(message, kLogModeError, 0);
}

// The caller holds either side; -1 when the name is not registered.
int32_t FindLocked(const char* name)
{
    KeywordMap::const_iterator found = s_Registry->names.find(name);
    return found != s_Registry->names.end() ? found->second : kInvalidShaderKeyword;
}

bool NameLessThan(const EngineString& a, const EngineString& b)
{
    return a < b;
}

void JoinKeywordNames(const ShaderKeywordNames& sorted, EngineString& text)
{
    uint32_t total = 0;
    uint32_t nonEmpty = 0;
    for (const EngineString& name : sorted)
    {
        total += name.size();
        nonEmpty += name.empty() ? 0 : 1;
    }
    total += nonEmpty > 0 ? nonEmpty - 1 : 0;
    text.clear();
    text.reserve(total);
    for (const EngineString& name : sorted)
    {
        if (!text.empty())
            text += ' ';
        text += name;
    }
}
} // namespace

int32_t GetOrCreateShaderKeyword(const char* name)
{
    if (s_Registry == nullptr || name == nullptr)
        return kInvalidShaderKeyword;

    s_Lock.ReadLock();
    int32_t index = FindLocked(name);
    if (index != kInvalidShaderKeyword)
    {
        s_Lock.ReadUnlock();
        return index;
    }
    if (int32_t(s_Registry->names.size()) >= kMaxShaderKeywords)
    {
        // Built under the lock (the list of names), logged after it.
        EngineString message = BuildRegistryFullMessage(name);
        s_Lock.ReadUnlock();
        ReportRegistryFull(message);
        return kInvalidShaderKeyword;
    }
    s_Lock.ReadUnlock();

    char* copy = CopyTextWithLabel(name, kLabelShader, 16);
    s_Lock.WriteLock();
    index = FindLocked(name);
    if (index != kInvalidShaderKeyword)
    {
        s_Lock.WriteUnlock();
        FreeWithLabel(copy, kLabelShader);
        return index;
    }
    int32_t count = int32_t(s_Registry->names.size());
    if (count >= kMaxShaderKeywords)
    {
        // Others filled the registry meanwhile.
        s_Lock.WriteUnlock();
        FreeWithLabel(copy, kLabelShader);
        s_Lock.ReadLock();
        EngineString message = BuildRegistryFullMessage(name);
        s_Lock.ReadUnlock();
        ReportRegistryFull(message);
        return kInvalidShaderKeyword;
    }
    s_Registry->names.emplace(copy, count);
    s_Registry->byIndex[count] = copy;
    s_Count.store(count + 1, std::memory_order_release);
    s_Lock.WriteUnlock();
    return count;
}

int32_t GetShaderKeywordCount()
{
    return s_Count.load(std::memory_order_acquire);
}

const char* GetShaderKeywordName(int32_t index)
{
    if (s_Registry == nullptr || !IsValidShaderKeywordIndex(index))
        return "";
    ReadSpinLockScope read(s_Lock);
    const char* name = s_Registry->byIndex[index];
    return name != nullptr ? name : "";
}

void ShaderKeywordMaskFromString(const EngineString& text, ShaderKeywordMask& mask)
{
    mask.Clear();
    const char* characters = text.c_str();
    uint32_t length = text.size();
    char stackScratch[kStackScratchBytes];
    char* scratch = stackScratch;
    if (length + 1 >= kStackScratchBytes)
        scratch = static_cast<char*>(MallocWithLabel(length + 1, 16, kLabelTempAlloc));

    uint32_t start = 0;
    while (start <= length)
    {
        uint32_t end = start;
        while (end < length && characters[end] != ' ')
            ++end;
        if (end > start)
        {
            std::memcpy(scratch, characters + start, end - start);
            scratch[end - start] = '\0';
            mask.Enable(GetOrCreateShaderKeyword(scratch));
        }
        start = end + 1;
    }

    if (scratch != stackScratch)
        FreeWithLabel(scratch, kLabelTempAlloc);
}

void ShaderKeywordMaskToNames(const ShaderKeywordMask& mask, ShaderKeywordNames& names)
{
    names.clear();
    names.reserve(size_t(mask.CountEnabled()));
    if (s_Registry != nullptr)
    {
        ReadSpinLockScope read(s_Lock);
        for (int32_t index = 0; index < kMaxShaderKeywords; ++index)
        {
            if (!mask.IsEnabled(index))
                continue;
            const char* name = s_Registry->byIndex[index];
            names.emplace_back(name != nullptr ? name : "", uint32_t(name != nullptr ? std::strlen(name) : 0),
                               kLabelString);
        }
    }
    else
    {
        for (int32_t index = 0; index < mask.CountEnabled(); ++index)
            names.emplace_back(kLabelString);
    }
    std::sort(names.begin(), names.end(), NameLessThan);
}

void ShaderKeywordMaskToString(const ShaderKeywordMask& mask, EngineString& text)
{
    ShaderKeywordNames names;
    ShaderKeywordMaskToNames(mask, names);
    JoinKeywordNames(names, text);
}

void ShaderKeywordNamesToString(const ShaderKeywordNames& names, EngineString& text)
{
    ShaderKeywordNames sorted(names);
    std::sort(sorted.begin(), sorted.end(), NameLessThan);
    JoinKeywordNames(sorted, text);
}

void InitializeShaderKeywords()
{
    if (s_Registry != nullptr)
        return;
    s_Registry = VELTO_NEW(KeywordRegistry, kLabelShader)();
    s_Count.store(0, std::memory_order_release);
    for (const char* name : kBuiltinKeywordNames)
        GetOrCreateShaderKeyword(name);
}

void CleanupShaderKeywords()
{
    if (s_Registry == nullptr)
        return;
    for (const auto& entry : s_Registry->names)
        FreeWithLabel(const_cast<char*>(entry.first), kLabelShader);
    VELTO_DELETE(s_Registry, kLabelShader);
    s_Registry = nullptr;
    s_Count.store(0, std::memory_order_release);
}
