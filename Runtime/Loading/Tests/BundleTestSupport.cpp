#include "Runtime/Loading/Tests/BundleTestSupport.h"

#include "Tests/Support/StoredBytes.h"
#include "Tools/AssetFileWriter/AssetFileWriter.h"

#include <algorithm>

namespace loadingtest
{
namespace
{
constexpr int32_t kAssetBundleTypeID = 142;

ByteVector SerializedFile(const std::vector<BundleAsset>& assets, const BundleSpec* bundle)
{
    AssetFileWriter writer;
    int32_t bundleType = writer.AddType(kAssetBundleTypeID);
    std::vector<int32_t> typeIndexes;
    for (const BundleAsset& asset : assets)
    {
        int32_t index = -1;
        for (uint32_t i = 0; i < typeIndexes.size(); ++i)
        {
            if (assets[i].typeID == asset.typeID)
                index = typeIndexes[i];
        }
        typeIndexes.push_back(index >= 0 ? index : writer.AddType(asset.typeID));
    }
    struct StoredObject
    {
        int64_t localID;
        int32_t typeIndex;
        std::vector<uint8_t> payload;
    };
    std::vector<StoredObject> objects;
    if (bundle != nullptr && bundle->withBundleObject)
    {
        StoredBytes bytes;
        bytes.String(bundle->bundleName);
        std::vector<std::pair<int32_t, int32_t>> slices;
        std::vector<int64_t> table;
        for (const BundleAsset& asset : assets)
        {
            std::vector<int64_t> preload = asset.preload.empty() ? std::vector<int64_t>{asset.localID} : asset.preload;
            slices.push_back({int32_t(table.size()), int32_t(preload.size())});
            table.insert(table.end(), preload.begin(), preload.end());
        }
        bytes.Int(int32_t(table.size()));
        for (int64_t id : table)
            bytes.Local(id);
        bytes.Int(int32_t(assets.size()));
        for (uint32_t i = 0; i < assets.size(); ++i)
            bytes.String(assets[i].name).Int(slices[i].first).Int(slices[i].second).Local(assets[i].localID);
        // The main asset: the first asset with its slice.
        if (assets.empty())
            bytes.Int(0).Int(0).Local(0);
        else
            bytes.Int(slices[0].first).Int(slices[0].second).Local(assets[0].localID);
        bytes.Int(int32_t(bundle->runtimeCompatibility));
        bytes.String(bundle->bundleName);
        bytes.Int(0);
        bytes.Int(bundle->streamedScenes ? 1 : 0);
        bytes.Int(3);
        objects.push_back({bundle->bundleLocalID, bundleType, bytes.bytes});
    }
    for (uint32_t i = 0; i < assets.size(); ++i)
        objects.push_back({assets[i].localID, typeIndexes[i], StoredBytes().Int(assets[i].value).bytes});
    // The object table is ordered by local id.
    std::sort(objects.begin(), objects.end(),
              [](const StoredObject& a, const StoredObject& b) { return a.localID < b.localID; });
    for (const StoredObject& object : objects)
        writer.AddObject(object.localID, object.typeIndex, object.payload);
    dynamic_array<uint8_t> built = writer.Build();
    return ByteVector(built.begin(), built.end());
}
} // namespace

BuiltBundle BuildBundleArchive(const BundleSpec& spec)
{
    std::vector<std::pair<std::string, uint64_t>> files;
    ByteVector data = SerializedFile(spec.assets, &spec);
    files.push_back({spec.firstFile, data.size()});
    if (!spec.secondFileAssets.empty())
    {
        ByteVector second = SerializedFile(spec.secondFileAssets, nullptr);
        files.push_back({spec.firstFile + ".shared", second.size()});
        data.insert(data.end(), second.begin(), second.end());
    }
    if (spec.resourceBytes != 0)
    {
        files.push_back({spec.firstFile + ".resS", spec.resourceBytes});
        uint32_t state = 0x9e3779b9u;
        for (uint32_t i = 0; i < spec.resourceBytes; ++i)
        {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            data.push_back(spec.noisyResource ? uint8_t(state) : uint8_t(i * 7));
        }
    }

    ArchiveFileSpec archive;
    const size_t step = spec.blockBytes != 0 ? spec.blockBytes : std::max<size_t>(data.size(), 1);
    for (size_t at = 0; at < data.size() || at == 0; at += step)
    {
        ArchiveWriterBlock block;
        block.data.assign(data.begin() + at, data.begin() + std::min(data.size(), at + step));
        block.kind = spec.kind;
        block.streamed = spec.streamed;
        archive.blocks.push_back(block);
        if (data.empty())
            break;
    }
    archive.nodes = LayOutNodes(files);
    for (uint32_t i = 0; i < archive.nodes.size(); ++i)
    {
        bool serialized = i == 0 || (i == 1 && !spec.secondFileAssets.empty());
        archive.nodes[i].flags = serialized && spec.serializedFlag ? 4 : 0;
    }
    return {WriteArchiveFile(archive), data};
}
} // namespace loadingtest
