#pragma once

// The vertex attribute names the OpenGL device binds when it links a GLSL program: two spellings per
// shader channel (the "_gles" and the "in_" form), and a second pair on the position channel for the
// internal tessellation position. Until the OpenGL device has a folder of its own the table lives here.

#include <cstdint>

struct GLVertexAttributeName
{
    const char* name;
    int32_t shaderChannel;
};

constexpr uint32_t kGLVertexAttributeNameCount = 18;
extern const GLVertexAttributeName kGLVertexAttributeNames[kGLVertexAttributeNameCount];

// Binds an attribute location to a name of the program being linked (glBindAttribLocation).
using GLBindAttributeLocation = void (*)(void* userData, uint32_t location, const char* name);

// Walks the table in order: every name found in the source gets the next location from 0 and adds its
// channel to channelMask. A name that would need location maxAttributes logs "Shader uses too many
// vertex attributes for this platform (max is %i)" and the binding fails (false).
bool BindGLVertexAttributes(const char* source, int32_t maxAttributes, GLBindAttributeLocation bind, void* userData,
                            uint32_t& channelMask);
