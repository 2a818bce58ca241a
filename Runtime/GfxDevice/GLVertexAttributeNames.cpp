#include "Runtime/GfxDevice/GLVertexAttributeNames.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Text/FormatString.h"

#include <cstring>

const GLVertexAttributeName kGLVertexAttributeNames[kGLVertexAttributeNameCount] = {
    {"_glesVertex", 0},         {"in_POSITION0", 0}, {"_glesInternalTessPos", 0}, {"in_INTERNALTESSPOS0", 0},
    {"_glesNormal", 1},         {"in_NORMAL0", 1},   {"_glesColor", 2},           {"in_COLOR0", 2},
    {"_glesMultiTexCoord0", 3}, {"in_TEXCOORD0", 3}, {"_glesMultiTexCoord1", 4},  {"in_TEXCOORD1", 4},
    {"_glesMultiTexCoord2", 5}, {"in_TEXCOORD2", 5}, {"_glesMultiTexCoord3", 6},  {"in_TEXCOORD3", 6},
    {"_glesTANGENT", 7},        {"in_TANGENT0", 7},
};

bool BindGLVertexAttributes(const char* source, int32_t maxAttributes, GLBindAttributeLocation bind, void* userData,
                            uint32_t& channelMask)
{
    channelMask = 0;
    if (source == nullptr)
        return true;
    int32_t location = 0;
    for (const GLVertexAttributeName& attribute : kGLVertexAttributeNames)
    {
        if (std::strstr(source, attribute.name) == nullptr)
            continue;
        if (location >= maxAttributes)
        {
            LogMessage(
                FormatString("Shader uses too many vertex attributes for this platform (max is %i)", maxAttributes)
                    .c_str(),
                0, "", 0, kLogModeError);
            return false;
        }
        if (bind != nullptr)
            bind(userData, uint32_t(location), attribute.name);
        channelMask |= 1u << attribute.shaderChannel;
        ++location;
    }
    return true;
}
