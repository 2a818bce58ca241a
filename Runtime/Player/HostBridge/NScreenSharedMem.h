#pragma once

// The shared-memory block through which a host process on the same machine drives the player's screen
// size and input and receives its picture. The host creates, sizes and owns the block and initialises
// its process-shared mutex; the player only opens and maps it. The layout is a wire format between two
// 32-bit processes: every offset and the mutex's size are fixed.

#include "Runtime/Core/Text/EngineString.h"

#include <pthread.h>

#include <cstddef>
#include <cstdint>

constexpr uint32_t kNScreenMaxKeyEvents = 32;
constexpr uint32_t kNScreenHeaderSize = 320;
// 1280 x 720 pixels of 4 bytes.
constexpr uint32_t kNScreenMaxFramePixels = 1280 * 720;
constexpr uint32_t kNScreenFrameCapacity = kNScreenMaxFramePixels * 4;
constexpr const char* kNScreenNamePrefix = "VeltoRemoteGameNScreen";

// mouseButtonState values.
constexpr int32_t kNScreenButtonDown = 0;
constexpr int32_t kNScreenButtonUp = 1;
constexpr int32_t kNScreenButtonNothing = 2;

// The fields before the mutex: what the host writes and the player copies out once per exchange.
struct NScreenHeaderFields
{
    int32_t width;
    int32_t height;
    int32_t unused8;
    int32_t resetInput;
    int32_t mouseX;
    int32_t mouseY;
    int32_t mouseButton;
    int32_t mouseButtonState;
    int32_t keyEventCount;
    int32_t keyCodes[kNScreenMaxKeyEvents];
    int32_t keyEventTypes[kNScreenMaxKeyEvents];
};

struct NScreenHeader
{
    NScreenHeaderFields fields;
    pthread_mutex_t mutex;
    int32_t reserved316;
};

static_assert(sizeof(pthread_mutex_t) == 24, "the 32-bit x86 C library's mutex layout");
static_assert(offsetof(NScreenHeaderFields, width) == 0);
static_assert(offsetof(NScreenHeaderFields, height) == 4);
static_assert(offsetof(NScreenHeaderFields, resetInput) == 12);
static_assert(offsetof(NScreenHeaderFields, mouseX) == 16);
static_assert(offsetof(NScreenHeaderFields, mouseY) == 20);
static_assert(offsetof(NScreenHeaderFields, mouseButton) == 24);
static_assert(offsetof(NScreenHeaderFields, mouseButtonState) == 28);
static_assert(offsetof(NScreenHeaderFields, keyEventCount) == 32);
static_assert(offsetof(NScreenHeaderFields, keyCodes) == 36);
static_assert(offsetof(NScreenHeaderFields, keyEventTypes) == 164);
static_assert(sizeof(NScreenHeaderFields) == 292);
static_assert(offsetof(NScreenHeader, mutex) == 292);
static_assert(offsetof(NScreenHeader, reserved316) == 316);
static_assert(sizeof(NScreenHeader) == kNScreenHeaderSize);

// The answer of a lock attempt.
enum class NScreenLockResult
{
    kLocked,
    // Nothing mapped, the block smaller than the layout, or the lock not taken in time: skip the exchange.
    kUnavailable,
};

class NScreenSharedMem
{
public:
    // Fills the fields; nothing is opened. The name is the block's name without the leading "/".
    NScreenSharedMem(uint32_t frameCapacity, bool isCreator, const EngineString& name);
    ~NScreenSharedMem();
    NScreenSharedMem(const NScreenSharedMem&) = delete;
    NScreenSharedMem& operator=(const NScreenSharedMem&) = delete;

    // True when the block is mapped. Creates the object when it is missing (a host may start later and
    // size it); only the creator sizes it and initialises the mutex (process-shared and robust).
    bool Open();
    // Unmaps and closes; the creator also destroys the mutex and removes the name.
    void Close();

    bool IsMapped() const { return m_Header != nullptr; }
    // The object's current size as the system reports it; 0 when it cannot be asked.
    uint64_t GetObjectSize() const;
    // Whether the object holds the whole layout. The mapping must not be touched otherwise: pages past
    // the object's end fault.
    bool HoldsWholeBlock() const { return IsMapped() && GetObjectSize() >= m_TotalSize; }

    // Takes the block's mutex within the time limit; a lock whose owner died is made consistent and
    // taken. Checks the object's size first.
    NScreenLockResult Lock(uint32_t timeoutMilliseconds);
    void Unlock();

    NScreenHeader* GetHeader() const { return m_Header; }
    uint8_t* GetFrame() const { return m_Frame; }
    uint32_t GetTotalSize() const { return m_TotalSize; }
    uint32_t GetFrameCapacity() const { return m_TotalSize - kNScreenHeaderSize; }
    const EngineString& GetName() const { return m_Name; }
    int32_t GetDescriptor() const { return m_Fd; }

private:
    int32_t m_Fd = -1;
    uint32_t m_TotalSize;
    EngineString m_Name;
    bool m_IsCreator;
    NScreenHeader* m_Header = nullptr;
    uint8_t* m_Frame = nullptr;
};
