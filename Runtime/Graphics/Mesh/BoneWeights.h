#pragma once

// The per-vertex skin records of a mesh: four influences as stored, and the reduced two-influence form
// the lower skin qualities use. Both are laid out as the skinning kernels and the stored form read them.

#include <cstdint>

// Four bone weights and the bones they belong to, one per skinned vertex. Stored as its memory image:
// arrays of it move as one block of 32-byte records.
struct BoneWeights4
{
    float weight[4];
    int32_t boneIndex[4];

    static const char* GetSerializedTypeName() { return "BoneWeights4"; }
    static constexpr bool kSerializeHasNoReferences = true;
    static constexpr bool kSerializeMemoryImage = true;
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        static const char* const kWeightNames[] = {"weight[0]", "weight[1]", "weight[2]", "weight[3]"};
        static const char* const kIndexNames[] = {"boneIndex[0]", "boneIndex[1]", "boneIndex[2]", "boneIndex[3]"};
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(weight[i], kWeightNames[i]);
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(boneIndex[i], kIndexNames[i]);
    }
};
static_assert(sizeof(BoneWeights4) == 32);

struct BoneWeights2
{
    float weight[2];
    int32_t boneIndex[2];
};
static_assert(sizeof(BoneWeights2) == 16);
