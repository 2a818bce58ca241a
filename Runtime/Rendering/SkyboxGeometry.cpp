#include "Runtime/Rendering/SkyboxGeometry.h"

#include <array>

namespace
{
struct Corner
{
    float x, y, z;
};

// Per face its corners c0..c3; c0 has uv (0, 1), c1 (1, 1), c2 (1, 0), c3 (0, 0).
constexpr Corner kFaceCorners[kSkyboxFaceCount][4] = {
    {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}},     // +Z
    {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}}, // -Z
    {{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}},     // +X
    {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}}, // -X
    {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}},     // +Y
    {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}}, // -Y
};
constexpr float kCornerUV[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
// Two triangles per face: (c0, c1, c2) and (c0, c2, c3).
constexpr int kTriangleCorners[6] = {0, 1, 2, 0, 2, 3};

constexpr std::array<SkyboxVertex, kSkyboxVertexCount> BuildSkybox()
{
    std::array<SkyboxVertex, kSkyboxVertexCount> vertices{};
    for (uint32_t face = 0; face < kSkyboxFaceCount; ++face)
    {
        for (uint32_t i = 0; i < 6; ++i)
        {
            const int corner = kTriangleCorners[i];
            const Corner& c = kFaceCorners[face][corner];
            vertices[face * 6 + i] =
                SkyboxVertex{c.x, c.y, c.z, 0xFFFFFFFFu, kCornerUV[corner][0], kCornerUV[corner][1]};
        }
    }
    return vertices;
}

constexpr std::array<SkyboxVertex, kSkyboxVertexCount> kSkyboxVertices = BuildSkybox();
} // namespace

const SkyboxVertex* GetSkyboxVertices()
{
    return kSkyboxVertices.data();
}
