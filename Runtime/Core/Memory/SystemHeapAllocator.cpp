#include "Runtime/Core/Memory/SystemHeapAllocator.h"

#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/PaddedBlockHeader.h"
#include "Runtime/Core/Memory/SystemMemory.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace
{
using Word = uintptr_t;
static_assert(sizeof(Word) == 4, "the address bitmap covers a 32-bit address space");

constexpr int kLevels = 4;
// Pointer (or, in the leaf, bit-word) entries per table; each table ends with its block count.
constexpr uint32_t kEntries[kLevels] = {128, 128, 32, 16};
constexpr uint32_t kShift[kLevels] = {25, 18, 13, 9};
constexpr uint32_t kGranuleShift = 4;
constexpr size_t kMinimumAlignment = size_t(1) << kGranuleShift;

constexpr size_t TableBytes(int level)
{
    return (kEntries[level] + 1) * sizeof(Word);
}
static_assert(TableBytes(0) == 516 && TableBytes(1) == 516 && TableBytes(2) == 132 && TableBytes(3) == 68);

uint32_t IndexAt(int level, uintptr_t address)
{
    return uint32_t(address >> kShift[level]) & (kEntries[level] - 1);
}

Word BitOf(uintptr_t address)
{
    return Word(1) << ((address >> kGranuleShift) & 31);
}

} // namespace

// A table is an array of words: its entries followed by the count of blocks registered below it.
struct SystemHeapAllocator::Table
{
    Word words[1];
};

// Made outside the mutex and uncounted until a table joins the bitmap; what is left is released.
struct SystemHeapAllocator::TableReserve
{
    Table* tables[kLevels] = {};

    bool Fill()
    {
        for (int level = 0; level < kLevels; ++level)
        {
            tables[level] = static_cast<Table*>(SystemMemoryAllocateZeroed(kEntries[level] + 1, sizeof(Word)));
            if (!tables[level])
                return false;
        }
        return true;
    }
    ~TableReserve()
    {
        for (Table* table : tables)
            SystemMemoryRelease(table);
    }
};

namespace
{
Word* Slots(SystemHeapAllocator::Table* table)
{
    return reinterpret_cast<Word*>(table);
}
} // namespace

SystemHeapAllocator::SystemHeapAllocator(const char* name) : MemoryAllocator(name) {}

SystemHeapAllocator::~SystemHeapAllocator()
{
    // Blocks still alive stay allocated; only the bitmap goes.
    MutexLock lock(m_Mutex);
    ReleaseSubtree(m_Root, 0);
    m_Root = nullptr;
}

void* SystemHeapAllocator::Allocate(size_t size, int alignment)
{
    size_t align = std::max(size_t(alignment > 0 ? alignment : 0), kMinimumAlignment);
    size_t rawSize;
    if ((align & (align - 1)) != 0 || !PaddedBlockHeader::RawSize(size, align, &rawSize))
        return nullptr;
    void* raw = SystemMemoryAllocate(rawSize);
    if (!raw)
        return nullptr;
    void* p = PaddedBlockHeader::Layout(raw, size, align);
    if (!Register(p, size))
    {
        SystemMemoryRelease(raw);
        return nullptr;
    }
    return p;
}

void SystemHeapAllocator::Deallocate(void* p)
{
    if (!p)
        return;
    if (!Unregister(p, true))
    {
        CoreLogReportFormat(kLogModeSevereError, __FILE__, __LINE__, "%s: freeing %p, which is not one of its blocks.",
                            GetName(), p);
        return;
    }
    SystemMemoryRelease(PaddedBlockHeader::GetRawBuffer(p));
}

void* SystemHeapAllocator::Reallocate(void* p, size_t size, int alignment)
{
    if (!p)
        return Allocate(size, alignment);
    size_t align = std::max(size_t(alignment > 0 ? alignment : 0), kMinimumAlignment);
    size_t rawSize;
    if ((align & (align - 1)) != 0 || !PaddedBlockHeader::RawSize(size, align, &rawSize))
        return nullptr;

    size_t oldSize = PaddedBlockHeader::GetSize(p);
    uint32_t oldPad = PaddedBlockHeader::GetPad(p);
    // A block made at a larger alignment may sit further into its buffer than the new pad; keep the
    // whole of the bytes that survive the resize.
    size_t kept = std::min(oldSize, size);
    rawSize = std::max(rawSize, size_t(oldPad) + 4 + kept);

    // Once the system resize has moved the buffer, the old block is gone: registering the new one
    // must not then fail for want of a table. The tables it could need are made first, while a
    // refusal still leaves the block as it was.
    TableReserve reserve;
    if (!reserve.Fill())
    {
        CoreLogReportFormat(kLogModeSevereError, __FILE__, __LINE__, "%s: out of memory for the block table of %p.",
                            GetName(), p);
        return nullptr;
    }

    // The old address may be handed out again once the buffer moves, so its bit goes first; its
    // tables stay until the new block is registered.
    if (!Unregister(p, false))
    {
        CoreLogReportFormat(kLogModeSevereError, __FILE__, __LINE__, "%s: resizing %p, which is not one of its blocks.",
                            GetName(), p);
        return nullptr;
    }
    void* raw = PaddedBlockHeader::GetRawBuffer(p);
    uint8_t* resized = static_cast<uint8_t*>(SystemMemoryResize(raw, rawSize));
    if (!resized)
    {
        // The block stays allocated and is registered again.
        Register(p, oldSize, &reserve);
        return nullptr;
    }

    uint32_t newPad = PaddedBlockHeader::PadFor(resized, align);
    if (newPad != oldPad)
        std::memmove(resized + newPad + 4, resized + oldPad + 4, kept);
    void* result = PaddedBlockHeader::Layout(resized, size, align);
    Register(result, size, &reserve);
    MutexLock lock(m_Mutex);
    PruneEmptyTables(reinterpret_cast<uintptr_t>(p));
    return result;
}

bool SystemHeapAllocator::Contains(const void* p) const
{
    uintptr_t address = reinterpret_cast<uintptr_t>(p);
    if ((address & (kMinimumAlignment - 1)) != 0)
        return false;
    MutexLock lock(m_Mutex);
    return IsBitSet(address);
}

size_t SystemHeapAllocator::GetPtrSize(const void* p) const
{
    return PaddedBlockHeader::GetSize(p);
}

bool SystemHeapAllocator::Register(void* p, size_t size, TableReserve* reserve)
{
    MutexLock lock(m_Mutex);
    if (!SetBit(reinterpret_cast<uintptr_t>(p), reserve))
        return false;
    m_BookKeepingMemoryUsage += kBlockOverhead;
    ++m_NumAllocations;
    m_TotalAllocatedBytes += size;
    m_PeakAllocatedBytes = std::max(m_PeakAllocatedBytes, m_TotalAllocatedBytes);
    m_TotalReservedBytes += size + kBlockOverhead;
    return true;
}

bool SystemHeapAllocator::Unregister(void* p, bool releaseEmptyTables)
{
    uintptr_t address = reinterpret_cast<uintptr_t>(p);
    if ((address & (kMinimumAlignment - 1)) != 0)
        return false;
    MutexLock lock(m_Mutex);
    if (!ClearBit(address))
        return false;
    if (releaseEmptyTables)
        PruneEmptyTables(address);
    size_t size = PaddedBlockHeader::GetSize(p);
    m_BookKeepingMemoryUsage -= kBlockOverhead;
    --m_NumAllocations;
    m_TotalAllocatedBytes -= size;
    m_TotalReservedBytes -= size + kBlockOverhead;
    return true;
}

bool SystemHeapAllocator::SetBit(uintptr_t address, TableReserve* reserve)
{
    Table* path[kLevels];
    Table** slot = &m_Root;
    for (int level = 0; level < kLevels; ++level)
    {
        if (!*slot)
        {
            *slot = MakeTable(level, reserve);
            if (!*slot)
            {
                // Tables just made for this path hold nothing yet.
                PruneEmptyTables(address);
                return false;
            }
        }
        path[level] = *slot;
        if (level + 1 < kLevels)
            slot = reinterpret_cast<Table**>(&Slots(*slot)[IndexAt(level, address)]);
    }
    Word& word = Slots(path[kLevels - 1])[IndexAt(kLevels - 1, address)];
    if ((word & BitOf(address)) == 0)
    {
        word |= BitOf(address);
        for (int level = 0; level < kLevels; ++level)
            ++Slots(path[level])[kEntries[level]];
    }
    return true;
}

bool SystemHeapAllocator::ClearBit(uintptr_t address)
{
    Table* path[kLevels];
    Table* table = m_Root;
    for (int level = 0; level < kLevels; ++level)
    {
        if (!table)
            return false;
        path[level] = table;
        if (level + 1 < kLevels)
            table = reinterpret_cast<Table*>(Slots(table)[IndexAt(level, address)]);
    }
    Word& word = Slots(path[kLevels - 1])[IndexAt(kLevels - 1, address)];
    if ((word & BitOf(address)) == 0)
        return false;
    word &= ~BitOf(address);
    for (int level = 0; level < kLevels; ++level)
        --Slots(path[level])[kEntries[level]];
    return true;
}

bool SystemHeapAllocator::IsBitSet(uintptr_t address) const
{
    Table* table = m_Root;
    for (int level = 0; level + 1 < kLevels && table; ++level)
        table = reinterpret_cast<Table*>(Slots(table)[IndexAt(level, address)]);
    return table && (Slots(table)[IndexAt(kLevels - 1, address)] & BitOf(address)) != 0;
}

void SystemHeapAllocator::PruneEmptyTables(uintptr_t address)
{
    Table** slots[kLevels];
    int depth = 0;
    for (Table** slot = &m_Root; depth < kLevels && *slot; ++depth)
    {
        slots[depth] = slot;
        if (depth + 1 < kLevels)
            slot = reinterpret_cast<Table**>(&Slots(*slot)[IndexAt(depth, address)]);
    }
    for (int level = depth - 1; level >= 0; --level)
    {
        Table* table = *slots[level];
        if (Slots(table)[kEntries[level]] != 0)
            break;
        // Empty tables kept below it for an undo go with it.
        ReleaseSubtree(table, level);
        *slots[level] = nullptr;
    }
}

SystemHeapAllocator::Table* SystemHeapAllocator::MakeTable(int level, TableReserve* reserve)
{
    Table* table = nullptr;
    if (reserve)
        std::swap(table, reserve->tables[level]);
    else
        table = static_cast<Table*>(SystemMemoryAllocateZeroed(kEntries[level] + 1, sizeof(Word)));
    if (table)
        m_BookKeepingMemoryUsage += TableBytes(level);
    return table;
}

void SystemHeapAllocator::ReleaseSubtree(Table* table, int level)
{
    if (!table)
        return;
    if (level + 1 < kLevels)
        for (uint32_t i = 0; i < kEntries[level]; ++i)
            ReleaseSubtree(reinterpret_cast<Table*>(Slots(table)[i]), level + 1);
    m_BookKeepingMemoryUsage -= TableBytes(level);
    SystemMemoryRelease(table);
}
