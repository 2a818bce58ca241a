#include "Tools/ShaderAssetWriter/ShaderAssetWriter.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Serialization/Streams/MemoryBlockSink.h"
#include "Runtime/Serialization/Transfer/DirectWriter.h"
#include "Runtime/Serialization/Transfer/TypeTreeBuilder.h"
#include "Runtime/Shaders/Serialized/ProgramBlob.h"

#include <lz4.h>
#include <lz4hc.h>

#include <cstring>

namespace
{
void AppendWord(dynamic_array<uint8_t>& out, uint32_t value)
{
    for (int32_t shift = 0; shift < 32; shift += 8)
        out.push_back(uint8_t(value >> shift));
}

void AppendPadded(dynamic_array<uint8_t>& out, const char* bytes, uint32_t size)
{
    for (uint32_t i = 0; i < size; ++i)
        out.push_back(uint8_t(bytes[i]));
    while (out.size() % 4 != 0)
        out.push_back(0);
}

void AppendText(dynamic_array<uint8_t>& out, const EngineString& text)
{
    AppendWord(out, text.size());
    AppendPadded(out, text.c_str(), text.size());
}

void PutWord(dynamic_array<uint8_t>& out, uint32_t position, uint32_t value)
{
    for (int32_t i = 0; i < 4; ++i)
        out[position + i] = uint8_t(value >> (8 * i));
}

// The Shader object's fields as the file holds them: the NamedObject name, then the shader's own.
struct ShaderAssetRecord
{
    EngineString* name;
    SerializedShader* parsedForm;
    dynamic_array<StoredShaderReference>* dependencies;
    ShaderProgramBlocks* blocks;

    static const char* GetSerializedTypeName() { return "Shader"; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(*name, "m_Name", kTypeTreeMetaBasic);
        bool isBaked = true;
        TransferShaderAssetFields(transfer, *parsedForm, *dependencies, isBaked, blocks,
                                  [](const ShaderProgramBlocks&) {});
    }
};
} // namespace

void AppendProgramBlobEntry(const CompiledProgramEntry& entry, dynamic_array<uint8_t>& out)
{
    AppendWord(out, kProgramBlobMagic);
    AppendWord(out, entry.programType);
    for (uint32_t i = 0; i < kProgramBlobReservedWords; ++i)
        AppendWord(out, 0);
    AppendWord(out, uint32_t(entry.keywords.size()));
    for (const EngineString& keyword : entry.keywords)
        AppendText(out, keyword);
    AppendWord(out, uint32_t(entry.code.size()));
    AppendPadded(out, entry.code.data(), uint32_t(entry.code.size()));
    AppendWord(out, entry.channelSourceMask);
    AppendWord(out, uint32_t(entry.channels.size()));
    for (const auto& [source, target] : entry.channels)
    {
        AppendWord(out, uint32_t(source));
        AppendWord(out, uint32_t(target));
    }
    AppendWord(out, uint32_t(entry.constantBuffers.size()));
    for (const CompiledConstantBuffer& buffer : entry.constantBuffers)
    {
        AppendText(out, buffer.name);
        AppendWord(out, buffer.size);
        AppendWord(out, uint32_t(buffer.parameters.size()));
        for (const CompiledProgramParameter& parameter : buffer.parameters)
        {
            AppendText(out, parameter.name);
            for (uint32_t word : {parameter.type, parameter.rowCount, parameter.columnCount,
                                  uint32_t(parameter.isMatrix ? 1 : 0), parameter.arraySize, parameter.index})
                AppendWord(out, word);
        }
    }
    AppendWord(out, uint32_t(entry.resources.size()));
    for (const CompiledResource& resource : entry.resources)
    {
        AppendText(out, resource.name);
        AppendWord(out, resource.kind);
        AppendWord(out, resource.a);
        AppendWord(out, resource.b);
    }
}

void BuildProgramBlock(const std::vector<CompiledProgramEntry>& entries, dynamic_array<uint8_t>& block)
{
    block.clear();
    AppendWord(block, uint32_t(entries.size()));
    uint32_t directory = block.size();
    for (size_t i = 0; i < entries.size(); ++i)
    {
        AppendWord(block, 0);
        AppendWord(block, 0);
    }
    for (size_t i = 0; i < entries.size(); ++i)
    {
        uint32_t start = block.size();
        AppendProgramBlobEntry(entries[i], block);
        PutWord(block, directory + uint32_t(i) * 8, start);
        PutWord(block, directory + uint32_t(i) * 8 + 4, block.size() - start);
    }
}

bool BuildShaderProgramBlocks(const std::vector<ShaderPlatformPrograms>& platforms, ShaderProgramBlocks& blocks)
{
    blocks = ShaderProgramBlocks();
    dynamic_array<uint8_t> block(kLabelTempAlloc);
    for (const ShaderPlatformPrograms& platform : platforms)
    {
        BuildProgramBlock(platform.entries, block);
        int bound = LZ4_compressBound(int(block.size()));
        uint32_t offset = blocks.compressedBlob.size();
        if (bound <= 0 || !blocks.compressedBlob.resize_uninitialized(offset + uint32_t(bound)))
        {
            LogMessage("Shader asset writer: a program block is too large to compress", 0, "", 0, kLogModeError);
            return false;
        }
        int compressed = LZ4_compress_HC(reinterpret_cast<const char*>(block.data()),
                                         reinterpret_cast<char*>(blocks.compressedBlob.data() + offset),
                                         int(block.size()), bound, LZ4HC_CLEVEL_DEFAULT);
        if (compressed <= 0)
        {
            LogMessage("Shader asset writer: LZ4HC could not compress a program block", 0, "", 0, kLogModeError);
            return false;
        }
        blocks.compressedBlob.resize_uninitialized(offset + uint32_t(compressed));
        blocks.platforms.push_back(platform.platform);
        blocks.offsets.push_back(offset);
        blocks.compressedLengths.push_back(uint32_t(compressed));
        blocks.decompressedLengths.push_back(block.size());
    }
    return true;
}

bool WriteShaderAssetPayload(ShaderAssetSource& source, dynamic_array<uint8_t>& payload)
{
    ShaderProgramBlocks blocks;
    if (!source.parsedForm.BuildNameIndices() || !BuildShaderProgramBlocks(source.platforms, blocks))
        return false;
    payload.clear();
    MemoryBlockSink sink(&payload);
    DirectWriter writer;
    writer.Init(&sink);
    ShaderAssetRecord record{&source.name, &source.parsedForm, &source.dependencies, &blocks};
    record.Serialize(writer);
    return writer.Complete();
}

void BuildShaderAssetTypeTree(TypeTree& tree)
{
    EngineString name;
    SerializedShader parsedForm;
    dynamic_array<StoredShaderReference> dependencies(kLabelTempAlloc);
    ShaderProgramBlocks blocks;
    ShaderAssetRecord record{&name, &parsedForm, &dependencies, &blocks};
    tree.Reset();
    TypeTreeBuilder builder(tree, 0, nullptr, 0);
    builder.BeginField("Base", "Shader", nullptr, kTypeTreeMetaNone);
    record.Serialize(builder);
    builder.EndField();
}

bool AddShaderAsset(AssetFileWriter& writer, ShaderAssetSource& source, int64_t localIdentifier, const TypeTree* tree)
{
    dynamic_array<uint8_t> payload(kLabelTempAlloc);
    if (!WriteShaderAssetPayload(source, payload))
        return false;
    int32_t typeIndex = -1;
    for (size_t i = 0; i < writer.types.size(); ++i)
    {
        if (writer.types[i].persistentTypeID == kShaderPersistentTypeID)
            typeIndex = int32_t(i);
    }
    if (typeIndex < 0)
        typeIndex = writer.AddType(kShaderPersistentTypeID, tree);
    writer.AddObject(localIdentifier, typeIndex, std::vector<uint8_t>(payload.begin(), payload.end()));
    return true;
}
