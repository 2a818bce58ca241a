#include "Runtime/Platform/Linux/Input/InputManager.h"

#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Text/SharedString.h"
#include "Runtime/Objects/GameObjects/TransferVector.h"
#include "Runtime/Objects/Registration/CoreClassRegistration.h"
#include "Runtime/Platform/Linux/TimeManager.h"
#include "Runtime/Serialization/Transfer/SerializeEntryPoints.h"

#include <algorithm>
#include <cmath>
#include <cstring>

TypeRecord InputManager::s_Type;

namespace
{
constexpr uint32_t kKeyWordCount = (uint32_t(kKeyCodeCount) + 31) / 32;

// The stored name equals the NUL-terminated one byte for byte. Names are short: an inline walk costs
// less than measuring the name and calling memcmp, and it stops at the name's end.
bool IsNamed(const EngineString& text, const char* name)
{
    const char* stored = text.c_str();
    uint32_t length = text.size();
    for (uint32_t i = 0; i < length; ++i)
    {
        if (name[i] == '\0' || name[i] != stored[i])
            return false;
    }
    return name[length] == '\0';
}

// A key field travels as the key's name: an unnamed or out-of-range code is written as the empty
// name, and a name the table does not hold reads as 0.
template <class TransferFunction>
void TransferKeyName(TransferFunction& transfer, KeyCode& code, const char* name)
{
    EngineString text(kLabelString);
    if constexpr (!TransferFunction::kIsReading)
        text = KeyName(code);
    transfer.Transfer(text, name);
    if constexpr (TransferFunction::kIsReading)
    {
        if (transfer.DidReadLastField())
            code = StringToKey(text);
    }
}

struct DefaultAxisRow
{
    const char* name;
    int32_t preset;
    const char* positive;
    const char* negative;
    const char* altPositive;
    const char* altNegative;
    int32_t axis;
    bool invert;
};

enum DefaultPreset
{
    kKeyAxisPreset,
    kButtonPreset,
    kMousePreset,
    kJoystickPreset,
};

const DefaultAxisRow kDefaultAxes[] = {
    {"Horizontal", kKeyAxisPreset, "right", "left", "d", "a", 0, false},
    {"Vertical", kKeyAxisPreset, "up", "down", "w", "s", 0, false},
    {"Fire1", kButtonPreset, "left ctrl", "", "mouse 0", "", 0, false},
    {"Fire2", kButtonPreset, "left alt", "", "mouse 1", "", 0, false},
    {"Fire3", kButtonPreset, "left shift", "", "mouse 2", "", 0, false},
    {"Jump", kButtonPreset, "space", "", "", "", 0, false},
    {"Mouse X", kMousePreset, "", "", "", "", 0, false},
    {"Mouse Y", kMousePreset, "", "", "", "", 1, false},
    {"Mouse ScrollWheel", kMousePreset, "", "", "", "", 2, false},
    {"Horizontal", kJoystickPreset, "", "", "", "", 0, false},
    {"Vertical", kJoystickPreset, "", "", "", "", 1, true},
    {"Fire1", kButtonPreset, "joystick button 0", "", "", "", 0, false},
    {"Fire2", kButtonPreset, "joystick button 1", "", "", "", 0, false},
    {"Fire3", kButtonPreset, "joystick button 2", "", "", "", 0, false},
    {"Jump", kButtonPreset, "joystick button 3", "", "", "", 0, false},
    {"Submit", kButtonPreset, "return", "", "joystick button 0", "", 0, false},
    {"Submit", kButtonPreset, "enter", "", "space", "", 0, false},
    {"Cancel", kButtonPreset, "escape", "", "joystick button 1", "", 0, false},
};
constexpr uint32_t kDefaultAxisCount = sizeof(kDefaultAxes) / sizeof(kDefaultAxes[0]);
constexpr uint32_t kFirstSubmitAxis = 15;

InputAxis MakeDefaultAxis(const DefaultAxisRow& row)
{
    InputAxis axis{EngineString(row.name)};
    axis.positiveButton = StringToKey(row.positive);
    axis.negativeButton = StringToKey(row.negative);
    axis.altPositiveButton = StringToKey(row.altPositive);
    axis.altNegativeButton = StringToKey(row.altNegative);
    axis.axis = row.axis;
    axis.invert = row.invert;
    switch (row.preset)
    {
    case kKeyAxisPreset:
        axis.type = InputAxis::kKeyOrButton;
        axis.snap = true;
        axis.gravity = 3.0f;
        axis.sensitivity = 3.0f;
        break;
    case kButtonPreset:
        axis.type = InputAxis::kKeyOrButton;
        axis.gravity = 1000.0f;
        axis.sensitivity = 1000.0f;
        break;
    case kMousePreset:
        axis.type = InputAxis::kMouseMovement;
        axis.dead = 0.0f;
        axis.sensitivity = 0.1f;
        break;
    default:
        axis.type = InputAxis::kJoystickAxis;
        axis.sensitivity = 1.0f;
        axis.dead = 0.19f;
        break;
    }
    return axis;
}
} // namespace

// ---- KeyStateSet ----

void KeyStateSet::Resize(uint32_t bitCount)
{
    m_Words.resize((bitCount + 31) / 32, 0u);
    m_BitCount = bitCount;
    // Bits above the count stay clear.
    if (bitCount % 32 != 0)
        m_Words[bitCount / 32] &= (1u << (bitCount % 32)) - 1u;
}

void KeyStateSet::ClearAll()
{
    std::fill(m_Words.begin(), m_Words.end(), 0u);
}

bool KeyStateSet::Any() const
{
    for (uint32_t word : m_Words)
        if (word != 0)
            return true;
    return false;
}

bool KeyStateSet::operator==(const KeyStateSet& other) const
{
    return m_BitCount == other.m_BitCount && m_Words.size() == other.m_Words.size() &&
           std::equal(m_Words.begin(), m_Words.end(), other.m_Words.begin());
}

// ---- InputAxis ----

InputAxis::InputAxis() : m_Name(kLabelString), descriptiveName(kLabelString), descriptiveNegativeName(kLabelString) {}

InputAxis::InputAxis(const EngineString& name) : InputAxis()
{
    SetName(name);
}

void InputAxis::SetName(const EngineString& name)
{
    m_Name = name;
    RecomputeNameHash();
}

void InputAxis::RecomputeNameHash()
{
    nameHash = HashFNV1a(m_Name.c_str());
}

EngineString InputAxis::GetDescriptiveName(bool negative) const
{
    if (negative)
    {
        if (!descriptiveNegativeName.empty())
            return descriptiveNegativeName;
        EngineString text = descriptiveName.empty() ? m_Name : descriptiveName;
        text += " (-)";
        return text;
    }
    if (!descriptiveName.empty())
    {
        if (negativeButton == 0 || !descriptiveNegativeName.empty())
            return descriptiveName;
        EngineString text = descriptiveName;
        text += " (+)";
        return text;
    }
    if (negativeButton == 0)
        return m_Name;
    EngineString text = m_Name;
    text += " (+)";
    return text;
}

bool InputAxis::HasSameConfiguration(const InputAxis& other) const
{
    return m_Name == other.m_Name && nameHash == other.nameHash && descriptiveName == other.descriptiveName &&
           descriptiveNegativeName == other.descriptiveNegativeName && positiveButton == other.positiveButton &&
           negativeButton == other.negativeButton && altPositiveButton == other.altPositiveButton &&
           altNegativeButton == other.altNegativeButton && joyNum == other.joyNum && type == other.type &&
           axis == other.axis && gravity == other.gravity && dead == other.dead && sensitivity == other.sensitivity &&
           snap == other.snap && invert == other.invert;
}

template <class TransferFunction>
void InputAxis::Serialize(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    transfer.Transfer(m_Name, "m_Name");
    if constexpr (TransferFunction::kIsReading)
        RecomputeNameHash();
    transfer.Transfer(descriptiveName, "descriptiveName");
    transfer.Transfer(descriptiveNegativeName, "descriptiveNegativeName");
    TransferKeyName(transfer, negativeButton, "negativeButton");
    TransferKeyName(transfer, positiveButton, "positiveButton");
    TransferKeyName(transfer, altNegativeButton, "altNegativeButton");
    TransferKeyName(transfer, altPositiveButton, "altPositiveButton");
    transfer.Transfer(gravity, "gravity");
    transfer.Transfer(dead, "dead");
    transfer.Transfer(sensitivity, "sensitivity");
    transfer.Transfer(snap, "snap");
    transfer.Transfer(invert, "invert");
    transfer.Align();
    transfer.Transfer(type, "type");
    transfer.Transfer(axis, "axis");
    transfer.Transfer(joyNum, "joyNum");
}

void InputAxis::Update(const InputManager& input, float dt)
{
    if (invert)
        value = -value;
    switch (type)
    {
    case kKeyOrButton:
    {
        bool positive = input.GetKey(positiveButton) || input.GetKey(altPositiveButton);
        bool negative = input.GetKey(negativeButton) || input.GetKey(altNegativeButton);
        rawValue = 0.0f;
        if (positive && negative)
            break;
        if (positive)
        {
            if (snap && value < 0.0f)
                value = 0.0f;
            else
            {
                value += dt * sensitivity;
                if (value < 0.0f)
                    value += dt * gravity;
            }
            rawValue = 1.0f;
            value = std::min(value, 1.0f);
        }
        else if (negative)
        {
            if (snap && value > 0.0f)
                value = 0.0f;
            else
            {
                value -= dt * sensitivity;
                if (value > 0.0f)
                    value -= dt * gravity;
            }
            rawValue = -1.0f;
            value = std::max(value, -1.0f);
        }
        else if (gravity != 0.0f)
        {
            if (value > 0.0f)
                value = std::max(value - dt * gravity, 0.0f);
            else if (value < 0.0f)
                value = std::min(value + dt * gravity, 0.0f);
        }
        break;
    }
    case kMouseMovement:
    {
        float d = axis == 0   ? input.m_MouseDelta.x
                  : axis == 1 ? input.m_MouseDelta.y
                  : axis == 3 ? input.m_MouseScrollDelta.x
                              : input.m_MouseScrollDelta.y;
        rawValue = d;
        value = d * sensitivity;
        break;
    }
    case kJoystickAxis:
    {
        rawValue = input.GetJoystickAxis(joyNum, axis);
        float v = rawValue * sensitivity;
        if (v > 1.0f)
            value = 1.0f;
        else if (v < -1.0f)
            value = -1.0f;
        else if (-dead < v && v < dead)
            value = 0.0f;
        else
            value = std::copysign((std::fabs(v) - dead) / (1.0f - dead), v);
        break;
    }
    default:
        // Not evaluated; undo the negation above so the stored value is untouched.
        if (invert)
            value = -value;
        return;
    }
    if (invert)
    {
        value = -value;
        rawValue = -rawValue;
    }
}

// ---- InputManager ----

InputManager::InputManager(MemoryLabel label, CreationMode mode)
    : GlobalGameManager(label, mode), m_InputString(kLabelString), m_CompositionString(kLabelString)
{
    MakeDefaultAxes();
    m_KeyHeld.Resize(kKeyCodeCount);
    m_KeyDownThisFrame.Resize(kKeyCodeCount);
    m_KeyUpThisFrame.Resize(kKeyCodeCount);
    static_assert(kKeyWordCount == 18);
}

void InputManager::RegisterClass()
{
    TypeRegistration registration =
        MakeCoreClassRegistrationOf<InputManager>("InputManager", CoreClassFactory::Default);
    registration.initializeClass = &InputManager::InitializeClass;
    registration.cleanupClass = &InputManager::CleanupClass;
    ClassRegistry::RegisterType(registration);
}

void InputManager::InitializeClass()
{
    InitializeKeyNameMap();
}

void InputManager::CleanupClass()
{
    CleanupKeyNameMap();
}

void InputManager::Reset()
{
    GlobalGameManager::Reset();
    m_Axes.clear();
    m_CompositionString.clear();
    MakeDefaultAxes();
}

void InputManager::MakeDefaultAxes()
{
    m_Axes.reserve(m_Axes.size() + kDefaultAxisCount);
    for (const DefaultAxisRow& row : kDefaultAxes)
        m_Axes.push_back(MakeDefaultAxis(row));
}

void InputManager::AddSubmitAndCancelAxes()
{
    for (uint32_t i = kFirstSubmitAxis; i < kDefaultAxisCount; ++i)
        m_Axes.push_back(MakeDefaultAxis(kDefaultAxes[i]));
}

template <class TransferFunction>
void InputManager::Serialize(TransferFunction& transfer)
{
    transfer.SetVersion(kVersion);
    GlobalGameManager::Serialize(transfer);
    TransferVector(transfer, m_Axes, "m_Axes", kMinimumStoredAxisSize);
    if constexpr (TransferFunction::kIsRemapping)
    {
        for (InputAxis& axis : m_Axes)
            axis.RecomputeNameHash();
    }
    if constexpr (TransferFunction::kIsReading)
    {
        if (transfer.IsOldVersion(1))
            AddSubmitAndCancelAxes();
    }
}

VELTO_DEFINE_SERIALIZE_ENTRY_POINTS(InputManager)

void InputManager::SetKeyState(KeyCode key, bool down)
{
    if (key < 0 || key >= kKeyCodeCount)
        return;
    uint32_t bit = uint32_t(key);
    if (down)
    {
        if (!m_KeyHeld.Test(bit))
            m_KeyDownThisFrame.Set(bit);
        m_KeyHeld.Set(bit);
    }
    else
    {
        if (m_KeyHeld.Test(bit))
            m_KeyUpThisFrame.Set(bit);
        m_KeyHeld.Clear(bit);
    }
}

void InputManager::SetJoystickAxis(int32_t joystick, int32_t axisIndex, float value)
{
    if (joystick < 0 || joystick >= kMaxJoysticks || axisIndex < 0 || axisIndex >= kMaxJoystickAxes)
        return;
    m_JoystickAxes[joystick][axisIndex] = value;
}

float InputManager::GetJoystickAxis(int32_t joystick, int32_t axisIndex) const
{
    if (joystick < 0 || joystick >= kMaxJoysticks || axisIndex < 0 || axisIndex >= kMaxJoystickAxes)
        return 0.0f;
    return m_JoystickAxes[joystick][axisIndex];
}

void InputManager::ProcessInput()
{
    TimeManager* time = GetTimeManager();
    ProcessInput(time != nullptr ? time->GetDeltaTime() : 0.0f);
}

void InputManager::ProcessInput(float dt)
{
    float* combined = m_JoystickAxes[0];
    std::fill(combined, combined + kMaxJoystickAxes, 0.0f);
    for (int32_t joystick = 1; joystick < kMaxJoysticks; ++joystick)
        for (int32_t i = 0; i < kMaxJoystickAxes; ++i)
            if (std::fabs(m_JoystickAxes[joystick][i]) > std::fabs(combined[i]))
                combined[i] = m_JoystickAxes[joystick][i];
    for (InputAxis& axis : m_Axes)
        axis.Update(*this, dt);
}

void InputManager::InputEndFrame()
{
    m_KeyDownThisFrame.ClearAll();
    m_KeyUpThisFrame.ClearAll();
    m_MouseDelta = {};
    m_MouseScrollDelta = {};
    // Releases the buffer, not just the text.
    m_InputString = EngineString(kLabelString);
}

void InputManager::ResetInputAxes()
{
    for (InputAxis& axis : m_Axes)
        axis.value = axis.rawValue = 0.0f;
    m_KeyHeld.ClearAll();
    m_KeyDownThisFrame.ClearAll();
    m_KeyUpThisFrame.ClearAll();
    std::memset(m_JoystickAxes, 0, sizeof(m_JoystickAxes));
    m_MouseDelta = {};
    m_MouseScrollDelta = {};
}

namespace
{
template <class Visit>
void ForEachAxisNamed(const InputManager::AxisArray& axes, const char* name, Visit visit)
{
    if (name == nullptr)
        return;
    uint32_t hash = HashFNV1a(name);
    for (const InputAxis& axis : axes)
        if (axis.nameHash == hash && IsNamed(axis.m_Name, name))
            visit(axis);
}
} // namespace

float InputManager::GetAxis(const char* name) const
{
    float result = 0.0f;
    ForEachAxisNamed(m_Axes, name,
                     [&](const InputAxis& axis)
                     {
                         if (std::fabs(axis.GetValue()) > std::fabs(result))
                             result = axis.GetValue();
                     });
    return result;
}

float InputManager::GetAxisRaw(const char* name) const
{
    float result = 0.0f;
    ForEachAxisNamed(m_Axes, name,
                     [&](const InputAxis& axis)
                     {
                         if (std::fabs(axis.GetValueRaw()) > std::fabs(result))
                             result = axis.GetValueRaw();
                     });
    return result;
}

template <class Predicate>
bool InputManager::AnyAxisKey(const char* name, Predicate test) const
{
    bool found = false;
    ForEachAxisNamed(m_Axes, name,
                     [&](const InputAxis& axis)
                     {
                         found = found || test(axis, axis.positiveButton) || test(axis, axis.negativeButton) ||
                                 test(axis, axis.altPositiveButton) || test(axis, axis.altNegativeButton);
                     });
    return found;
}

bool InputManager::GetButton(const char* name) const
{
    return AnyAxisKey(name, [this](const InputAxis&, KeyCode key) { return GetKey(key); });
}

bool InputManager::GetButtonDown(const char* name) const
{
    return AnyAxisKey(name, [this](const InputAxis& axis, KeyCode key)
                      { return axis.type == InputAxis::kKeyOrButton && GetKeyDown(key); });
}

bool InputManager::GetButtonUp(const char* name) const
{
    return AnyAxisKey(name, [this](const InputAxis& axis, KeyCode key)
                      { return axis.type == InputAxis::kKeyOrButton && GetKeyUp(key); });
}

// ---- State snapshot ----

namespace
{
constexpr uint32_t kKeySetBytes = kKeyWordCount * 4;

void WriteKeySet(DirectWriter& writer, const KeyStateSet& set)
{
    int32_t bits = int32_t(set.BitCount());
    int32_t bytes = int32_t(set.WordCount() * 4);
    writer.Transfer(bits, "bitCount");
    writer.Transfer(bytes, "byteCount");
    for (uint32_t i = 0; i < set.WordCount(); ++i)
    {
        uint32_t word = set.Words()[i];
        writer.Transfer(word, "data");
    }
}

bool ReadKeySet(DirectReader& reader, KeyStateSet& set)
{
    int32_t bits = 0;
    int32_t bytes = 0;
    reader.Transfer(bits, "bitCount");
    reader.Transfer(bytes, "byteCount");
    if (reader.HasError() || bits != kKeyCodeCount || bytes != int32_t(kKeySetBytes))
        return false;
    set.Resize(uint32_t(bits));
    for (uint32_t i = 0; i < kKeyWordCount; ++i)
        reader.Transfer(set.Words()[i], "data");
    // Keep the bits above the count clear whatever the sender held there.
    set.Resize(uint32_t(bits));
    return !reader.HasError();
}
} // namespace

void InputManager::WriteStateSnapshot(DirectWriter& writer)
{
    TransferVector(writer, m_Axes, "m_Axes", kMinimumStoredAxisSize);
    int32_t joysticks = kMaxJoysticks;
    writer.Transfer(joysticks, "joysticks");
    for (int32_t joystick = 0; joystick < kMaxJoysticks; ++joystick)
    {
        int32_t count = kMaxJoystickAxes;
        writer.Transfer(count, "count");
        for (int32_t i = 0; i < kMaxJoystickAxes; ++i)
            writer.Transfer(m_JoystickAxes[joystick][i], "data");
        writer.Align();
    }
    writer.Align();
    WriteKeySet(writer, m_KeyHeld);
    WriteKeySet(writer, m_KeyDownThisFrame);
    WriteKeySet(writer, m_KeyUpThisFrame);
    for (float* value : {&m_MouseDelta.x, &m_MouseDelta.y, &m_MouseScrollDelta.x, &m_MouseScrollDelta.y,
                         &m_MousePosition.x, &m_MousePosition.y})
        writer.Transfer(*value, "data");
    writer.Transfer(m_SnapshotReserved[0], "reserved");
    writer.Transfer(m_SnapshotReserved[1], "reserved");
}

bool InputManager::ReadStateSnapshot(DirectReader& reader)
{
    // Everything is parsed into temporaries first: the snapshot comes from another machine, and a
    // refused one must leave this node's state as it was.
    AxisArray axes;
    TransferVector(reader, axes, "m_Axes", kMinimumStoredAxisSize);
    bool valid = !reader.HasError();
    int32_t joysticks = 0;
    if (valid)
    {
        reader.Transfer(joysticks, "joysticks");
        valid = !reader.HasError() && joysticks == kMaxJoysticks;
    }
    float joystickAxes[kMaxJoysticks][kMaxJoystickAxes] = {};
    for (int32_t joystick = 0; valid && joystick < kMaxJoysticks; ++joystick)
    {
        int32_t count = 0;
        reader.Transfer(count, "count");
        valid = !reader.HasError() && count == kMaxJoystickAxes;
        for (int32_t i = 0; valid && i < kMaxJoystickAxes; ++i)
            reader.Transfer(joystickAxes[joystick][i], "data");
        reader.Align();
    }
    reader.Align();
    KeyStateSet held;
    KeyStateSet down;
    KeyStateSet up;
    valid = valid && ReadKeySet(reader, held) && ReadKeySet(reader, down) && ReadKeySet(reader, up);
    float mouse[6] = {};
    uint32_t reserved[2] = {};
    if (valid)
    {
        for (float& value : mouse)
            reader.Transfer(value, "data");
        reader.Transfer(reserved[0], "reserved");
        reader.Transfer(reserved[1], "reserved");
        valid = !reader.HasError();
    }
    if (!valid)
    {
        CoreLogReport("The input state snapshot is malformed; the input state is kept.", kLogModeError);
        return false;
    }
    m_Axes.swap(axes);
    std::memcpy(m_JoystickAxes, joystickAxes, sizeof(m_JoystickAxes));
    m_KeyHeld = held;
    m_KeyDownThisFrame = down;
    m_KeyUpThisFrame = up;
    m_MouseDelta = {mouse[0], mouse[1]};
    m_MouseScrollDelta = {mouse[2], mouse[3]};
    m_MousePosition = {mouse[4], mouse[5]};
    m_SnapshotReserved[0] = reserved[0];
    m_SnapshotReserved[1] = reserved[1];
    return true;
}
