#include "Runtime/Player/HostBridge/NScreenBridge.h"

#include "Runtime/Core/Registries/CommandLine.h"
#include "Runtime/Core/Registries/EngineCallbacks.h"
#include "Runtime/Core/Registries/ModuleRegistrationCallbacks.h"
#include "Runtime/Core/Registries/PlayerLoopCallbacks.h"
#include "Runtime/Core/Text/NumberConversion.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Platform/Linux/Input/InputEventQueue.h"
#include "Runtime/Platform/Linux/Input/InputManager.h"
#include "Runtime/Platform/Linux/Window/ScreenManagerLinux.h"
#include "Runtime/Serialization/ObjectStore/AwakeQueue.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstdlib>
#include <cstring>

TypeRecord NScreenBridge::s_Type;

namespace
{
constexpr uint32_t kNScreenModuleRow = 7;

NScreenBridge* s_Bridge = nullptr;

// What the exchange and the GUI events compare with.
struct SynthesizedMouseState
{
    float previousX = 0.0f;
    float previousY = 0.0f;
    bool previousFirst = false;
    bool previousSecond = false;
};
SynthesizedMouseState s_Mouse;

// A frame is copied only when the host's size is positive and fits the block: the sizes come from another
// process.
bool FrameFits(int32_t width, int32_t height, uint32_t frameCapacity)
{
    return width > 0 && height > 0 && int64_t(width) * int64_t(height) <= int64_t(frameCapacity / 4);
}

void ApplyHostInput(const NScreenHeaderFields& host, InputManager& input)
{
    if (host.mouseButtonState == kNScreenButtonDown || host.mouseButtonState == kNScreenButtonUp)
    {
        // In 64 bits: the button number is the host's and may be anything.
        const int64_t code = int64_t(kFirstMouseButtonKey) + host.mouseButton;
        if (code >= 0 && code < kKeyCodeCount)
            input.SetKeyState(KeyCode(code), host.mouseButtonState == kNScreenButtonDown);
    }
    const int32_t count = host.keyEventCount < 0 ? 0 : std::min<int32_t>(host.keyEventCount, kNScreenMaxKeyEvents);
    for (int32_t i = 0; i < count; ++i)
    {
        if (host.keyEventTypes[i] == InputEvent::kKeyDown)
            input.SetKeyState(host.keyCodes[i], true);
        else if (host.keyEventTypes[i] == InputEvent::kKeyUp)
            input.SetKeyState(host.keyCodes[i], false);
    }
    const float x = float(host.mouseX);
    const float y = float(host.mouseY);
    input.m_MousePosition = {x, y};
    input.m_MouseDelta = {x - s_Mouse.previousX, y - s_Mouse.previousY};
    input.m_MouseScrollDelta = {0.0f, 0.0f};
    s_Mouse.previousX = x;
    s_Mouse.previousY = y;
}

InputEvent MakeMouseEvent(int32_t displayIndex, const InputManager& input, float screenHeight, int32_t button)
{
    InputEvent event(displayIndex);
    event.mousePosition = {input.m_MousePosition.x, screenHeight - input.m_MousePosition.y};
    event.delta = {input.m_MouseDelta.x, input.m_MouseDelta.y};
    event.button = button;
    event.pressure = 1.0f;
    event.clickCount = 1;
    return event;
}

void PushButtonChange(int32_t displayIndex, const InputManager& input, float screenHeight, int32_t button, bool pressed)
{
    InputEventQueue& queue = GetInputEventQueue();
    InputEvent event = MakeMouseEvent(displayIndex, input, screenHeight, button);
    if (pressed)
    {
        event.type = InputEvent::kMouseDown;
        queue.Push(event);
        return;
    }
    event.type = InputEvent::kMouseUp;
    queue.Push(event);
    // A release far outside every control, so the GUI drops whatever the button held.
    InputEvent away(displayIndex);
    away.type = InputEvent::kMouseUp;
    away.mousePosition = {FLT_MAX, FLT_MAX};
    queue.Push(away);
}

void HostBridgeUpdateStep()
{
    if (s_Bridge != nullptr)
        s_Bridge->Update();
}

void DisconnectHostBridge()
{
    if (s_Bridge != nullptr)
        s_Bridge->Disconnect();
}

// The module adds nothing to the binding registration.
void RegisterNScreenBindings() {}
} // namespace

NScreenBridge::NScreenBridge(MemoryLabel label, CreationMode) : Object(label) {}

NScreenBridge::~NScreenBridge()
{
    Disconnect();
}

void NScreenBridge::RegisterClass()
{
    ClassRegistry::RegisterType(MakeTypeRegistration(s_Type, &Object::s_Type, "NScreenBridge", kPersistentTypeID,
                                                     DefaultObjectFactory<NScreenBridge>, sizeof(NScreenBridge)));
}

void NScreenBridge::Connect(int32_t id)
{
    Disconnect();
    m_Id = id;
    ResetSynthesizedMouseState();
    EngineString name(kNScreenNamePrefix);
    name += FormatInt(id);
    m_Channel = VELTO_NEW(NScreenSharedMem, kLabelDefault)(kNScreenFrameCapacity, false, name);
    // A failed open is not retried; the per-frame size check covers a host that sizes the block later.
    m_Channel->Open();
}

void NScreenBridge::Disconnect()
{
    m_Id = -1;
    VELTO_DELETE(m_Channel, kLabelDefault);
    m_Channel = nullptr;
}

void NScreenBridge::Update()
{
    if (m_Id < 0)
        return;
    UpdateWith(CurrentGfxDeviceOrMain(), GetScreenManager());
}

void NScreenBridge::UpdateWith(GfxDevice* device, ScreenManager* screen)
{
    if (m_Id < 0 || m_Channel == nullptr || device == nullptr || screen == nullptr)
        return;
    // Checks the block's size before anything touches it, and gives up on a lock held too long.
    if (m_Channel->Lock(kNScreenLockTimeoutMilliseconds) != NScreenLockResult::kLocked)
        return;

    // One copy of what the host wrote: the sizes and the count are read once and checked on the copy.
    NScreenHeader* shared = m_Channel->GetHeader();
    NScreenHeaderFields host;
    std::memcpy(&host, &shared->fields, sizeof(host));

    const int32_t width = screen->GetWidth();
    const int32_t height = screen->GetHeight();
    if (host.width == width && host.height == height)
    {
        if (FrameFits(width, height, m_Channel->GetFrameCapacity()) && device->IsValidState())
        {
            device->CaptureScreenshot(0, 0, width, height, m_Channel->GetFrame());
            ForceOpaqueAlpha(m_Channel->GetFrame(), uint32_t(width) * uint32_t(height));
        }
    }
    else if (host.width > 0 && host.height > 0)
    {
        screen->RequestResolution(host.width, host.height, false, 0);
    }

    InputManager* input = GetInputManager();
    if (input != nullptr)
        ApplyHostInput(host, *input);
    shared->fields.keyEventCount = 0;
    if (host.resetInput != 0)
    {
        if (input != nullptr)
        {
            input->ResetInputAxes();
            input->Reset();
        }
        shared->fields.mouseButtonState = kNScreenButtonNothing;
        shared->fields.keyEventCount = 0;
        shared->fields.resetInput = 0;
    }
    if (input != nullptr)
        SynthesizeGUIMouseEvents(0, *input, float(height));
    m_Channel->Unlock();
}

void ForceOpaqueAlpha(uint8_t* pixels, uint32_t pixelCount)
{
    // Stores only, no read of the picture: the fourth byte of each pixel, four pixels per step.
    uint8_t* alpha = pixels + 3;
    uint32_t i = 0;
    for (; i + 4 <= pixelCount; i += 4, alpha += 16)
    {
        alpha[0] = 255;
        alpha[4] = 255;
        alpha[8] = 255;
        alpha[12] = 255;
    }
    for (; i < pixelCount; ++i, alpha += 4)
        *alpha = 255;
}

void RegisterNScreenModule()
{
    NScreenBridge::RegisterClass();
}

void InstallNScreenModule()
{
    GetStaticModuleTable().Install(
        kNScreenModuleRow, StaticModuleCallbacks{&InitializeNScreen, &RegisterNScreenBindings, &CleanupNScreen});
}

void InitializeNScreen()
{
    // One bridge per process, whoever starts the module again.
    if (s_Bridge != nullptr || !HasCommandLineArgument("nscreenid"))
        return;
    const EngineString value = GetCommandLineArgumentValue("nscreenid");
    Object* object = Object::Produce(&NScreenBridge::s_Type, 0, kLabelBaseObject, kCreateDefault);
    if (object == nullptr)
        return;
    NScreenBridge* bridge = static_cast<NScreenBridge*>(object);
    bridge->Reset();
    bridge->AwakeAfterLoad(kInstantiateOrCreateFromCode);
    s_Bridge = bridge;
    bridge->SetHideFlags(kNScreenBridgeHideFlags);

    // Text that is not a number gives 0; out of range is held to the 32-bit range.
    const long parsed = std::strtol(value.c_str(), nullptr, 10);
    const int32_t id = parsed > INT32_MAX ? INT32_MAX : parsed < INT32_MIN ? INT32_MIN : int32_t(parsed);
    bridge->Connect(id);

    GetPlayerLoopCallbacks().HostBridgeUpdate = &HostBridgeUpdateStep;
    GetEngineCallbacks().playerShutdown.Register(&DisconnectHostBridge);
}

void CleanupNScreen()
{
    if (s_Bridge == nullptr)
        return;
    s_Bridge->Disconnect();
    GetPlayerLoopCallbacks().HostBridgeUpdate = nullptr;
    GetEngineCallbacks().playerShutdown.Unregister(&DisconnectHostBridge);
    NScreenBridge* bridge = s_Bridge;
    s_Bridge = nullptr;
    DeleteObjectNow(bridge);
}

NScreenBridge* GetNScreenBridge()
{
    return s_Bridge;
}

void SynthesizeGUIMouseEvents(int32_t displayIndex)
{
    InputManager* input = GetInputManager();
    ScreenManager* screen = GetScreenManager();
    if (input != nullptr && screen != nullptr)
        SynthesizeGUIMouseEvents(displayIndex, *input, float(screen->GetHeight()));
}

void SynthesizeGUIMouseEvents(int32_t displayIndex, const InputManager& input, float screenHeight)
{
    const bool first = input.GetKey(kFirstMouseButtonKey);
    const bool second = input.GetKey(kFirstMouseButtonKey + 1);

    const InputVector2 delta = input.m_MouseDelta;
    const InputVector2 scroll = input.m_MouseScrollDelta;
    if (delta.x * delta.x + delta.y * delta.y + scroll.x * scroll.x + scroll.y * scroll.y > 1e-6f)
    {
        InputEvent event = MakeMouseEvent(displayIndex, input, screenHeight, 0);
        event.type = InputEvent::kMouseMove;
        if (first && s_Mouse.previousFirst)
            event.type = InputEvent::kMouseDrag;
        if (second && s_Mouse.previousSecond)
        {
            event.button = 1;
            event.type = InputEvent::kMouseDrag;
        }
        GetInputEventQueue().Push(event);
    }
    if (first != s_Mouse.previousFirst)
    {
        PushButtonChange(displayIndex, input, screenHeight, 0, first);
        s_Mouse.previousFirst = first;
    }
    if (second != s_Mouse.previousSecond)
    {
        PushButtonChange(displayIndex, input, screenHeight, 1, second);
        s_Mouse.previousSecond = second;
    }
}

void ResetSynthesizedMouseState()
{
    s_Mouse = SynthesizedMouseState{};
}
