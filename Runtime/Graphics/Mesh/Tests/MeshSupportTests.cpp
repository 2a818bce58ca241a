#include "Runtime/Graphics/Mesh/Tests/MeshTestSupport.h"

using namespace meshtest;

namespace
{
std::vector<uint16_t> Indices(std::initializer_list<uint16_t> values)
{
    return std::vector<uint16_t>(values);
}

void SetColors(Mesh& mesh, std::initializer_list<uint32_t> rgba)
{
    StridedPointer colors = mesh.GetColor32Begin();
    ASSERT_NE(colors.pointer, nullptr);
    for (uint32_t value : rgba)
    {
        std::memcpy(colors.pointer, &value, 4);
        colors.pointer += colors.stride;
    }
}

std::vector<uint32_t> RawColors(const Mesh& mesh)
{
    std::vector<uint32_t> out;
    for (StridedPointer p = mesh.GetColor32Begin(); p.pointer != mesh.GetColor32End().pointer; p.pointer += p.stride)
    {
        uint32_t value;
        std::memcpy(&value, p.pointer, 4);
        out.push_back(value);
    }
    return out;
}
} // namespace

TEST_F(MeshTest, ColourSwapsRestoreTheBytesAndReadersSeePlainOrder)
{
    Mesh* mesh = MakeMesh();
    SetPositions(*mesh, {{0, 0, 0}, {1, 1, 1}}, 1u << kShaderChannelColor);
    // Bytes r, g, b, a = 0x11, 0x22, 0x33, 0x44 and 0x55, 0x66, 0x77, 0x88.
    SetColors(*mesh, {0x44332211u, 0x88776655u});
    const std::vector<uint32_t> plain = RawColors(*mesh);

    GetGraphicsCaps().swapsColorBytes = true;
    mesh->MatchDeviceColorOrder(true);
    EXPECT_EQ(mesh->GetFlags() & kMeshColorsSwizzled, kMeshColorsSwizzled);
    EXPECT_EQ(RawColors(*mesh), (std::vector<uint32_t>{0x44112233u, 0x88556677u}));
    uint8_t colors32[8];
    mesh->GetColors32(colors32);
    EXPECT_EQ(colors32[0], 0x11);
    EXPECT_EQ(colors32[2], 0x33);
    float colors[8];
    mesh->GetColors(colors);
    EXPECT_FLOAT_EQ(colors[0], 0x11 / 255.0f);
    EXPECT_FLOAT_EQ(colors[2], 0x33 / 255.0f);

    const std::vector<uint32_t> swizzled = RawColors(*mesh);
    mesh->MatchDeviceColorOrder(true);
    EXPECT_EQ(RawColors(*mesh), swizzled) << "already in the device's order";

    mesh->RestoreColorsToRGBA(true);
    EXPECT_EQ(RawColors(*mesh), plain);
    EXPECT_EQ(mesh->GetFlags() & kMeshColorsSwizzled, 0);
    mesh->RestoreColorsToRGBA(true);
    EXPECT_EQ(RawColors(*mesh), plain) << "nothing to restore without the flag";
    mesh->SwapColorsToRGBA(true);
    mesh->SwapColorsToRGBA(true);
    EXPECT_EQ(RawColors(*mesh), plain) << "two swaps restore the bytes";
}

TEST_F(MeshTest, ColourOrderOfANonColorFormatOnlyClearsTheFlag)
{
    Mesh* mesh = MakeMesh();
    ChannelFormatList formats = DefaultChannelFormats();
    formats.channels[kShaderChannelColor] = {kChannelFormatFloat, 4};
    mesh->SetVertexFormat(1, 1u | (1u << kShaderChannelColor), 0, formats);
    EXPECT_EQ(mesh->GetColor32Begin().pointer, nullptr);
    EXPECT_EQ(mesh->GetColor32Begin().stride, 0u);
    GetGraphicsCaps().swapsColorBytes = true;
    mesh->MatchDeviceColorOrder(true);
    EXPECT_EQ(mesh->GetFlags() & kMeshColorsSwizzled, 0);
}

TEST_F(MeshTest, TriangleListsOfStripsAndQuads)
{
    struct Case
    {
        int32_t topology;
        std::vector<uint16_t> source;
        std::vector<uint16_t> appended;
    };
    const Case cases[] = {
        {kPrimitiveTriangleStrip, Indices({0, 1, 2, 3}), Indices({0, 1, 2, 2, 1, 3})},
        {kPrimitiveTriangleStrip, Indices({0, 1, 1, 2}), Indices({})},
        {kPrimitiveQuads, Indices({0, 1, 2, 3, 4, 5, 6, 7}), Indices({0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7})},
        {kPrimitiveTriangles, Indices({0, 1, 2}), Indices({})},
    };
    for (const Case& c : cases)
    {
        dynamic_array<uint16_t> list(kLabelTempAlloc);
        list.push_back(9); // an earlier sub-mesh's index
        for (uint16_t i : c.source)
            list.push_back(i);
        dynamic_array<SubMesh> subMeshes(kLabelTempAlloc);
        SubMesh subMesh;
        subMesh.topology = c.topology;
        subMesh.firstByte = 2;
        subMesh.indexCount = uint32_t(c.source.size());
        subMeshes.push_back(subMesh);
        Mesh::BuildTriangleIndices(list, subMeshes);
        const std::vector<uint16_t> appended(list.begin() + 1 + c.source.size(), list.end());
        EXPECT_EQ(appended, c.appended) << "topology " << c.topology << " of " << c.source.size();
        if (c.topology != kPrimitiveTriangles)
        {
            EXPECT_EQ(subMeshes[0].convertedFirstByte, 2 * (1 + c.source.size()));
            EXPECT_EQ(subMeshes[0].convertedIndexCount, c.appended.size());
        }
    }
}

TEST_F(MeshTest, ChannelVector3AnswersForFloatOtherFormatsAndNoVertexMemory)
{
    Mesh* mesh = MakeMesh();
    ChannelFormatList formats = DefaultChannelFormats();
    formats.channels[kShaderChannelNormal] = {kChannelFormatFloat16, 4};
    mesh->SetVertexFormat(2, 3u, 0, formats);
    const StridedPointer positions = mesh->GetChannelVector3(kShaderChannelVertex);
    EXPECT_EQ(positions.pointer, mesh->GetVertexData().GetChannelData(kShaderChannelVertex));
    EXPECT_EQ(positions.stride, 12u + 8u);
    const StridedPointer normals = mesh->GetChannelVector3(kShaderChannelNormal);
    EXPECT_EQ(normals.pointer, nullptr);
    EXPECT_EQ(normals.stride, 0u);

    mesh->GetWritableMeshData().vertexData.Deallocate();
    const StridedPointer none = mesh->GetChannelVector3(kShaderChannelVertex);
    EXPECT_EQ(none.pointer, nullptr);
    EXPECT_EQ(none.stride, 1u);
}

TEST_F(MeshTest, ChannelExtractionConvertsToTheRequestedFormat)
{
    Mesh* mesh = MakeMesh();
    ChannelFormatList formats = DefaultChannelFormats();
    formats.channels[kShaderChannelTexCoord0] = {kChannelFormatFloat16, 2};
    mesh->SetVertexFormat(2, 1u | (1u << kShaderChannelTexCoord0), 0, formats);
    VertexData& data = mesh->GetWritableMeshData().vertexData;
    // Half 1.0 and 0.5.
    const uint16_t uv[2] = {0x3C00, 0x3800};
    std::memcpy(data.GetChannelData(kShaderChannelTexCoord0) + data.GetChannelStride(kShaderChannelTexCoord0), uv, 4);
    float out[6] = {7, 7, 7, 7, 7, 7};
    mesh->GetUVs(0, 3, out);
    EXPECT_EQ(out[3], 1.0f);
    EXPECT_EQ(out[4], 0.5f);
    EXPECT_EQ(out[5], 0.0f);

    // Reset: white colours, zero elsewhere, for the range only.
    Mesh* reset = MakeMesh();
    SetPositions(*reset, {{1, 1, 1}, {2, 2, 2}}, 1u << kShaderChannelColor);
    reset->ResetChannelValues(1, 1, 1u | (1u << kShaderChannelColor));
    Vector3f positions[2];
    reset->GetVertices(positions);
    EXPECT_EQ(positions[0], Vector3f(1, 1, 1));
    EXPECT_EQ(positions[1], Vector3f(0, 0, 0));
    uint8_t colors[8];
    reset->GetColors32(colors);
    EXPECT_EQ(colors[4], 255);
    EXPECT_EQ(colors[7], 255);
}
