#pragma once

// Asset bundle archives for the loading tests: one serialized file (the AssetBundle object at local id
// 1 unless left out, then TestTexture assets), optional further files, inside an archive of one block of
// a chosen kind. Used by the binding tests too: it needs only the two writers.

#include "Runtime/Files/Compression/Compression.h"
#include "Tools/ArchiveFileWriter/ArchiveFileWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace loadingtest
{
struct BundleAsset
{
    std::string name;
    int64_t localID;
    // Also a TestScript (MonoBehaviour row stand-ins are written as behaviours).
    int32_t typeID = 28;
    int32_t value = 0;
    // Local ids of the preload slice; the asset itself when empty.
    std::vector<int64_t> preload = {};
};

struct BundleSpec
{
    std::string firstFile = "CAB-bundle";
    std::string bundleName = "bundle";
    std::vector<BundleAsset> assets;
    bool withBundleObject = true;
    // Where the bundle object is stored (1 or 2; 0 leaves it out).
    int64_t bundleLocalID = 1;
    uint32_t runtimeCompatibility = 1;
    bool streamedScenes = false;
    CompressionType kind = CompressionType::LZ4;
    bool streamed = false;
    bool serializedFlag = true;
    // A resource node after the serialized file, of this many bytes (none for 0).
    uint32_t resourceBytes = 0;
    // Resource bytes of a pseudo-random sequence (hardly compressible) instead of a short repeating one.
    bool noisyResource = false;
    // The data cut into blocks of this many bytes, each of the kind (one block for 0).
    uint32_t blockBytes = 0;
    // A second serialized file of plain assets, named firstFile + ".shared" (none when empty).
    std::vector<BundleAsset> secondFileAssets;
};

// The uncompressed data of the archive, in order (what its CRC is taken over).
struct BuiltBundle
{
    ByteVector archive;
    ByteVector uncompressed;
};
BuiltBundle BuildBundleArchive(const BundleSpec& spec);
} // namespace loadingtest
