#pragma once

// A reader/writer lock on one 32-bit status word changed only by compare-and-swap, with two counting
// semaphores on which waiting threads sleep. Many readers may hold it at once, one writer alone.
// Writers are preferred: once a writer waits, arriving readers queue behind it, and the leaving writer
// lets every queued reader in as one batch. Not re-entrant, and a shared hold cannot be upgraded.
//
// The uncontended acquire and release are one compare-and-swap each and make no system call. A field
// of the status word that would overflow, a release without a hold, or a semaphore that fails to wait
// or post (other than an interrupted wait, which is retried) leaves the lock unusable: it is reported
// and the process ends.

#include "Runtime/Core/Threads/Semaphore.h"

#include <atomic>
#include <cstdint>

class ReadWriteLock
{
public:
    ReadWriteLock() = default;
    ReadWriteLock(const ReadWriteLock&) = delete;
    ReadWriteLock& operator=(const ReadWriteLock&) = delete;

    void ReadLock()
    {
        uint32_t old = m_Status.load(std::memory_order_relaxed);
        if (Writers(old) == 0 && Readers(old) < kFieldMax &&
            m_Status.compare_exchange_strong(old, old + kReaderUnit, std::memory_order_seq_cst))
            return;
        ReadLockSlow();
    }
    void ReadUnlock()
    {
        uint32_t old = m_Status.load(std::memory_order_relaxed);
        if (Writers(old) == 0 && Readers(old) > 0 &&
            m_Status.compare_exchange_strong(old, old - kReaderUnit, std::memory_order_seq_cst))
            return;
        ReadUnlockSlow();
    }
    void WriteLock()
    {
        uint32_t expected = 0;
        if (m_Status.compare_exchange_strong(expected, kWriterUnit, std::memory_order_seq_cst))
            return;
        WriteLockSlow();
    }
    void WriteUnlock()
    {
        uint32_t expected = kWriterUnit;
        if (m_Status.compare_exchange_strong(expected, 0, std::memory_order_seq_cst))
            return;
        WriteUnlockSlow();
    }

    // The three fields of the status word, for diagnostics and tests.
    uint32_t GetActiveReaders() const { return Readers(m_Status.load()); }
    uint32_t GetWaitingReaders() const { return WaitingReaders(m_Status.load()); }
    uint32_t GetWriters() const { return Writers(m_Status.load()); }

private:
    // readers: bits 0 to 10; waiting readers: bits 11 to 21; writers (holding or waiting): bits 22 to 31.
    static constexpr uint32_t kReaderUnit = 1u;
    static constexpr uint32_t kWaitingReaderUnit = 1u << 11;
    static constexpr uint32_t kWriterUnit = 1u << 22;
    static constexpr uint32_t kReaderMask = 0x7FFu;
    static constexpr uint32_t kWaitingReaderMask = 0x7FFu << 11;
    // Each field is read as a signed number of its width, so the largest usable counts are these.
    static constexpr uint32_t kFieldMax = 1023;
    static constexpr uint32_t kWriterMax = 511;

    static uint32_t Readers(uint32_t status) { return status & kReaderMask; }
    static uint32_t WaitingReaders(uint32_t status) { return (status & kWaitingReaderMask) >> 11; }
    static uint32_t Writers(uint32_t status) { return status >> 22; }

    void ReadLockSlow();
    void ReadUnlockSlow();
    void WriteLockSlow();
    void WriteUnlockSlow();

    std::atomic<uint32_t> m_Status{0};
    Semaphore m_ReaderSemaphore;
    Semaphore m_WriterSemaphore;
};

// Holds a lock shared, or exclusively, for a scope.
class ReadLockScope
{
public:
    explicit ReadLockScope(ReadWriteLock& lock) : m_Lock(lock) { m_Lock.ReadLock(); }
    ~ReadLockScope() { m_Lock.ReadUnlock(); }
    ReadLockScope(const ReadLockScope&) = delete;
    ReadLockScope& operator=(const ReadLockScope&) = delete;

private:
    ReadWriteLock& m_Lock;
};

class WriteLockScope
{
public:
    explicit WriteLockScope(ReadWriteLock& lock) : m_Lock(lock) { m_Lock.WriteLock(); }
    ~WriteLockScope() { m_Lock.WriteUnlock(); }
    WriteLockScope(const WriteLockScope&) = delete;
    WriteLockScope& operator=(const WriteLockScope&) = delete;

private:
    ReadWriteLock& m_Lock;
};
