// The block cache of ArchiveReader: decoded blocks shared by every thread that reads the archive.
// Whole blocks are decoded once and shared; Streamed blocks are decoded in windows of at most 64 KiB
// by one reader at a time. The cache mutex guards the entry list, the bindings and the stamps; it is
// never held while reading the file or decoding.

#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Files/Archive/ArchiveReader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

struct ArchiveBlockCacheEntry
{
    int32_t block = -1;
    uint32_t windowStart = 0;
    dynamic_array<uint8_t> decoded;
    std::atomic<int32_t> users{0};
    std::atomic<int32_t> busy{0};
    int32_t stamp = 0;
    void* streamState = nullptr;
    // Kind whose decoder made the stream state.
    CompressionType streamKind = CompressionType::None;
    dynamic_array<uint8_t> input;
    uint32_t inputConsumed = 0;
    uint32_t readSoFar = 0;
};

namespace
{
bool TryTakeBusy(ArchiveBlockCacheEntry& entry)
{
    int32_t expected = 0;
    return entry.busy.compare_exchange_strong(expected, 1, std::memory_order_acquire);
}

// Wakes the threads waiting for the entry's fill (a futex wake, made only when one waits).
void ClearBusy(ArchiveBlockCacheEntry& entry)
{
    entry.busy.store(0, std::memory_order_release);
    entry.busy.notify_all();
}

void WaitUntilNotBusy(ArchiveBlockCacheEntry& entry)
{
    for (int32_t value; (value = entry.busy.load(std::memory_order_acquire)) != 0;)
        entry.busy.wait(value, std::memory_order_acquire);
}
} // namespace

void ArchiveReader::StampEntry(ArchiveBlockCacheEntry& entry)
{
    entry.stamp = m_NextStamp++;
}

uint32_t ArchiveReader::GetCacheEntryCount()
{
    MutexLock lock(m_CacheMutex);
    return m_CacheEntries.size();
}

bool ArchiveReader::SetDecompressor(CompressionType type, Decompressor* decompressor)
{
    uint32_t slot = uint32_t(type);
    if (slot >= kCompressionTypeSlotCount)
    {
        DestroyDecompressor(decompressor, kLabelFile);
        return false;
    }
    MutexLock lock(m_CacheMutex);
    DestroyDecompressor(m_Decompressors[slot], kLabelFile);
    m_Decompressors[slot] = decompressor;
    return true;
}

Decompressor* ArchiveReader::GetDecompressor(CompressionType type)
{
    uint32_t slot = uint32_t(type);
    if (slot == 0)
        return nullptr;
    // Kinds past the table have no codec; the factory still reports each attempt.
    if (slot >= kCompressionTypeSlotCount)
        return CreateDecompressor(type, kLabelFile);
    MutexLock lock(m_CacheMutex);
    if (m_Decompressors[slot] == nullptr)
        m_Decompressors[slot] = CreateDecompressor(type, kLabelFile);
    return m_Decompressors[slot];
}

bool ArchiveReader::ReadFromBlock(uint32_t block, uint64_t offset, uint64_t size, void* destination,
                                  uint64_t* bytesRead)
{
    const ArchiveBlockInfo& info = m_BlockTable.blocks[block];
    if (info.Kind() == CompressionType::None)
        return ReadFromFile(m_BlockOffsets[block] + offset, size, destination, bytesRead);

    ArchiveBlockCacheEntry* entry = FindCachedBlock(block, offset);
    int result = 0;
    if (entry == nullptr && !info.IsStreamed() && offset == 0 && size == info.uncompressedSize)
    {
        // A whole block asked for at once and not cached decodes straight into the caller's buffer:
        // no entry to fill, no copy out of it.
        Decompressor* decompressor = nullptr;
        result = CheckWholeBlock(block, decompressor);
        if (result == 0)
        {
            dynamic_array<uint8_t> input(kLabelTempAlloc);
            result = DecodeWholeBlockInto(block, decompressor, static_cast<uint8_t*>(destination), input);
        }
        *bytesRead = result == 0 ? size : 0;
        return result >= 0;
    }
    if (entry == nullptr)
        entry = AcquireCacheEntry(block, result);
    if (entry == nullptr)
    {
        *bytesRead = 0;
        return result >= 0;
    }

    uint8_t* out = static_cast<uint8_t*>(destination);
    uint64_t p = 0;
    result = 0;
    while (p < size)
    {
        uint64_t position = offset + p;
        uint64_t windowEnd = uint64_t(entry->windowStart) + entry->decoded.size();
        if (position >= entry->windowStart && position < windowEnd)
        {
            uint64_t n = std::min<uint64_t>(size - p, windowEnd - position);
            std::memcpy(out + p, entry->decoded.data() + (position - entry->windowStart), size_t(n));
            p += n;
            continue;
        }
        // A whole block holds every range Read asks for; only a stream moves on.
        if (!info.IsStreamed())
            break;
        result = DecodeNextChunk(*entry);
        // An empty window means the stream has nothing more to give.
        if (result != 0 || entry->decoded.empty())
            break;
    }
    entry->users.fetch_sub(1, std::memory_order_acq_rel);
    if (info.IsStreamed())
        ClearBusy(*entry);
    *bytesRead = p;
    return result >= 0;
}

ArchiveBlockCacheEntry* ArchiveReader::FindCachedBlock(uint32_t block, uint64_t position)
{
    bool streamed = m_BlockTable.blocks[block].IsStreamed();
    m_CacheMutex.Lock();
    for (ArchiveBlockCacheEntry* entry : m_CacheEntries)
    {
        if (entry->block != int32_t(block))
            continue;
        if (streamed)
        {
            if (!TryTakeBusy(*entry))
                continue;
            uint64_t start = entry->windowStart;
            if (start <= position && position <= start + entry->decoded.size())
            {
                entry->users.fetch_add(1, std::memory_order_acq_rel);
                StampEntry(*entry);
                m_CacheMutex.Unlock();
                return entry;
            }
            ClearBusy(*entry);
            continue;
        }
        // The user is added before the mutex goes, so the entry cannot be recycled while we wait.
        entry->users.fetch_add(1, std::memory_order_acq_rel);
        m_CacheMutex.Unlock();
        WaitUntilNotBusy(*entry);
        MutexLock lock(m_CacheMutex);
        if (entry->block != int32_t(block))
        {
            entry->users.fetch_sub(1, std::memory_order_acq_rel);
            return nullptr;
        }
        StampEntry(*entry);
        return entry;
    }
    m_CacheMutex.Unlock();
    return nullptr;
}

ArchiveBlockCacheEntry* ArchiveReader::AcquireCacheEntry(uint32_t block, int& result)
{
    ArchiveBlockCacheEntry* candidate = nullptr;
    {
        MutexLock lock(m_CacheMutex);
        for (ArchiveBlockCacheEntry* entry : m_CacheEntries)
        {
            if (!TryTakeBusy(*entry))
                continue;
            if (entry->users.load(std::memory_order_acquire) > 0)
            {
                ClearBusy(*entry);
                continue;
            }
            if (candidate == nullptr)
                candidate = entry;
            else if (entry->stamp < candidate->stamp)
            {
                ClearBusy(*candidate);
                candidate = entry;
            }
            else
                ClearBusy(*entry);
        }
        if (candidate == nullptr)
        {
            candidate = VELTO_NEW(ArchiveBlockCacheEntry, kLabelFile)();
            if (candidate == nullptr)
            {
                result = -1;
                return nullptr;
            }
            StampEntry(*candidate);
            candidate->busy.store(1, std::memory_order_relaxed);
            if (!m_CacheEntries.push_back(candidate))
            {
                VELTO_DELETE(candidate, kLabelFile);
                result = -1;
                return nullptr;
            }
        }
        ResetCacheEntry(*candidate, int32_t(block));
        candidate->users.store(1, std::memory_order_release);
    }

    bool streamed = m_BlockTable.blocks[block].IsStreamed();
    result = streamed ? DecodeNextChunk(*candidate) : DecodeWholeBlock(*candidate);
    if (result == 0 || (result == 1 && streamed))
    {
        if (!streamed)
            ClearBusy(*candidate);
        return candidate;
    }
    MutexLock lock(m_CacheMutex);
    ResetCacheEntry(*candidate, -1);
    candidate->users.fetch_sub(1, std::memory_order_acq_rel);
    ClearBusy(*candidate);
    return nullptr;
}

void ArchiveReader::ResetCacheEntry(ArchiveBlockCacheEntry& entry, int32_t block)
{
    const ArchiveBlockInfo* info = block >= 0 ? &m_BlockTable.blocks[uint32_t(block)] : nullptr;
    bool newStream = info != nullptr && info->IsStreamed() && info->Kind() != CompressionType::None;
    if (entry.streamState != nullptr && !(newStream && info->Kind() == entry.streamKind))
    {
        if (Decompressor* old = GetDecompressor(entry.streamKind))
            old->EndStream(entry.streamState);
        entry.streamState = nullptr;
    }
    entry.block = block;
    entry.windowStart = 0;
    entry.decoded.resize_uninitialized(0);
    if (newStream)
    {
        // A kept state is only restarted.
        Decompressor* decompressor = GetDecompressor(info->Kind());
        if (decompressor != nullptr && decompressor->BeginStream(&entry.streamState))
        {
            entry.streamKind = info->Kind();
            decompressor->SetStreamSize(entry.streamState, info->uncompressedSize);
            // A streamed block is decoded in windows whatever its size, but its history window is
            // allocated whole: it is held to the reader's block cap.
            decompressor->SetStreamDictionaryLimit(entry.streamState, m_Limits.maxBlockSize);
        }
    }
    entry.input.resize_uninitialized(0);
    entry.inputConsumed = 0;
    entry.readSoFar = 0;
    StampEntry(entry);
}

int ArchiveReader::CheckWholeBlock(uint32_t block, Decompressor*& decompressor)
{
    const ArchiveBlockInfo& info = m_BlockTable.blocks[block];
    decompressor = GetDecompressor(info.Kind());
    if (info.Kind() != CompressionType::None && decompressor == nullptr)
        return -1;
    bool stored = decompressor == nullptr || info.compressedSize == info.uncompressedSize;
    // Crafted sizes are refused before anything is allocated for them: a whole block past the cap, a
    // stored block that does not fit its window, LZ4 past its densest possible output.
    if (info.uncompressedSize > m_Limits.maxBlockSize)
        return -1;
    if (stored && info.compressedSize > info.uncompressedSize)
        return -1;
    CompressionType kind = info.Kind();
    if (!stored && (kind == CompressionType::LZ4 || kind == CompressionType::LZ4HC) &&
        uint64_t(info.uncompressedSize) > uint64_t(info.compressedSize) * 255 + 16)
        return -1;
    // Stored bytes that run past the file read short, before the buffers are sized for them.
    uint64_t storedStart = m_DataStart + m_BlockOffsets[block];
    return StoredBytesPresent(storedStart, info.compressedSize) ? 0 : 1;
}

bool ArchiveReader::StoredBytesPresent(uint64_t start, uint64_t size)
{
    auto fits = [&](uint64_t fileSize) { return start <= fileSize && size <= fileSize - start; };
    if (fits(m_FileSize.load()))
        return true;
    MutexLock lock(m_FileMutex);
    m_FileSize = m_ArchiveFile.Size();
    return fits(m_FileSize.load());
}

int ArchiveReader::DecodeWholeBlockInto(uint32_t block, Decompressor* decompressor, uint8_t* out,
                                        dynamic_array<uint8_t>& input)
{
    const ArchiveBlockInfo& info = m_BlockTable.blocks[block];
    bool stored = decompressor == nullptr || info.compressedSize == info.uncompressedSize;
    uint64_t got = 0;
    if (stored)
    {
        if (!ReadFromFile(m_BlockOffsets[block], info.compressedSize, out, &got))
            return -2;
        return got < info.compressedSize ? 1 : 0;
    }
    // The read starts at the 16-byte boundary before the payload, so the copy into the (aligned)
    // input runs between equally aligned addresses: a copy from an odd address costs far more.
    uint32_t lead = m_WebHeaderSkip ? 0 : uint32_t((m_DataStart + m_BlockOffsets[block]) % 16);
    if (info.compressedSize > UINT32_MAX - lead || !input.resize_uninitialized(info.compressedSize + lead))
        return -1;
    if (!ReadFromFile(m_BlockOffsets[block] - lead, uint64_t(info.compressedSize) + lead, input.data(), &got))
        return -2;
    if (got < uint64_t(info.compressedSize) + lead)
        return 1;
    uint32_t in = info.compressedSize;
    uint32_t produced = info.uncompressedSize;
    if (!decompressor->Decompress(input.data() + lead, &in, out, &produced) || produced != info.uncompressedSize)
        return -1;
    return 0;
}

int ArchiveReader::DecodeWholeBlock(ArchiveBlockCacheEntry& entry)
{
    uint32_t block = uint32_t(entry.block);
    Decompressor* decompressor = nullptr;
    int result = CheckWholeBlock(block, decompressor);
    if (result != 0)
        return result;
    if (!entry.decoded.resize_uninitialized(m_BlockTable.blocks[block].uncompressedSize))
        return -1;
    result = DecodeWholeBlockInto(block, decompressor, entry.decoded.data(), entry.input);
    if (result == 0)
        entry.windowStart = 0;
    return result;
}

int ArchiveReader::DecodeNextChunk(ArchiveBlockCacheEntry& entry)
{
    uint32_t block = uint32_t(entry.block);
    const ArchiveBlockInfo& info = m_BlockTable.blocks[block];
    Decompressor* decompressor = GetDecompressor(info.Kind());
    if (decompressor == nullptr || entry.streamState == nullptr)
        return -1;
    entry.windowStart += entry.decoded.size();
    uint32_t chunk = std::min<uint32_t>(info.uncompressedSize - entry.windowStart, kArchiveStreamWindowSize);
    if (!entry.decoded.resize_uninitialized(chunk))
        return -1;
    if (chunk == 0)
        return 0;
    bool endsBlock = entry.windowStart + chunk == info.uncompressedSize;
    uint32_t produced = 0;
    int result = 1;
    for (;;)
    {
        if (entry.inputConsumed == entry.input.size() && entry.readSoFar < info.compressedSize)
        {
            uint32_t wanted = std::min<uint32_t>(info.compressedSize - entry.readSoFar, kArchiveStreamWindowSize);
            if (!entry.input.resize_uninitialized(wanted))
            {
                result = -1;
                break;
            }
            uint64_t got = 0;
            if (!ReadFromFile(m_BlockOffsets[block] + entry.readSoFar, wanted, entry.input.data(), &got))
            {
                result = -2;
                break;
            }
            entry.input.resize_uninitialized(uint32_t(got));
            entry.inputConsumed = 0;
            entry.readSoFar += uint32_t(got);
        }
        // The final step, whose end the decoder checks, comes only once every stored byte is in.
        bool final = endsBlock && entry.readSoFar >= info.compressedSize;
        if (entry.inputConsumed == entry.input.size() && !final)
        {
            result = 1;
            break;
        }
        uint32_t in = entry.input.size() - entry.inputConsumed;
        uint32_t out = chunk - produced;
        if (!decompressor->DecompressStream(entry.streamState, entry.input.data() + entry.inputConsumed, &in,
                                            entry.decoded.data() + produced, &out, final))
        {
            result = -1;
            break;
        }
        if (in == 0 && out == 0)
        {
            result = 1;
            break;
        }
        entry.inputConsumed += in;
        produced += out;
        if (produced == chunk)
        {
            result = 0;
            break;
        }
    }
    entry.decoded.resize_uninitialized(produced);
    return result;
}

void ArchiveReader::FreeCacheEntry(ArchiveBlockCacheEntry* entry)
{
    if (entry->streamState != nullptr)
    {
        if (Decompressor* decompressor = GetDecompressor(entry->streamKind))
            decompressor->EndStream(entry->streamState);
    }
    VELTO_DELETE(entry, kLabelFile);
}

void ArchiveReader::FreeAllCacheEntries()
{
    MutexLock lock(m_CacheMutex);
    for (ArchiveBlockCacheEntry* entry : m_CacheEntries)
        FreeCacheEntry(entry);
    m_CacheEntries.clear();
}
