#include "Runtime/Rendering/SkyboxGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(SkyboxGeometry, SixInwardFacingFacesInOrderWithWhiteCornersAndUVs)
{
    const SkyboxVertex* vertices = GetSkyboxVertices();
    // Face order +Z, -Z, +X, -X, +Y, -Y: the axis every vertex of the face lies on and its sign.
    struct Face
    {
        int axis;
        float side;
    };
    const Face faces[kSkyboxFaceCount] = {{2, 1}, {2, -1}, {0, 1}, {0, -1}, {1, 1}, {1, -1}};
    // Corner uvs of the two triangles (c0, c1, c2) and (c0, c2, c3).
    const float uvs[6][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 1}, {1, 0}, {0, 0}};
    for (uint32_t f = 0; f < kSkyboxFaceCount; ++f)
    {
        const SkyboxVertex* face = vertices + f * 6;
        for (uint32_t i = 0; i < 6; ++i)
        {
            const float position[3] = {face[i].x, face[i].y, face[i].z};
            EXPECT_EQ(position[faces[f].axis], faces[f].side) << "face " << f << " vertex " << i;
            for (float coordinate : position)
                EXPECT_EQ(std::fabs(coordinate), 1.0f);
            EXPECT_EQ(face[i].color, 0xFFFFFFFFu);
            EXPECT_EQ(face[i].u, uvs[i][0]) << "face " << f << " vertex " << i;
            EXPECT_EQ(face[i].v, uvs[i][1]) << "face " << f << " vertex " << i;
        }
        // Both triangles share c0 and c2, and their normals point at the cube's centre.
        EXPECT_EQ(face[0].x, face[3].x);
        EXPECT_EQ(face[2].y, face[4].y);
        for (uint32_t t = 0; t < 2; ++t)
        {
            const SkyboxVertex& a = face[t * 3];
            const SkyboxVertex& b = face[t * 3 + 1];
            const SkyboxVertex& c = face[t * 3 + 2];
            const float e1[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
            const float e2[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
            const float normal[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                     e1[0] * e2[1] - e1[1] * e2[0]};
            EXPECT_LT(normal[faces[f].axis] * faces[f].side, 0.0f) << "face " << f << " triangle " << t;
        }
    }
}
