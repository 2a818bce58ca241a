#include "Runtime/Files/Fuzz/ArchiveFuzzInput.h"

#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Files/Archive/ArchiveReader.h"
#include "Runtime/Files/Compression/Compression.h"
#include "Runtime/Files/DataStreamFileOperations.h"

#include <algorithm>
#include <vector>

namespace
{
// Bytes read from all nodes of one input; keeps a run within libFuzzer's timeout.
constexpr uint64_t kMaxBytesReadPerInput = 4u << 20;
constexpr uint64_t kReadPiece = 65536;
constexpr MemoryLabel kFuzzLabels[6] = {kLabelFile,   kLabelTempAlloc, kLabelDynamicArray,
                                        kLabelString, kLabelNewDelete, kLabelDefault};
// Largest output bound of the codec input; the buffer is made once, so runs do not churn large blocks.
constexpr uint32_t kMaxCodecBound = (255u << 12) + (255u << 4) + 1;
} // namespace

ArchiveFuzzPools::ArchiveFuzzPools()
{
    // A small and a mid-sized block: the heaps keep separate pools for the two, and the reader itself
    // (two entries with their paths) is served from the mid-sized ones.
    for (int i = 0; i < 6; ++i)
    {
        m_Blocks[i] = MallocWithLabel(16, 16, kFuzzLabels[i]);
        m_Blocks[6 + i] = MallocWithLabel(4096, 16, kFuzzLabels[i]);
    }
}

ArchiveFuzzPools::~ArchiveFuzzPools()
{
    for (int i = 0; i < 6; ++i)
    {
        FreeWithLabel(m_Blocks[i], kFuzzLabels[i]);
        FreeWithLabel(m_Blocks[6 + i], kFuzzLabels[i]);
    }
}

int FuzzArchiveInput(const uint8_t* data, size_t size)
{
    if (size > UINT32_MAX)
        return -1;
    StreamFileEntry entry =
        CreateMemoryFileEntry(kLabelTempAlloc, kFileOpenRead, const_cast<uint8_t*>(data), uint32_t(size), false);
    if (!entry.IsValid())
        return -1;
    ArchiveReader* reader = VELTO_NEW(ArchiveReader, kLabelFile)(kLabelFile);
    reader->SetDecodeLimits(kArchiveFuzzingLimits);
    int result = reader->Open(entry.Entry(), 0);
    if (result == 0)
    {
        dynamic_array<FileInfo> listed;
        reader->ListNodes("", 0, listed, 0);
        static std::vector<uint8_t> buffer(kReadPiece);
        uint64_t budget = kMaxBytesReadPerInput;
        // A web stream's directory loads only while its data is read from the start.
        uint64_t got = 0;
        reader->Read(0, kReadPiece, buffer.data(), &got);
        for (const ArchiveNode& node : reader->GetDirectory())
        {
            for (uint64_t done = 0; done < node.size && budget > 0;)
            {
                uint64_t piece = std::min<uint64_t>({kReadPiece, node.size - done, budget});
                if (!reader->Read(node.offset + done, piece, buffer.data(), &got) || got == 0)
                    break;
                done += got;
                budget -= std::min(budget, got);
            }
        }
        reader->CloseFile();
    }
    reader->Release();
    return result;
}

int FuzzCodecInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    CompressionType kind = CompressionType(1 + data[0] % 3);
    // Output bounds up to 1 MiB, so crafted ratios cannot ask for more.
    uint32_t bound = (uint32_t(data[1]) << 12) + (uint32_t(data[2]) << 4) + 1;
    const uint8_t* payload = data + 3;
    uint32_t payloadSize = uint32_t(std::min<size_t>(size - 3, UINT32_MAX));
    Decompressor* decompressor = CreateDecompressor(kind, kLabelFile);
    if (decompressor == nullptr)
        return 0;
    static std::vector<uint8_t> output(kMaxCodecBound);
    int succeeded = 0;
    uint32_t in = payloadSize;
    uint32_t out = bound;
    if (decompressor->Decompress(payload, &in, output.data(), &out))
        ++succeeded;
    void* state = nullptr;
    if (decompressor->BeginStream(&state))
    {
        decompressor->SetStreamSize(state, bound);
        uint32_t consumed = 0;
        uint32_t produced = 0;
        // Small steps walk the stream state through many boundaries.
        while (produced < bound)
        {
            uint32_t stepIn = std::min<uint32_t>(payloadSize - consumed, 97);
            uint32_t stepOut = std::min<uint32_t>(bound - produced, 4096);
            bool final = consumed + stepIn == payloadSize;
            if (!decompressor->DecompressStream(state, payload + consumed, &stepIn, output.data() + produced, &stepOut,
                                                final))
                break;
            if (stepIn == 0 && stepOut == 0)
                break;
            consumed += stepIn;
            produced += stepOut;
            ++succeeded;
        }
        decompressor->EndStream(state);
    }
    DestroyDecompressor(decompressor, kLabelFile);
    return succeeded;
}
