#include "BuiltinShaderParams.h"

#include <cstring>

void BuiltinShaderParamValues::Reset()
{
    dirty = 1;
    std::memset(vectors, 0, sizeof(vectors));
    for (int i = 8; i <= 15; ++i)
        vectors[i].x = 1.0f;
    std::memset(matrices, 0, sizeof(matrices));
    for (BuiltinTextureRecord& t : textures)
        t = BuiltinTextureRecord{{0, 0, 1, 0, -1}};
}
