#include "Runtime/Files/OpenFileCache.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Text/FormatString.h"

#include <cstring>

#include <emmintrin.h>

namespace
{
constexpr int32_t kOpenFailedLine = 56;

// Whether every step of `length` bytes compares equal, the last step (which may overlap the ones before
// it) first; `length` is at least one step.
template <uint32_t kStep, typename SameStep>
inline bool SameInSteps(uint32_t length, SameStep sameStep)
{
    if (!sameStep(length - kStep))
        return false;
    for (uint32_t at = 0; at + kStep < length; at += kStep)
    {
        if (!sameStep(at))
            return false;
    }
    return true;
}

// Equal lengths and bytes, compared inline in the widest loads that stay inside both texts, the last
// ones first: paths in one folder differ in their last characters, so a slot holding a neighbour of the
// path is told apart at the first compare.
inline bool SameText(const EngineString& a, const EngineString& b)
{
    uint32_t length = a.size();
    if (length != b.size())
        return false;
    const char* x = a.data();
    const char* y = b.data();
    if (length >= 16)
    {
        return SameInSteps<16>(length,
                               [x, y](uint32_t at)
                               {
                                   __m128i blockX = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + at));
                                   __m128i blockY = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + at));
                                   return _mm_movemask_epi8(_mm_cmpeq_epi8(blockX, blockY)) == 0xFFFF;
                               });
    }
    if (length >= 4)
    {
        return SameInSteps<4>(length,
                              [x, y](uint32_t at)
                              {
                                  uint32_t wordX;
                                  uint32_t wordY;
                                  std::memcpy(&wordX, x + at, 4);
                                  std::memcpy(&wordY, y + at, 4);
                                  return wordX == wordY;
                              });
    }
    for (uint32_t at = 0; at < length; ++at)
    {
        if (x[at] != y[at])
            return false;
    }
    return true;
}
} // namespace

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
    // No two slots hold one text (a slot takes a text only after a look found it nowhere), so the slot of
    // the last hit, when it matches, is the first match in slot order too.
    int32_t slot = m_LastHit;
    if (!SameText(m_Paths[slot], path))
    {
        slot = FindSlot(path);
        if (slot < 0)
            return OpenVictim(path, now);
        m_LastHit = slot;
    }
    m_LastUse[slot] = now;
    return &m_Files[slot];
}

int32_t OpenFileCache::FindSlot(const EngineString& path) const
{
    for (int32_t slot = 0; slot < kSlotCount; ++slot)
    {
        if (SameText(m_Paths[slot], path))
            return slot;
    }
    return -1;
}

File* OpenFileCache::OpenVictim(const EngineString& path, uint32_t now)
{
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
        // Copied, never shared: a path over text its caller owns may change or go while the slot stays.
        // Without its copy (out of memory, reported) the slot could not be told apart and is left free.
        if (!m_Paths[victim].Assign(path.data(), path.size()))
        {
            FreeSlot(victim);
            return nullptr;
        }
        m_LastUse[victim] = now;
        m_LastHit = victim;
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
    // A free slot's empty text matches an empty path but holds no file.
    int32_t slot = path.empty() ? -1 : FindSlot(path);
    if (slot < 0)
        return false;
    FreeSlot(slot);
    return true;
}

void OpenFileCache::CloseAll()
{
    for (int32_t slot = 0; slot < kSlotCount; ++slot)
    {
        if (m_Files[slot].IsOpen() || !m_Paths[slot].empty())
            FreeSlot(slot);
    }
}
