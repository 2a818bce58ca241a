// Writes a small unlit shader asset (one pass, a vertex and a fragment variant for the OpenGL core
// platform) into an asset file: ShaderAssetWriter <output> [--big-endian] [--type-trees].

#include "Runtime/Shaders/PropertyNames/FastPropertyName.h"
#include "Runtime/Shaders/ShaderModule.h"
#include "Tools/ShaderAssetWriter/ShaderAssetWriter.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
// The OpenGL core renderer's shader platform.
constexpr uint32_t kOpenGLCorePlatform = 15;

ShaderAssetSource MakeUnlitShader()
{
    ShaderAssetSource source;
    source.name = "Unlit/Color";
    SerializedShader& shader = source.parsedForm;
    shader.m_Name = "Unlit/Color";
    shader.m_PropInfo.AddColorProperty("_Color", "Main Color", SerializedPropertyAttributes(), 1, 1, 1, 1);
    SerializedSubShader& subShader = shader.m_SubShaders.emplace_back();
    subShader.m_Tags.tags[kShaderTagRenderType] = GetOrCreateShaderTagId("Opaque");
    SerializedPass& pass = subShader.m_Passes.emplace_back();
    pass.m_Name = "UNLIT";
    pass.m_ProgramMask = (1u << kProgramSlotVertex) | (1u << kProgramSlotFragment);
    for (int32_t slot : {kProgramSlotVertex, kProgramSlotFragment})
    {
        SerializedSubProgram& sub = pass.m_Programs[slot].m_SubPrograms.emplace_back();
        sub.m_BlobIndex = uint32_t(slot - 1);
        sub.m_GpuProgramType = 0;
        if (slot == kProgramSlotVertex)
        {
            sub.m_Channels.Bind(0, 0, false, nullptr);
            sub.AddMatrixParam("unity_MatrixVP", 0, 0, 0, 4);
        }
        else
        {
            sub.AddVectorParam("_Color", 0, 0, 0, 4);
        }
    }

    ShaderPlatformPrograms& platform = source.platforms.emplace_back();
    platform.platform = kOpenGLCorePlatform;
    CompiledProgramEntry vertex;
    vertex.code = "#version 150\nin vec4 in_POSITION0;\nuniform mat4 unity_MatrixVP;\n"
                  "void main() { gl_Position = unity_MatrixVP * in_POSITION0; }\n";
    vertex.channels.push_back({0, 0});
    vertex.constantBuffers.push_back({"$Globals", 64, {{"unity_MatrixVP", 0, 4, 4, true, 0, 0}}});
    CompiledProgramEntry fragment;
    fragment.code = "#version 150\nuniform vec4 _Color;\nout vec4 color;\nvoid main() { color = _Color; }\n";
    fragment.constantBuffers.push_back({"$Globals", 16, {{"_Color", 0, 1, 4, false, 0, 0}}});
    platform.entries.push_back(vertex);
    platform.entries.push_back(fragment);
    return source;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s <output> [--big-endian] [--type-trees]\n", argv[0]);
        return 2;
    }
    ShaderModuleInitialize();
    InitializePropertyNameRegistry();
    AssetFileWriter writer;
    for (int i = 2; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--big-endian") == 0)
            writer.bigEndian = true;
        else if (std::strcmp(argv[i], "--type-trees") == 0)
            writer.hasTypeTrees = true;
    }
    int result = 1;
    {
        TypeTree tree;
        BuildShaderAssetTypeTree(tree);
        ShaderAssetSource source = MakeUnlitShader();
        if (AddShaderAsset(writer, source, 1, &tree) && writer.WriteToFile(argv[1]))
            result = 0;
        else
            std::fprintf(stderr, "could not write %s\n", argv[1]);
    }
    CleanupPropertyNameRegistry();
    ShaderModuleCleanup();
    return result;
}
