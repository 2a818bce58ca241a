#pragma once

// The cube the cameras draw the skybox with: 36 vertices (two triangles per face, faces +Z, -Z, +X, -X,
// +Y, -Y), each with position, opaque white colour and uv, in the layout of the position, colour and
// texture coordinate vertex format. Triangles face the inside, where the camera is.

#include <cstdint>

struct SkyboxVertex
{
    float x, y, z;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(SkyboxVertex) == 24, "position, colour and one uv, packed");

constexpr uint32_t kSkyboxFaceCount = 6;
constexpr uint32_t kSkyboxVertexCount = 36;

// The vertices, face after face.
const SkyboxVertex* GetSkyboxVertices();
