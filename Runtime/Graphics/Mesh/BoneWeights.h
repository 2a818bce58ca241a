#pragma once

// The per-vertex skin records of a mesh: four influences as stored, and the reduced two-influence form
// the lower skin qualities use. Both are laid out as the skinning kernels and the stored form read them.

#include <cstdint>

// Four bone weights and the bones they belong to, one per skinned vertex.
struct BoneWeights4
{
    float weight[4];
    int32_t boneIndex[4];
};
static_assert(sizeof(BoneWeights4) == 32);

struct BoneWeights2
{
    float weight[2];
    int32_t boneIndex[2];
};
static_assert(sizeof(BoneWeights2) == 16);
