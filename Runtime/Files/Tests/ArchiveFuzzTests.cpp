#include "Runtime/Core/Memory/AllocationManager.h"
#include "Runtime/Core/Memory/MemoryAllocator.h"
#include "Runtime/Files/Fuzz/ArchiveFuzzInput.h"
#include "Runtime/Files/Tests/ArchiveTestSupport.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
size_t AllocatedBytes()
{
    AllocationManager& manager = GetAllocationManager();
    size_t total = 0;
    for (int i = 0; i < manager.GetAllocatorCount(); ++i)
        total += manager.GetAllocatorAt(i)->GetAllocatedMemorySize();
    return total;
}

// Small archives of every form, the seeds of the mutations.
std::vector<ByteVector> ArchiveSeeds()
{
    ArchiveFileSpec current;
    current.blocks = {MakeBlock(PatternBytes(3000, 1), CompressionType::LZ4),
                      MakeBlock(PatternBytes(2000, 2), CompressionType::LZMA),
                      MakeBlock(PatternBytes(70000, 3), CompressionType::LZMA, true),
                      MakeBlock(PatternBytes(500, 4), CompressionType::None)};
    current.nodes = LayOutNodes({{"a", 1000}, {"b/c", 70000}, {"d", 4500}});
    ArchiveFileSpec atEnd = current;
    atEnd.blocksInfoAtEnd = true;
    atEnd.blocksInfoKind = CompressionType::LZ4;
    ArchiveFileSpec lzmaSection = current;
    lzmaSection.blocksInfoKind = CompressionType::LZMA;
    LegacyStreamSpec web;
    web.formatVersion = 5;
    web.files = {{"CAB-x", PatternBytes(2000, 5)}, {"CAB-x.resS", PatternBytes(300, 6)}};
    LegacyStreamSpec raw = web;
    raw.web = false;
    OldArchiveSpec old;
    old.blocks = {MakeBlock(PatternBytes(1000, 7), CompressionType::LZ4),
                  MakeBlock(PatternBytes(1000, 8), CompressionType::LZMA, true)};
    old.nodes = LayOutNodes({{"x", 1500}, {"y", 500}});
    return {WriteArchiveFile(current), WriteArchiveFile(atEnd), WriteArchiveFile(lzmaSection),
            WriteLegacyStream(web),    WriteLegacyStream(raw),  WriteOldArchive(old)};
}

std::vector<ByteVector> CodecSeeds()
{
    std::vector<ByteVector> seeds;
    ByteVector data = PatternBytes(20000);
    const CompressionType kinds[] = {CompressionType::LZMA, CompressionType::LZ4, CompressionType::LZ4HC};
    for (CompressionType kind : kinds)
    {
        ByteVector payload = CompressPayload(kind, data);
        // The selector byte picks the kind; the bound is about the data's size.
        ByteVector seed = {uint8_t(uint32_t(kind) - 1), 0x04, 0xE2};
        seed.insert(seed.end(), payload.begin(), payload.end());
        seeds.push_back(seed);
    }
    return seeds;
}

// One mutation of the seed: flipped bytes, a stored word replaced by an extreme value, a cut, or a
// repeated slice.
ByteVector Mutate(const ByteVector& seed, std::mt19937& random)
{
    ByteVector bytes = seed;
    int rounds = 1 + int(random() % 4);
    for (int r = 0; r < rounds && !bytes.empty(); ++r)
    {
        size_t at = random() % bytes.size();
        switch (random() % 5)
        {
        case 0:
            bytes[at] ^= uint8_t(1u << (random() % 8));
            break;
        case 1:
            bytes[at] = uint8_t(random());
            break;
        case 2:
        {
            static const uint32_t extremes[] = {0, 1, 0x7F, 0xFF, 0xFFFF, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu};
            uint32_t value = extremes[random() % 8];
            for (int i = 0; i < 4 && at + i < bytes.size(); ++i)
                bytes[at + i] = uint8_t(value >> (24 - 8 * i));
            break;
        }
        case 3:
            bytes.resize(at);
            break;
        default:
        {
            size_t length = std::min<size_t>(random() % 64, bytes.size() - at);
            ByteVector slice(bytes.begin() + at, bytes.begin() + at + length);
            bytes.insert(bytes.begin() + random() % bytes.size(), slice.begin(), slice.end());
            break;
        }
        }
    }
    return bytes;
}
} // namespace

class ArchiveFuzzTest : public VirtualFileSystemTest
{
};

TEST_F(ArchiveFuzzTest, MutatedArchivesAndPayloadsNeverCrash)
{
    std::mt19937 random(20261217);
    std::vector<ByteVector> archives = ArchiveSeeds();
    std::vector<ByteVector> payloads = CodecSeeds();
    ArchiveFuzzPools pools;
    CoreLogCapture log;
    // The seeds themselves open and decode.
    for (const ByteVector& seed : archives)
        EXPECT_EQ(FuzzArchiveInput(seed.data(), seed.size()), 0);
    for (const ByteVector& seed : payloads)
        EXPECT_GT(FuzzCodecInput(seed.data(), seed.size()), 0);
    for (int i = 0; i < 64; ++i)
        FuzzArchiveInput(nullptr, 0);
    int opened = 0;
    for (int i = 0; i < 2000; ++i)
    {
        ByteVector input = Mutate(archives[size_t(i) % archives.size()], random);
        // Whatever the input, the reader gives back all it took (the captured lines are let go first;
        // the capture's list already has room for them).
        log.Clear();
        size_t before = AllocatedBytes();
        int result = FuzzArchiveInput(input.data(), input.size());
        EXPECT_TRUE(result == 0 || result == 1 || result == -1) << result;
        log.Clear();
        EXPECT_EQ(AllocatedBytes(), before) << i;
        opened += result == 0;
    }
    // Many mutations touch only data bytes, so some inputs still open.
    EXPECT_GT(opened, 0);
    for (int i = 0; i < 1000; ++i)
    {
        ByteVector input = Mutate(payloads[size_t(i) % payloads.size()], random);
        FuzzCodecInput(input.data(), input.size());
    }
}
