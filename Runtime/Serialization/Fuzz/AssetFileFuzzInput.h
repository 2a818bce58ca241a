#pragma once

// One input of the asset-file fuzzing: the bytes are opened as a serialized file (under each assumed
// byte order and as a built-in resource file), every query is asked of what opened, every object is
// read into a probe object, and the bytes are also fed to the stored type-tree readers. Shared by the
// libFuzzer target and the bounded mutation test. Needs a class registry.

#include <cstddef>
#include <cstdint>

// The number of the three ways of opening under which the bytes opened.
int FuzzAssetFileInput(const uint8_t* data, size_t size);

// One live block under each label the reading allocates with, held for the length of a fuzzing run.
// The heaps release a pool once it is empty; under the address sanitizer every released pool is
// quarantined, and thousands of files opened one after the other would take pool after pool until the
// 32-bit address space runs out.
class AssetFileFuzzPools
{
public:
    AssetFileFuzzPools();
    ~AssetFileFuzzPools();
    AssetFileFuzzPools(const AssetFileFuzzPools&) = delete;
    AssetFileFuzzPools& operator=(const AssetFileFuzzPools&) = delete;

private:
    void* m_Blocks[8] = {};
};
