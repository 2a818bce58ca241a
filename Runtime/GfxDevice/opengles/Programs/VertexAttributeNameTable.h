#pragma once

// The vertex attribute names a linked GLSL program's inputs are bound by: two spellings per shader
// channel (the "_gles" and the "in_" form), and a second pair on the position channel for the internal
// tessellation position. Their order is the order of attribute locations, which the vertex input set-up
// reproduces from a channel mask. Built by the runtime's start-up pass and freed by its clean-up;
// read-only in between.

#include "Runtime/Core/Text/EngineString.h"

#include <cstdint>

struct VertexAttributeName
{
    EngineString name;
    int32_t shaderChannel;
};

constexpr uint32_t kVertexAttributeNameCount = 18;

void InitializeVertexAttributeNameTable();
void CleanupVertexAttributeNameTable();
// Null outside the start-up and clean-up passes.
const VertexAttributeName* GetVertexAttributeNameTable();

using BindAttributeLocationFunction = void (*)(void* userData, uint32_t location, const char* name);

// Every table name found anywhere in the text (a plain substring, comments included) gets the next
// location from 0 and adds its channel to the mask. A name that would need location maxAttributes logs
// "Shader uses too many vertex attributes for this platform (max is %i)" and answers false, leaving the
// caller's mask as it was.
bool BindVertexAttributeNames(const char* vertexText, int32_t maxAttributes, BindAttributeLocationFunction bind,
                              void* userData, uint32_t& channelMask);
