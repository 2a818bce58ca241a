#pragma once

// Writes real shader assets for tests and the content builder: the Shader object's data with its
// parsed form and, unlike the player's own writer, the program data of every shader platform. Each
// compiled entry is laid out as a program blob entry with its own description; the entries of one
// platform form a block (a directory of offsets and sizes, then the entries), compressed with LZ4HC.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Serialization/TypeTrees/TypeTree.h"
#include "Runtime/Shaders/Serialized/ShaderAssetTransfer.h"
#include "Tools/AssetFileWriter/AssetFileWriter.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

constexpr int32_t kShaderPersistentTypeID = 48;

struct CompiledProgramParameter
{
    EngineString name;
    uint32_t type = 0;
    uint32_t rowCount = 1;
    uint32_t columnCount = 4;
    bool isMatrix = false;
    uint32_t arraySize = 0;
    // Byte offset in its constant buffer.
    uint32_t index = 0;
};

struct CompiledConstantBuffer
{
    EngineString name;
    uint32_t size = 0;
    std::vector<CompiledProgramParameter> parameters;
};

struct CompiledResource
{
    EngineString name;
    // A ProgramBlobResourceKind, or any other value (readers skip it).
    uint32_t kind = 0;
    uint32_t a = 0;
    uint32_t b = 0;
};

// One compiled variant. The first constant buffer stands for the global parameters.
struct CompiledProgramEntry
{
    uint32_t programType = 0;
    std::vector<EngineString> keywords;
    std::string code;
    uint32_t channelSourceMask = 0;
    std::vector<std::pair<int32_t, int32_t>> channels;
    std::vector<CompiledConstantBuffer> constantBuffers;
    std::vector<CompiledResource> resources;
};

// Entry n is the program of every sub-program whose m_BlobIndex is n.
struct ShaderPlatformPrograms
{
    uint32_t platform = 0;
    std::vector<CompiledProgramEntry> entries;
};

struct ShaderAssetSource
{
    // The NamedObject name.
    EngineString name;
    SerializedShader parsedForm;
    std::vector<ShaderPlatformPrograms> platforms;
    dynamic_array<StoredShaderReference> dependencies{kLabelTempAlloc};
};

// The stored form of one entry, appended to out.
void AppendProgramBlobEntry(const CompiledProgramEntry& entry, dynamic_array<uint8_t>& out);
// One platform's unpacked block: the entry count, each entry's offset and size, then the entries.
void BuildProgramBlock(const std::vector<CompiledProgramEntry>& entries, dynamic_array<uint8_t>& block);
// The four parallel arrays and the compressed bytes of every platform; false (logged) when a block
// cannot be compressed.
bool BuildShaderProgramBlocks(const std::vector<ShaderPlatformPrograms>& platforms, ShaderProgramBlocks& blocks);

// The Shader object's data as DirectWriter lays it out; false (logged, nothing written) when a pass of
// the parsed form cannot be written or a block cannot be compressed.
bool WriteShaderAssetPayload(ShaderAssetSource& source, dynamic_array<uint8_t>& payload);
// The type tree of that data: root "Base" of type "Shader".
void BuildShaderAssetTypeTree(TypeTree& tree);
// Adds the shader as an object of the writer's file, with a "Shader" type entry carrying tree (which
// must outlive the writer) when the file has none yet. A big-endian file needs the tree: the data is
// swapped along it. False (nothing added) when the payload cannot be written.
bool AddShaderAsset(AssetFileWriter& writer, ShaderAssetSource& source, int64_t localIdentifier, const TypeTree* tree);
