#include "Runtime/Files/OpenFileCache.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Text/FormatString.h"

#include <cstring>

namespace
{
constexpr int32_t kOpenFailedLine = 56;
}

OpenFileCache::OpenFileCache(MemoryLabel label) : m_Label(label) {}

OpenFileCache::~OpenFileCache()
{
    CloseAll();
}

File* OpenFileCache::Get(const EngineString& path)
{
    uint32_t now = ++m_UseCounter;
    // Free slots hold the empty path and no file: an empty path must not match them.
    if (path.empty())
        return nullptr;
    for (int32_t slot = 0; slot < kSlotCount; ++slot)
    {
        if (m_Paths[slot] == path)
        {
            m_LastUse[slot] = now;
            return &m_Files[slot];
        }
    }
    int32_t victim = 0;
    for (int32_t slot = 1; slot < kSlotCount; ++slot)
    {
        if (m_LastUse[slot] < m_LastUse[victim])
            victim = slot;
    }
    if (m_Files[victim].IsOpen())
        m_Files[victim].Close();
    if (m_Files[victim].Open(path, kFileOpenRead, 0))
    {
        m_LastUse[victim] = now;
        m_Paths[victim] = path;
        return &m_Files[victim];
    }
    EngineString message = FormatString("Could not open file %s for read", path.c_str());
    LogMessage(message.c_str(), 0, "", kOpenFailedLine, kLogModeError);
    m_LastUse[victim] = 0;
    m_Paths[victim] = EngineString(kLabelString);
    return nullptr;
}

void OpenFileCache::FreeSlot(int32_t slot)
{
    m_Files[slot].Close();
    m_Paths[slot] = EngineString(kLabelString);
    m_LastUse[slot] = 0;
}

bool OpenFileCache::Close(const EngineString& path)
{
    for (int32_t slot = 0; slot < kSlotCount; ++slot)
    {
        if (!m_Paths[slot].empty() && m_Paths[slot] == path)
        {
            FreeSlot(slot);
            return true;
        }
    }
    return false;
}

void OpenFileCache::CloseAll()
{
    for (int32_t slot = 0; slot < kSlotCount; ++slot)
    {
        if (m_Files[slot].IsOpen() || !m_Paths[slot].empty())
            FreeSlot(slot);
    }
}
