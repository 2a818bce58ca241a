#pragma once

// The player's half of the host bridge: with the command-line argument "nscreenid <number>" the player
// opens the host's shared-memory block and, once per frame under the block's mutex, makes its screen
// the size the host asks for, copies its last picture into the block and takes over the host's mouse
// and key state. Without the argument nothing of this exists but the registered class and the module's
// callbacks. Main thread only.

#include "Runtime/Objects/Object.h"
#include "Runtime/Player/HostBridge/NScreenSharedMem.h"

#include <cstdint>

class GfxDevice;
class InputManager;
class ScreenManager;

// How long an exchange waits for the block's mutex before it skips the frame: a host that died holding
// it must not stop the player.
constexpr uint32_t kNScreenLockTimeoutMilliseconds = 10;
constexpr uint32_t kNScreenBridgeHideFlags = 61;

class NScreenBridge : public Object
{
public:
    static constexpr int32_t kPersistentTypeID = 280;

    NScreenBridge(MemoryLabel label, CreationMode mode);
    ~NScreenBridge() override;

    static TypeRecord s_Type;
    const TypeRecord* GetType() const override { return &s_Type; }
    static void RegisterClass();

    // Stores the id, builds the channel of "VeltoRemoteGameNScreen<id>" and opens it.
    void Connect(int32_t id);
    // id -1; closes and frees the channel.
    void Disconnect();
    // The per-frame exchange over the current device and the player's screen; nothing while the id is
    // below 0.
    void Update();
    // The exchange itself; a missing device or screen skips it.
    void UpdateWith(GfxDevice* device, ScreenManager* screen);

    int32_t GetId() const { return m_Id; }
    NScreenSharedMem* GetChannel() const { return m_Channel; }

private:
    int32_t m_Id = -1;
    NScreenSharedMem* m_Channel = nullptr;
};

// The fourth byte of every 4-byte pixel to 255, in one pass.
void ForceOpaqueAlpha(uint8_t* pixels, uint32_t pixelCount);

// Module row 7: the class and the module's callbacks. RegisterNScreenModule registers the class (run with
// the module classes); InstallNScreenModule puts the callbacks into the module's row.
void RegisterNScreenModule();
void InstallNScreenModule();
// The module's callbacks: start makes and connects the bridge when the command line names one, and
// installs the per-frame step and the shutdown disconnect; clean-up disconnects and destroys it.
void InitializeNScreen();
void CleanupNScreen();

// The bridge start-up made, or null.
NScreenBridge* GetNScreenBridge();

// Mouse events for the immediate-mode GUI from the input manager's state since the previous call:
// moves and drags, and presses and releases of the first two buttons.
void SynthesizeGUIMouseEvents(int32_t displayIndex);
void SynthesizeGUIMouseEvents(int32_t displayIndex, const InputManager& input, float screenHeight);
// The previous mouse position and button states the GUI events compare with; a new connection starts
// them again.
void ResetSynthesizedMouseState();
