#pragma once

// The one hash of shader data (keyword masks of the selection caches, render-state values, variant
// parameter values, the two hashes of a property table): the 32-bit xxHash of the bytes.

#include <cstddef>
#include <cstdint>

constexpr uint32_t kShaderDataHashSeed = 0x8F37154Bu;

uint32_t ShaderDataHash(const void* bytes, size_t size, uint32_t seed = kShaderDataHashSeed);
