#pragma once

// The fields of the Shader asset object after its NamedObject part, in stream order: the parsed form,
// the program data blocks of every shader platform (four parallel word arrays and the compressed
// bytes), the shader dependencies and the baked flag. The shader object's Serialize calls this once per
// visitor. The blocks live only during one transfer: readers hand them to the caller's unpacking
// before they are released; the system's own writer stores none.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Serialization/Transfer/TransferBase.h"
#include "Runtime/Shaders/Serialized/SerializedShader.h"

#include <cstdint>
#include <utility>

struct ShaderProgramBlocks
{
    // Entry i of each array describes block i.
    dynamic_array<uint32_t> platforms{kLabelTempAlloc};
    dynamic_array<uint32_t> offsets{kLabelTempAlloc};
    dynamic_array<uint32_t> compressedLengths{kLabelTempAlloc};
    dynamic_array<uint32_t> decompressedLengths{kLabelTempAlloc};
    dynamic_array<uint8_t> compressedBlob{kLabelTempAlloc};
};

// A stored reference: m_FileID and the 8-byte m_PathID.
constexpr uint64_t kStoredReferenceSize = 12;

// A reference to another shader as a file stores it (the file index and the local identifier there),
// for code that writes or reads shader data without the object store: tools and fuzzing.
struct StoredShaderReference
{
    int32_t m_FileID = 0;
    int64_t m_PathID = 0;

    static const char* GetSerializedTypeName() { return "PPtr<Shader>"; }
    static constexpr bool kSerializeHasNoReferences = true;
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(m_FileID, "m_FileID");
        transfer.Transfer(m_PathID, "m_PathID");
    }
};

// blocksToWrite: the blocks a writer stores, null for none (the system's form). onBlocksRead(blocks)
// runs in readers right after the blocks are read. m_ShaderIsBaked is always written true.
template <class TransferFunction, class DependencyList, class OnBlocksRead>
void TransferShaderAssetFields(TransferFunction& transfer, SerializedShader& parsedForm, DependencyList& dependencies,
                               bool& isBaked, ShaderProgramBlocks* blocksToWrite, OnBlocksRead&& onBlocksRead)
{
    transfer.Transfer(parsedForm, "m_ParsedForm");
    {
        ShaderProgramBlocks temporaries;
        ShaderProgramBlocks& blocks =
            (TransferFunction::kIsWriting && blocksToWrite != nullptr) ? *blocksToWrite : temporaries;
        transfer.Transfer(blocks.platforms, "platforms");
        transfer.Transfer(blocks.offsets, "offsets");
        transfer.Transfer(blocks.compressedLengths, "compressedLengths");
        transfer.Transfer(blocks.decompressedLengths, "decompressedLengths");
        transfer.Transfer(blocks.compressedBlob, "compressedBlob");
        if constexpr (TransferFunction::kIsReading)
            onBlocksRead(static_cast<const ShaderProgramBlocks&>(blocks));
    }
    if constexpr (TransferFunction::kIsReading && !TransferFunction::kIsConverting)
    {
        // Each stored reference takes 12 bytes: a damaged count cannot ask for more than the data holds.
        uint32_t count = transfer.ReadArraySize();
        if (!transfer.AcceptCount(count, kStoredReferenceSize) || !dependencies.resize(count))
        {
            dependencies.clear();
        }
        else
        {
            for (auto& dependency : dependencies)
                transfer.Transfer(dependency, "data");
        }
        transfer.Align();
    }
    else
    {
        transfer.Transfer(dependencies, "m_Dependencies");
    }
    bool baked = true;
    transfer.Transfer(baked, "m_ShaderIsBaked");
    transfer.Align();
    if constexpr (TransferFunction::kIsReading)
    {
        if (transfer.DidReadLastField())
            isBaked = baked;
    }
}
