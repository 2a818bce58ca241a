#pragma once

// The partition and anchor tables of the BC6H and BC7 block formats, as the format standard defines them.

#include <cstdint>

// Two-region partitions: bit i is the region of pixel i (raster order).
extern const uint16_t kBlockPartitions2[64];
// Three-region partitions: the region of each pixel.
extern const uint8_t kBlockPartitions3[64][16];
// The anchor pixel of region 1 of a two-region partition.
extern const uint8_t kBlockAnchors2[64];
// The anchor pixels of regions 1 and 2 of a three-region partition.
extern const uint8_t kBlockAnchors3Second[64];
extern const uint8_t kBlockAnchors3Third[64];

extern const uint8_t kBlockWeights2[4];
extern const uint8_t kBlockWeights3[8];
extern const uint8_t kBlockWeights4[16];
