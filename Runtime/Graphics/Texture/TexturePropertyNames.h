#pragma once

// The fixed shader property names of the texture code.

#include "Runtime/Shaders/PropertyNames/PropertyNameGroup.h"

// Textures and render textures
namespace TexturesNames
{
enum : uint32_t
{
    kMainTex,
    kCount
};
} // namespace TexturesNames
extern PropertyNameGroup<TexturesNames::kCount> g_TexturesPropertyNames;
