#include "Runtime/Shaders/Serialized/Fuzz/ShaderFuzzInput.h"

#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Serialization/Streams/MemoryBlockSource.h"
#include "Runtime/Serialization/Transfer/ConvertingReader.h"
#include "Runtime/Serialization/Transfer/DirectReader.h"
#include "Runtime/Serialization/Transfer/TypeTreeBuilder.h"
#include "Runtime/Shaders/Serialized/ProgramBlob.h"
#include "Runtime/Shaders/Serialized/ShaderAssetTransfer.h"

namespace
{
// The Shader object's data: its name, then the shader's fields.
struct FuzzShader
{
    EngineString name;
    SerializedShader parsedForm;
    dynamic_array<StoredShaderReference> dependencies{kLabelTempAlloc};
    bool isBaked = false;
    uint64_t blockBytes = 0;

    static const char* GetSerializedTypeName() { return "Shader"; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(name, "m_Name");
        TransferShaderAssetFields(transfer, parsedForm, dependencies, isBaked, nullptr,
                                  [this](const ShaderProgramBlocks& blocks)
                                  { blockBytes = blocks.compressedBlob.size() + 4ull * blocks.platforms.size(); });
    }
};

template <class Reader>
bool ReadDirect(dynamic_array<uint8_t>& buffer)
{
    MemoryBlockSource source(&buffer);
    Reader reader;
    reader.Init(&source, 0, buffer.size());
    FuzzShader shader;
    shader.Serialize(reader);
    reader.End();
    return !reader.HasError();
}

bool ReadConverting(dynamic_array<uint8_t>& buffer)
{
    static TypeTree s_Tree;
    if (s_Tree.Nodes().size() <= 1)
    {
        FuzzShader described;
        TypeTreeBuilder builder(s_Tree, 0, nullptr, 0);
        builder.BeginField("Base", "Shader", nullptr, kTypeTreeMetaNone);
        described.Serialize(builder);
        builder.EndField();
    }
    MemoryBlockSource source(&buffer);
    ConvertingReader reader;
    reader.Init(s_Tree.Root(), 0, buffer.size(), 0, kLabelTempAlloc);
    reader.GetCache().Init(&source, 0, buffer.size());
    FuzzShader shader;
    reader.Transfer(shader, "Base");
    reader.GetCache().End();
    return !reader.HasError();
}
} // namespace

bool FuzzShaderAssetInput(const uint8_t* data, size_t size)
{
    dynamic_array<uint8_t> buffer(kLabelTempAlloc);
    if (size != 0 && !buffer.assign(data, data + size))
        return false;
    bool plain = ReadDirect<DirectReader>(buffer);
    ReadDirect<SwappingDirectReader>(buffer);
    ReadConverting(buffer);
    return plain;
}

bool FuzzProgramBlobInput(const uint8_t* data, size_t size)
{
    CheckProgramBlobHeader(data, data + size);
    SerializedSubProgram* description = ReadProgramBlobDescription(data, data + size);
    bool made = description != nullptr;
    VELTO_DELETE(description, kLabelShader);
    return made;
}
