#pragma once

// A reader/writer spin lock on one 32-bit word: 0 free, n > 0 readers inside, kWriterHolds one writer
// inside. For short holds over registries that any thread may read (names, tags, texture maps): nothing
// sleeps and nothing allocates, so it can live in a constant-initialised global that static initialisers
// reach before main. Readers do not wait for a waiting writer, so a steady stream of readers can hold a
// writer off; not re-entrant, and a read hold cannot be upgraded.

#include <atomic>
#include <cstdint>

class ReadWriteSpinLock
{
public:
    static constexpr int32_t kWriterHolds = -15;

    constexpr ReadWriteSpinLock() = default;
    ReadWriteSpinLock(const ReadWriteSpinLock&) = delete;
    ReadWriteSpinLock& operator=(const ReadWriteSpinLock&) = delete;

    void ReadLock()
    {
        int32_t observed = 0;
        while (
            !m_Word.compare_exchange_weak(observed, observed + 1, std::memory_order_acquire, std::memory_order_relaxed))
        {
            if (observed == kWriterHolds)
            {
                Pause();
                observed = 0;
            }
        }
    }
    void ReadUnlock() { m_Word.fetch_sub(1, std::memory_order_release); }

    void WriteLock()
    {
        int32_t expected = 0;
        while (
            !m_Word.compare_exchange_weak(expected, kWriterHolds, std::memory_order_acquire, std::memory_order_relaxed))
        {
            Pause();
            expected = 0;
        }
    }
    void WriteUnlock() { m_Word.store(0, std::memory_order_release); }

    // The word itself, for diagnostics and tests.
    int32_t GetState() const { return m_Word.load(std::memory_order_relaxed); }

private:
    static void Pause()
    {
#if defined(__i386__) || defined(__x86_64__)
        __builtin_ia32_pause();
#endif
    }

    std::atomic<int32_t> m_Word{0};
};

class ReadSpinLockScope
{
public:
    explicit ReadSpinLockScope(ReadWriteSpinLock& lock) : m_Lock(lock) { m_Lock.ReadLock(); }
    ~ReadSpinLockScope() { m_Lock.ReadUnlock(); }
    ReadSpinLockScope(const ReadSpinLockScope&) = delete;
    ReadSpinLockScope& operator=(const ReadSpinLockScope&) = delete;

private:
    ReadWriteSpinLock& m_Lock;
};

class WriteSpinLockScope
{
public:
    explicit WriteSpinLockScope(ReadWriteSpinLock& lock) : m_Lock(lock) { m_Lock.WriteLock(); }
    ~WriteSpinLockScope() { m_Lock.WriteUnlock(); }
    WriteSpinLockScope(const WriteSpinLockScope&) = delete;
    WriteSpinLockScope& operator=(const WriteSpinLockScope&) = delete;

private:
    ReadWriteSpinLock& m_Lock;
};
