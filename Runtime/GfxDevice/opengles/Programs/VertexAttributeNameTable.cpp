#include "Runtime/GfxDevice/opengles/Programs/VertexAttributeNameTable.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Registries/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Text/FormatString.h"

#include <cstring>

namespace
{
constexpr struct
{
    const char* name;
    int32_t channel;
} kNames[kVertexAttributeNameCount] = {
    {"_glesVertex", 0},         {"in_POSITION0", 0}, {"_glesInternalTessPos", 0}, {"in_INTERNALTESSPOS0", 0},
    {"_glesNormal", 1},         {"in_NORMAL0", 1},   {"_glesColor", 2},           {"in_COLOR0", 2},
    {"_glesMultiTexCoord0", 3}, {"in_TEXCOORD0", 3}, {"_glesMultiTexCoord1", 4},  {"in_TEXCOORD1", 4},
    {"_glesMultiTexCoord2", 5}, {"in_TEXCOORD2", 5}, {"_glesMultiTexCoord3", 6},  {"in_TEXCOORD3", 6},
    {"_glesTANGENT", 7},        {"in_TANGENT0", 7},
};

struct NameTable
{
    VertexAttributeName entries[kVertexAttributeNameCount];
};

NameTable* s_Table = nullptr;

void Initialize(void*)
{
    InitializeVertexAttributeNameTable();
}

void Cleanup(void*)
{
    CleanupVertexAttributeNameTable();
}

RegisterRuntimeInitializeAndCleanup s_Registration(&Initialize, &Cleanup, 0);
} // namespace

void InitializeVertexAttributeNameTable()
{
    if (s_Table)
        return;
    NameTable* table = VELTO_NEW(NameTable, kLabelGfxDevice)();
    for (uint32_t i = 0; i < kVertexAttributeNameCount; ++i)
    {
        table->entries[i].name = EngineString(kNames[i].name, uint32_t(std::strlen(kNames[i].name)), kLabelGfxDevice);
        table->entries[i].shaderChannel = kNames[i].channel;
    }
    s_Table = table;
}

void CleanupVertexAttributeNameTable()
{
    VELTO_DELETE(s_Table, kLabelGfxDevice);
    s_Table = nullptr;
}

const VertexAttributeName* GetVertexAttributeNameTable()
{
    return s_Table ? s_Table->entries : nullptr;
}

bool BindVertexAttributeNames(const char* vertexText, int32_t maxAttributes, BindAttributeLocationFunction bind,
                              void* userData, uint32_t& channelMask)
{
    const VertexAttributeName* table = GetVertexAttributeNameTable();
    uint32_t channels = 0;
    if (!table || !vertexText)
    {
        channelMask = channels;
        return true;
    }
    int32_t location = 0;
#ifndef NDEBUG
    uint32_t found = 0;
#endif
    // Every name begins with one of the two spellings' prefixes: a name can only occur from the first
    // occurrence of its prefix on, and not at all in a text without it.
    const char* const firstGles = std::strstr(vertexText, "_gles");
    const char* const firstIn = std::strstr(vertexText, "in_");
    for (uint32_t i = 0; i < kVertexAttributeNameCount; ++i)
    {
        const char* name = table[i].name.c_str();
        const char* from = name[0] == '_' ? firstGles : firstIn;
        if (!from || !std::strstr(from, name))
            continue;
        if (location >= maxAttributes)
        {
            const EngineString message =
                FormatString("Shader uses too many vertex attributes for this platform (max is %i)", maxAttributes);
            LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeError);
            return false;
        }
        if (bind)
            bind(userData, uint32_t(location), name);
#ifndef NDEBUG
        // Both spellings of one name pair take a location each, but a draw feeds only the first.
        if ((i & 1u) && (found & (1u << (i - 1))))
        {
            const EngineString message =
                FormatString("Vertex attribute '%s' and '%s' name one channel; only '%s' is fed",
                             table[i - 1].name.c_str(), name, table[i - 1].name.c_str());
            LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeWarning);
        }
        found |= 1u << i;
#endif
        channels |= 1u << table[i].shaderChannel;
        ++location;
    }
    channelMask = channels;
    return true;
}
