#include "Runtime/Shaders/ShaderDataHash.h"

#include <xxhash.h>

uint32_t ShaderDataHash(const void* bytes, size_t size, uint32_t seed)
{
    return XXH32(bytes, size, seed);
}
