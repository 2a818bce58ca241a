#pragma once

// Ten files kept open for reading between requests, keyed by the exact path text they were asked for;
// the least recently used slot is reopened for a path not among them. The owner serialises every use.

#include "Runtime/Core/Memory/MemoryLabel.h"
#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Files/File.h"

#include <cstdint>

class OpenFileCache
{
public:
    static constexpr int32_t kSlotCount = 10;

    explicit OpenFileCache(MemoryLabel label);
    ~OpenFileCache();
    OpenFileCache(const OpenFileCache&) = delete;
    OpenFileCache& operator=(const OpenFileCache&) = delete;

    // The open file for the path, or null when it cannot be opened ("Could not open file %s for read" is
    // logged and the slot chosen for it is left free). An empty path gets null without a report.
    File* Get(const EngineString& path);
    // Closes the slot opened with exactly this path text; false when there is none.
    bool Close(const EngineString& path);
    void CloseAll();

    // For tests and statistics: whether a slot holds an open file, and its path.
    bool IsSlotOpen(int32_t slot) const { return m_Files[slot].IsOpen(); }
    const EngineString& SlotPath(int32_t slot) const { return m_Paths[slot]; }

private:
    // The slot opened with exactly this text, or -1.
    int32_t FindSlot(const EngineString& path) const;
    File* OpenVictim(const EngineString& path, uint32_t now);
    void FreeSlot(int32_t slot);

    MemoryLabel m_Label;
    File m_Files[kSlotCount];
    EngineString m_Paths[kSlotCount];
    uint32_t m_LastUse[kSlotCount] = {};
    uint32_t m_UseCounter = 0;
    // The slot of the last hit, looked at first: a source reads many blocks of one file in a row. Any slot
    // may be named here, as its text is compared all the same.
    int32_t m_LastHit = 0;
};
