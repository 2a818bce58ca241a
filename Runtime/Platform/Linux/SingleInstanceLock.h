#pragma once

// Lets one copy of a game run per user: an advisory lock on the file "Lock" in the game's preferences
// folder. Only the lock counts, never the file's presence, so a copy that quit or crashed blocks nobody.
// Main thread, start-up only.

#include "Runtime/Core/Text/EngineString.h"

#include <cstdint>

class SingleInstanceLock
{
public:
    // Creates (or empties) the lock file. The descriptor is not inherited by programs the player starts,
    // so a browser opened from the game cannot keep the lock after the player ends. A failure prints
    // "Error opening %s: %s\n" and leaves the lock unenforced; an empty folder counts as a failure.
    explicit SingleInstanceLock(const EngineString& folder);
    virtual ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // Takes the lock without waiting. True when another process holds it, and after any other lock error
    // ("Error acquiring lock on %s: %s\n"); false when this process now holds it or the file could not
    // be created.
    bool IsOtherInstanceRunning();

    const EngineString& GetPath() const { return m_Path; }

private:
    EngineString m_Path;
    int32_t m_Fd = -1;
};
