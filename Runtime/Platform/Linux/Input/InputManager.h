#pragma once

// The project-wide input manager: the configured virtual axes, the three key state sets, the mouse,
// the joystick axis values, typed text and the two quit flags. The platform layer, the host bridge and
// VR devices write it; the player loop evaluates it once per frame; scripts query it. Main thread only.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/LabelledStlAllocator.h"
#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Objects/GameObjects/GlobalGameManager.h"
#include "Runtime/Objects/GameObjects/ManagerTable.h"
#include "Runtime/Platform/Linux/Input/KeyCodes.h"

#include <cstdint>
#include <vector>

class DirectReader;
class DirectWriter;
class InputManager;

// A fixed-size bit set of key codes: bit k of word w is code 32 * w + k; bits above the count stay clear.
class KeyStateSet
{
public:
    KeyStateSet() : m_Words(kLabelDefault) {}
    void Resize(uint32_t bitCount);
    uint32_t BitCount() const { return m_BitCount; }
    uint32_t WordCount() const { return m_Words.size(); }
    const uint32_t* Words() const { return m_Words.data(); }
    uint32_t* Words() { return m_Words.data(); }

    bool Test(uint32_t bit) const { return bit < m_BitCount && ((m_Words[bit >> 5] >> (bit & 31)) & 1u) != 0; }
    void Set(uint32_t bit) { m_Words[bit >> 5] |= 1u << (bit & 31); }
    void Clear(uint32_t bit) { m_Words[bit >> 5] &= ~(1u << (bit & 31)); }
    void ClearAll();
    bool Any() const;
    bool operator==(const KeyStateSet& other) const;

private:
    dynamic_array<uint32_t> m_Words;
    uint32_t m_BitCount = 0;
};

struct InputVector2
{
    float x = 0.0f;
    float y = 0.0f;
};

class InputAxis
{
public:
    enum Type : int32_t
    {
        kKeyOrButton = 0,
        kMouseMovement = 1,
        kJoystickAxis = 2,
    };

    InputAxis();
    explicit InputAxis(const EngineString& name);

    const EngineString& GetName() const { return m_Name; }
    void SetName(const EngineString& name);
    uint32_t GetNameHash() const { return nameHash; }
    void RecomputeNameHash();

    // Evaluates the axis for one frame of dt seconds from the manager's state.
    void Update(const InputManager& input, float dt);
    float GetValue() const { return value; }
    // The unsmoothed value of a key axis; the value itself for mouse and joystick axes.
    float GetValueRaw() const { return type == kKeyOrButton ? rawValue : value; }
    // The display name of the negative or the positive direction.
    EngineString GetDescriptiveName(bool negative) const;
    bool HasSameConfiguration(const InputAxis& other) const;

    static const char* GetSerializedTypeName() { return "InputAxis"; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer);

    EngineString m_Name;
    uint32_t nameHash = 0;
    EngineString descriptiveName;
    EngineString descriptiveNegativeName;
    KeyCode positiveButton = 0;
    KeyCode negativeButton = 0;
    KeyCode altPositiveButton = 0;
    KeyCode altNegativeButton = 0;
    int32_t joyNum = 0;
    int32_t type = kKeyOrButton;
    float value = 0.0f;
    float rawValue = 0.0f;
    int32_t axis = 0;
    float gravity = 0.0f;
    float dead = 0.001f;
    float sensitivity = 0.1f;
    bool snap = false;
    bool invert = false;
};

class InputManager : public GlobalGameManager
{
public:
    static constexpr int32_t kMaxJoysticks = 12;
    static constexpr int32_t kMaxJoystickAxes = 28;
    static constexpr int32_t kVersion = 2;
    // The smallest stored axis: seven empty strings, three floats, two bools with padding, three ints.
    static constexpr uint32_t kMinimumStoredAxisSize = 7 * 4 + 3 * 4 + 4 + 3 * 4;

    using AxisArray = std::vector<InputAxis, LabelledStlAllocator<InputAxis, kLabelInput>>;

    InputManager(MemoryLabel label, CreationMode mode);
    ~InputManager() override = default;

    static TypeRecord s_Type;
    const TypeRecord* GetType() const override { return &s_Type; }
    static void RegisterClass();
    static void InitializeClass();
    static void CleanupClass();

    void Reset() override;
    void CheckConsistency() override { ResetInputAxes(); }

    template <class TransferFunction>
    void Serialize(TransferFunction& transfer);
    VELTO_DECLARE_SERIALIZE_ENTRY_POINTS

    void MakeDefaultAxes();
    void AddSubmitAndCancelAxes();

    // Reporting input. Codes outside 0..569 and indices outside the joystick table are ignored.
    void SetKeyState(KeyCode key, bool down);
    void SetJoystickAxis(int32_t joystick, int32_t axisIndex, float value);

    // Per frame: joystick 0 is rebuilt from the others, then every axis is evaluated. Without an
    // argument the time manager's frame delta is used.
    void ProcessInput();
    void ProcessInput(float dt);
    void InputEndFrame();
    void ResetInputAxes();

    // Queries.
    float GetAxis(const char* name) const;
    float GetAxisRaw(const char* name) const;
    bool GetButton(const char* name) const;
    bool GetButtonDown(const char* name) const;
    bool GetButtonUp(const char* name) const;
    // Held or went down this frame.
    bool GetKey(KeyCode key) const { return m_KeyHeld.Test(uint32_t(key)) || m_KeyDownThisFrame.Test(uint32_t(key)); }
    bool GetKeyDown(KeyCode key) const { return m_KeyDownThisFrame.Test(uint32_t(key)); }
    bool GetKeyUp(KeyCode key) const { return m_KeyUpThisFrame.Test(uint32_t(key)); }
    bool GetAnyKey() const { return m_KeyHeld.Any() || m_KeyDownThisFrame.Any(); }
    bool GetAnyKeyDown() const { return m_KeyDownThisFrame.Any(); }
    float GetJoystickAxis(int32_t joystick, int32_t axisIndex) const;

    // Any request to quit sets both flags; cancelling clears both.
    void RequestQuit() { m_QuitRequested = m_ShouldQuit = true; }
    void CancelQuit() { m_QuitRequested = m_ShouldQuit = false; }
    bool IsQuitRequested() const { return m_QuitRequested; }
    bool ShouldQuit() const { return m_ShouldQuit; }

    // The raw state that cluster synchronisation copies from the master to the other nodes. A
    // snapshot of another shape is refused with a logged error and the current state kept.
    void WriteStateSnapshot(DirectWriter& writer);
    bool ReadStateSnapshot(DirectReader& reader);

    AxisArray& GetAxes() { return m_Axes; }
    const AxisArray& GetAxes() const { return m_Axes; }
    const KeyStateSet& GetKeyHeld() const { return m_KeyHeld; }
    const KeyStateSet& GetKeyDownThisFrame() const { return m_KeyDownThisFrame; }
    const KeyStateSet& GetKeyUpThisFrame() const { return m_KeyUpThisFrame; }

    InputVector2 m_MouseDelta;
    InputVector2 m_MouseScrollDelta;
    InputVector2 m_MousePosition;
    EngineString m_InputString;
    EngineString m_CompositionString;
    InputVector2 m_CompositionCursorPos;
    bool m_TextFieldInput = false;
    bool m_EatKeyPressOnTextFieldFocus = true;
    int32_t m_IMECompositionMode = 0;
    bool m_IMEIsSelected = false;
    uint32_t m_SnapshotReserved[2] = {0, 0};
    bool m_QuitRequested = false;
    bool m_ShouldQuit = false;
    bool m_SimulateMouseWithTouches = true;

private:
    template <class Predicate>
    bool AnyAxisKey(const char* name, Predicate test) const;

    AxisArray m_Axes;
    KeyStateSet m_KeyHeld;
    KeyStateSet m_KeyDownThisFrame;
    KeyStateSet m_KeyUpThisFrame;
    // Joystick 0 combines the others.
    float m_JoystickAxes[kMaxJoysticks][kMaxJoystickAxes] = {};
};

inline InputManager* GetInputManager()
{
    return GetManagerInSlot<InputManager>(kInputManagerSlot);
}
