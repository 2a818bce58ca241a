#include "Runtime/Objects/GameObjects/TransferVector.h"
#include "Runtime/Platform/Linux/Input/InputKeyQueries.h"
#include "Runtime/Platform/Linux/Input/InputManager.h"
#include "Runtime/Platform/Linux/Tests/TimeManagerTestSupport.h"
#include "Runtime/Serialization/Streams/MemoryBlockSink.h"
#include "Runtime/Serialization/Streams/MemoryBlockSource.h"
#include "Runtime/Serialization/Transfer/ConvertingReader.h"
#include "Runtime/Serialization/Transfer/ObjectMemoryStreams.h"
#include "Runtime/Serialization/Transfer/TypeTreeBuilder.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
class InputManagerTest : public timetest::TimeManagerTest
{
protected:
    void SetUp() override
    {
        TimeManagerTest::SetUp();
        ClassRegistry::InitializeAllClasses();
        input = Make();
    }
    void TearDown() override
    {
        ClassRegistry::CleanupAllClasses();
        TimeManagerTest::TearDown();
    }
    static InputManager* Make()
    {
        return static_cast<InputManager*>(Object::Produce(&InputManager::s_Type, 0, kLabelBaseObject, kCreateDefault));
    }
    InputAxis& Axis(uint32_t index) { return input->GetAxes()[index]; }
    void Press(const char* key, bool down) { input->SetKeyState(StringToKey(key), down); }
    void Frame(float dt = 0.02f)
    {
        input->ProcessInput(dt);
        input->InputEndFrame();
    }
    static std::vector<std::string> Names(const InputManager& manager)
    {
        std::vector<std::string> names;
        for (const InputAxis& axis : manager.GetAxes())
            names.push_back(axis.GetName().c_str());
        return names;
    }
    static void ExpectSameAxes(const InputManager& a, const InputManager& b)
    {
        ASSERT_EQ(a.GetAxes().size(), b.GetAxes().size());
        for (size_t i = 0; i < a.GetAxes().size(); ++i)
            EXPECT_TRUE(a.GetAxes()[i].HasSameConfiguration(b.GetAxes()[i])) << i;
    }

    InputManager* input = nullptr;
};

const std::vector<std::string> kDefaultNames = {
    "Horizontal", "Vertical", "Fire1", "Fire2", "Fire3", "Jump", "Mouse X", "Mouse Y", "Mouse ScrollWheel",
    "Horizontal", "Vertical", "Fire1", "Fire2", "Fire3", "Jump", "Submit",  "Submit",  "Cancel"};
} // namespace

TEST_F(InputManagerTest, AFreshManagerHasTheDefaultAxesAndClearState)
{
    EXPECT_EQ(Names(*input), kDefaultNames);
    const KeyCode keys[][4] = {{275, 276, 100, 97}, {273, 274, 119, 115}, {306, 0, 323, 0}, {308, 0, 324, 0},
                               {304, 0, 325, 0},    {32, 0, 0, 0},        {0, 0, 0, 0},     {0, 0, 0, 0},
                               {0, 0, 0, 0},        {0, 0, 0, 0},         {0, 0, 0, 0},     {330, 0, 0, 0},
                               {331, 0, 0, 0},      {332, 0, 0, 0},       {333, 0, 0, 0},   {13, 0, 330, 0},
                               {271, 0, 32, 0},     {27, 0, 331, 0}};
    for (uint32_t i = 0; i < 18; ++i)
    {
        const InputAxis& axis = Axis(i);
        EXPECT_EQ(axis.positiveButton, keys[i][0]) << i;
        EXPECT_EQ(axis.negativeButton, keys[i][1]) << i;
        EXPECT_EQ(axis.altPositiveButton, keys[i][2]) << i;
        EXPECT_EQ(axis.altNegativeButton, keys[i][3]) << i;
        EXPECT_EQ(axis.joyNum, 0);
    }
    EXPECT_EQ(Axis(0).type, 0);
    EXPECT_EQ(Axis(8).type, 1);
    EXPECT_EQ(Axis(8).axis, 2);
    EXPECT_EQ(Axis(10).type, 2);
    EXPECT_TRUE(Axis(10).invert);
    EXPECT_FLOAT_EQ(Axis(9).dead, 0.19f);

    for (const KeyStateSet* set : {&input->GetKeyHeld(), &input->GetKeyDownThisFrame(), &input->GetKeyUpThisFrame()})
    {
        EXPECT_EQ(set->BitCount(), 570u);
        EXPECT_EQ(set->WordCount(), 18u);
        EXPECT_FALSE(set->Any());
    }
    for (int32_t joystick = 0; joystick < 12; ++joystick)
        for (int32_t i = 0; i < 28; ++i)
            EXPECT_EQ(input->GetJoystickAxis(joystick, i), 0.0f);
    EXPECT_FALSE(input->m_QuitRequested);
    EXPECT_FALSE(input->m_ShouldQuit);
    EXPECT_TRUE(input->m_EatKeyPressOnTextFieldFocus);
    EXPECT_TRUE(input->m_SimulateMouseWithTouches);
}

TEST_F(InputManagerTest, ResetRestoresTheAxesWhileAHeldKeyStaysHeld)
{
    Press("space", true);
    input->GetAxes().resize(2);
    Axis(0).SetName(EngineString("Steer"));
    input->Reset();
    EXPECT_EQ(Names(*input), kDefaultNames);
    ExpectSameAxes(*input, *Make());
    EXPECT_TRUE(input->GetKey(32));
}

TEST_F(InputManagerTest, QuitFlagsMoveTogether)
{
    input->RequestQuit();
    EXPECT_TRUE(input->m_QuitRequested && input->m_ShouldQuit);
    input->CancelQuit();
    EXPECT_FALSE(input->m_QuitRequested || input->m_ShouldQuit);
}

TEST_F(InputManagerTest, DescriptiveNames)
{
    InputAxis axis(EngineString("Horizontal"));
    axis.negativeButton = 276;
    EXPECT_STREQ(axis.GetDescriptiveName(false).c_str(), "Horizontal (+)");
    EXPECT_STREQ(axis.GetDescriptiveName(true).c_str(), "Horizontal (-)");
    axis.negativeButton = 0;
    EXPECT_STREQ(axis.GetDescriptiveName(false).c_str(), "Horizontal");
    EXPECT_STREQ(axis.GetDescriptiveName(true).c_str(), "Horizontal (-)");
    axis.descriptiveName = "Throttle";
    EXPECT_STREQ(axis.GetDescriptiveName(true).c_str(), "Throttle (-)");
    axis.negativeButton = 276;
    EXPECT_STREQ(axis.GetDescriptiveName(false).c_str(), "Throttle (+)");
    axis.descriptiveNegativeName = "Brake";
    EXPECT_STREQ(axis.GetDescriptiveName(false).c_str(), "Throttle");
    EXPECT_STREQ(axis.GetDescriptiveName(true).c_str(), "Brake");
}

TEST_F(InputManagerTest, AKeyAxisRampsSnapsAndReturns)
{
    Press("right", true);
    for (int frame = 1; frame <= 17; ++frame)
    {
        Frame();
        if (frame < 17)
        {
            EXPECT_NEAR(input->GetAxis("Horizontal"), 0.06f * frame, 1e-5f) << frame;
        }
    }
    EXPECT_EQ(input->GetAxis("Horizontal"), 1.0f);
    EXPECT_EQ(input->GetAxisRaw("Horizontal"), 1.0f);
    Press("right", false);
    Frame();
    EXPECT_NEAR(input->GetAxis("Horizontal"), 0.94f, 1e-5f);
    EXPECT_EQ(input->GetAxisRaw("Horizontal"), 0.0f);

    // Pressing the other way snaps to 0 in that frame, then ramps down.
    Axis(0).value = 0.5f;
    Press("left", true);
    Frame();
    EXPECT_EQ(Axis(0).value, 0.0f);
    Frame();
    EXPECT_NEAR(Axis(0).value, -0.06f, 1e-6f);
    EXPECT_EQ(Axis(0).rawValue, -1.0f);

    // Both directions held: the value stays, the raw value is 0.
    Press("right", true);
    Frame();
    EXPECT_NEAR(Axis(0).value, -0.06f, 1e-6f);
    EXPECT_EQ(Axis(0).rawValue, 0.0f);
}

TEST_F(InputManagerTest, AnInvertedKeyAxisGoesNegative)
{
    Axis(0).invert = true;
    Press("right", true);
    Frame();
    EXPECT_NEAR(Axis(0).value, -0.06f, 1e-6f);
    EXPECT_EQ(Axis(0).rawValue, -1.0f);
    Frame();
    EXPECT_NEAR(Axis(0).value, -0.12f, 1e-6f);
}

TEST_F(InputManagerTest, JoystickAxesUseTheDeadZoneAndTheFurthestJoystick)
{
    struct Case
    {
        float reading;
        float expected;
    };
    for (Case c : {Case{0.19f, 0.0f}, Case{0.595f, 0.5f}, Case{-1.2f, -1.0f}, Case{0.1f, 0.0f}, Case{-0.595f, -0.5f}})
    {
        input->SetJoystickAxis(1, 0, c.reading);
        Frame();
        EXPECT_NEAR(Axis(9).value, c.expected, 1e-5f) << c.reading;
    }
    input->SetJoystickAxis(1, 0, 0.0f);
    input->SetJoystickAxis(2, 0, 0.4f);
    input->SetJoystickAxis(5, 0, -0.7f);
    input->ProcessInput(0.02f);
    EXPECT_FLOAT_EQ(input->GetJoystickAxis(0, 0), -0.7f);
    input->SetJoystickAxis(2, 0, 0.5f);
    input->SetJoystickAxis(5, 0, 0.5f);
    input->ProcessInput(0.02f);
    EXPECT_FLOAT_EQ(input->GetJoystickAxis(0, 0), 0.5f);

    input->SetJoystickAxis(12, 0, 1.0f);
    input->SetJoystickAxis(1, 28, 1.0f);
    input->SetJoystickAxis(-1, 0, 1.0f);
    EXPECT_EQ(input->GetJoystickAxis(12, 0), 0.0f);
    EXPECT_EQ(input->GetJoystickAxis(1, 28), 0.0f);
    EXPECT_EQ(input->GetJoystickAxis(1, 27), 0.0f);
}

TEST_F(InputManagerTest, GetAxisTakesTheLargestMagnitudeAndMouseAxesScaleTheMovement)
{
    Axis(0).value = 0.3f;
    input->SetJoystickAxis(1, 0, -0.8f);
    Axis(9).dead = 0.0f;
    input->ProcessInput(0.0f);
    EXPECT_FLOAT_EQ(input->GetAxis("Horizontal"), -0.8f);
    for (const char* other : {"Nothing", "Horizonta", "Horizontalx", "horizontal", ""})
        EXPECT_EQ(input->GetAxis(other), 0.0f) << other;
    EXPECT_EQ(input->GetAxis(nullptr), 0.0f);

    input->m_MouseScrollDelta = {2.0f, 3.0f};
    input->m_MouseDelta = {5.0f, -7.0f};
    Axis(6).axis = 5;
    input->ProcessInput(0.02f);
    EXPECT_FLOAT_EQ(input->GetAxis("Mouse X"), 0.3f);
    EXPECT_FLOAT_EQ(input->GetAxisRaw("Mouse X"), 0.3f);
    EXPECT_FLOAT_EQ(input->GetAxis("Mouse Y"), -0.7f);
    EXPECT_FLOAT_EQ(input->GetAxis("Mouse ScrollWheel"), 0.3f);
    Axis(7).axis = 3;
    input->ProcessInput(0.02f);
    EXPECT_FLOAT_EQ(input->GetAxis("Mouse Y"), 0.2f);
}

TEST_F(InputManagerTest, KeysPressedAndReleasedBetweenFramesCountForOneFrame)
{
    Press("a", true);
    Press("a", false);
    EXPECT_TRUE(input->GetKey(97));
    EXPECT_TRUE(input->GetKeyDown(97));
    EXPECT_TRUE(input->GetKeyUp(97));
    EXPECT_TRUE(input->GetAnyKey());
    input->InputEndFrame();
    EXPECT_FALSE(input->GetKey(97) || input->GetKeyDown(97) || input->GetKeyUp(97) || input->GetAnyKey());

    Press("b", true);
    Press("b", true);
    EXPECT_TRUE(input->GetKeyDown(98));
    input->InputEndFrame();
    Press("b", true);
    EXPECT_FALSE(input->GetKeyDown(98));
    EXPECT_TRUE(input->GetKey(98));
    EXPECT_FALSE(input->GetAnyKeyDown());

    // Foreign codes change nothing.
    for (KeyCode code : {570, -1, 100000})
        input->SetKeyState(code, true);
    EXPECT_FALSE(input->GetKey(570));
    EXPECT_FALSE(input->GetAnyKeyDown());
}

TEST_F(InputManagerTest, ButtonQueries)
{
    Press("space", true);
    EXPECT_TRUE(input->GetButton("Jump"));
    EXPECT_TRUE(input->GetButtonDown("Jump"));
    EXPECT_TRUE(input->GetButtonDown("Submit"));
    EXPECT_FALSE(input->GetButtonUp("Jump"));
    // A mouse axis naming a key counts for GetButton only.
    Axis(6).positiveButton = 32;
    EXPECT_TRUE(input->GetButton("Mouse X"));
    EXPECT_FALSE(input->GetButtonDown("Mouse X"));
    Press("space", false);
    EXPECT_TRUE(input->GetButtonUp("Jump"));
    EXPECT_FALSE(input->GetButtonUp("Mouse X"));
}

TEST_F(InputManagerTest, ResetInputAxesForgetsEverythingButTheMousePosition)
{
    Press("right", true);
    input->SetJoystickAxis(3, 4, 0.9f);
    input->m_MousePosition = {10.0f, 20.0f};
    input->m_MouseDelta = {1.0f, 1.0f};
    input->m_InputString = "x";
    input->ProcessInput(0.02f);
    input->ResetInputAxes();
    EXPECT_EQ(input->GetAxis("Horizontal"), 0.0f);
    EXPECT_EQ(input->GetAxisRaw("Horizontal"), 0.0f);
    EXPECT_FALSE(input->GetButton("Horizontal") || input->GetAnyKey() || input->GetAnyKeyDown());
    EXPECT_EQ(input->GetJoystickAxis(3, 4), 0.0f);
    EXPECT_EQ(input->m_MouseDelta.x, 0.0f);
    EXPECT_EQ(input->m_MousePosition.x, 10.0f);
    EXPECT_EQ(input->m_MousePosition.y, 20.0f);
    EXPECT_STREQ(input->m_InputString.c_str(), "x");
    input->InputEndFrame();
    EXPECT_STREQ(input->m_InputString.c_str(), "");
}

TEST_F(InputManagerTest, TheStoredFormRoundTripsAndStoresKeysByName)
{
    Axis(0).negativeButton = 600;
    Axis(1).positiveButton = 65;
    Axis(2).descriptiveName = "Shoot";
    dynamic_array<uint8_t> buffer(kLabelTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*input, buffer));
    // The count, then the first axis's name and its (empty) descriptive names.
    int32_t count = 0;
    std::memcpy(&count, buffer.data(), 4);
    EXPECT_EQ(count, 18);
    const uint8_t* cursor = buffer.data() + 4;
    int32_t nameLength = 0;
    std::memcpy(&nameLength, cursor, 4);
    EXPECT_EQ(nameLength, 10);
    EXPECT_EQ(std::memcmp(cursor + 4, "Horizontal", 10), 0);
    // Then the two empty descriptive names and the negative key written as "".
    cursor += 4 + 12;
    for (int i = 0; i < 3; ++i, cursor += 4)
    {
        int32_t length = -1;
        std::memcpy(&length, cursor, 4);
        EXPECT_EQ(length, 0) << i;
    }
    std::memcpy(&nameLength, cursor, 4);
    EXPECT_EQ(nameLength, 5);
    EXPECT_EQ(std::memcmp(cursor + 4, "right", 5), 0);

    InputManager* copy = Make();
    copy->GetAxes().clear();
    ASSERT_TRUE(ReadObjectFromMemory(*copy, buffer, 0));
    EXPECT_EQ(copy->GetAxes()[0].negativeButton, 0);
    EXPECT_EQ(copy->GetAxes()[1].positiveButton, 0);
    Axis(0).negativeButton = 0;
    Axis(1).positiveButton = 0;
    ExpectSameAxes(*input, *copy);
    EXPECT_EQ(copy->GetAxes()[0].GetNameHash(), HashFNV1a("Horizontal"));
}

TEST_F(InputManagerTest, AStoredAxisCountLargerThanTheDataFailsTheRead)
{
    dynamic_array<uint8_t> buffer(kLabelTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*input, buffer));
    int32_t huge = 0x10000000;
    std::memcpy(buffer.data(), &huge, 4);
    CoreLogCapture log;
    InputManager* copy = Make();
    EXPECT_FALSE(ReadObjectFromMemory(*copy, buffer, 0));
    EXPECT_LE(copy->GetAxes().size(), 18u);
}

namespace
{
// A stored tree of the manager at the given version; the data is laid out as the writer lays it out.
TypeTree ManagerTree(int32_t version)
{
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0, nullptr, 0);
    builder.BeginField("Base", "InputManager", nullptr, kTypeTreeMetaNone);
    builder.SetVersion(version);
    InputManager::AxisArray axes;
    TransferVector(builder, axes, "m_Axes", InputManager::kMinimumStoredAxisSize);
    builder.EndField();
    return tree;
}
} // namespace

TEST_F(InputManagerTest, VersionOneDataGainsSubmitAndCancel)
{
    InputManager* source = Make();
    source->GetAxes().resize(2);
    Axis(0).positiveButton = 0;
    source->GetAxes()[0].positiveButton = StringToKey("space");
    dynamic_array<uint8_t> buffer(kLabelTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*source, buffer));
    for (int32_t version : {1, 2})
    {
        TypeTree tree = ManagerTree(version);
        MemoryBlockSource blocks(&buffer);
        ConvertingReader reader;
        reader.Init(tree.Root(), 0, buffer.size(), 0, kLabelTempAlloc);
        reader.GetCache().Init(&blocks, 0, buffer.size());
        InputManager* read = Make();
        read->ReadSerializedConverting(reader);
        EXPECT_FALSE(reader.HasError());
        std::vector<std::string> expected = {"Horizontal", "Vertical"};
        if (version == 1)
            expected.insert(expected.end(), {"Submit", "Submit", "Cancel"});
        EXPECT_EQ(Names(*read), expected) << version;
        EXPECT_EQ(read->GetAxes()[0].positiveButton, 32);
    }
}

TEST_F(InputManagerTest, ACapitalisedKeyNameReadsAsNoKey)
{
    InputManager* source = Make();
    source->GetAxes().resize(1);
    dynamic_array<uint8_t> buffer(kLabelTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*source, buffer));
    // The positive key "right" is the fifth string; make it "Right".
    std::string bytes(buffer.begin(), buffer.end());
    size_t at = bytes.find("right");
    ASSERT_NE(at, std::string::npos);
    buffer[at] = 'R';
    ASSERT_TRUE(ReadObjectFromMemory(*source, buffer, 0));
    EXPECT_EQ(source->GetAxes()[0].positiveButton, 0);
    EXPECT_EQ(source->GetAxes()[0].negativeButton, 276);
}

namespace
{
dynamic_array<uint8_t> Snapshot(InputManager& manager)
{
    dynamic_array<uint8_t> buffer(kLabelTempAlloc);
    MemoryBlockSink sink(&buffer);
    DirectWriter writer;
    writer.Init(&sink);
    manager.WriteStateSnapshot(writer);
    EXPECT_TRUE(writer.Complete());
    return buffer;
}

bool ReadSnapshot(InputManager& manager, const dynamic_array<uint8_t>& buffer)
{
    MemoryBlockSource source(&buffer);
    DirectReader reader;
    reader.Init(&source, 0, buffer.size());
    return manager.ReadStateSnapshot(reader);
}
} // namespace

TEST_F(InputManagerTest, TheStateSnapshotCarriesTheWholeState)
{
    InputManager* fresh = Make();
    dynamic_array<uint8_t> empty = Snapshot(*fresh);
    dynamic_array<uint8_t> axesOnly(kLabelTempAlloc);
    {
        MemoryBlockSink sink(&axesOnly);
        DirectWriter writer;
        writer.Init(&sink);
        TransferVector(writer, fresh->GetAxes(), "m_Axes", InputManager::kMinimumStoredAxisSize);
        writer.Complete();
    }
    EXPECT_EQ(empty.size(), axesOnly.size() + 4 + 12 * (4 + 28 * 4) + 3 * (8 + 72) + 6 * 4 + 8);

    Press("escape", true);
    Press("mouse 1", true);
    Press("mouse 1", false);
    input->SetJoystickAxis(4, 27, -0.25f);
    input->m_MousePosition = {3.0f, 4.0f};
    input->m_MouseDelta = {1.5f, -2.5f};
    input->m_MouseScrollDelta = {0.5f, 1.0f};
    input->m_SnapshotReserved[0] = 0xDEADBEEFu;
    input->GetAxes().resize(5);
    dynamic_array<uint8_t> buffer = Snapshot(*input);

    ASSERT_TRUE(ReadSnapshot(*fresh, buffer));
    ExpectSameAxes(*fresh, *input);
    EXPECT_TRUE(fresh->GetKeyHeld() == input->GetKeyHeld());
    EXPECT_TRUE(fresh->GetKeyDownThisFrame() == input->GetKeyDownThisFrame());
    EXPECT_TRUE(fresh->GetKeyUpThisFrame() == input->GetKeyUpThisFrame());
    EXPECT_TRUE(fresh->GetKeyUp(324));
    EXPECT_EQ(fresh->GetJoystickAxis(4, 27), -0.25f);
    EXPECT_EQ(fresh->m_MousePosition.y, 4.0f);
    EXPECT_EQ(fresh->m_MouseDelta.y, -2.5f);
    EXPECT_EQ(fresh->m_MouseScrollDelta.x, 0.5f);
    EXPECT_EQ(fresh->m_SnapshotReserved[0], 0xDEADBEEFu);
}

TEST_F(InputManagerTest, AMalformedSnapshotKeepsTheStateAndLogs)
{
    dynamic_array<uint8_t> good = Snapshot(*input);
    uint32_t axesSize = good.size() - (4 + 12 * (4 + 28 * 4) + 3 * (8 + 72) + 6 * 4 + 8);
    struct Case
    {
        const char* what;
        uint32_t offset;
        int32_t value;
    };
    const Case cases[] = {{"huge axis count", 0, 0x7FFFFFFF},
                          {"joystick count", axesSize, 100000},
                          {"joystick axis count", axesSize + 4, 1 << 30},
                          {"bit count", axesSize + 4 + 12 * (4 + 28 * 4), 1 << 28},
                          {"byte count", axesSize + 4 + 12 * (4 + 28 * 4) + 4, 4096}};
    Press("space", true);
    for (const Case& c : cases)
    {
        dynamic_array<uint8_t> bad = good;
        std::memcpy(bad.data() + c.offset, &c.value, 4);
        CoreLogCapture log;
        EXPECT_FALSE(ReadSnapshot(*input, bad)) << c.what;
        EXPECT_TRUE(log.Contains("input state snapshot")) << c.what;
        EXPECT_EQ(input->GetAxes().size(), 18u) << c.what;
        EXPECT_TRUE(input->GetKey(32)) << c.what;
    }
    // Cut short.
    dynamic_array<uint8_t> cut = good;
    cut.resize(good.size() - 5);
    CoreLogCapture log;
    EXPECT_FALSE(ReadSnapshot(*input, cut));
    EXPECT_TRUE(input->GetKey(32));
}

TEST_F(InputManagerTest, TheCheckedQueriesOfTheScriptBindings)
{
    Press("q", true);
    Press("mouse 2", true);
    input->InputEndFrame();
    Press("mouse 2", false);

    struct Case
    {
        KeyQueryResult result;
        bool value;
        KeyQueryError error;
        const char* message;
    };
    const Case cases[] = {
        {QueryKeyCode(*input, 113, KeyQueryKind::kHeld), true, KeyQueryError::kNone, ""},
        {QueryKeyCode(*input, 113, KeyQueryKind::kDown), false, KeyQueryError::kNone, ""},
        {QueryKeyCode(*input, 0, KeyQueryKind::kHeld), false, KeyQueryError::kNone, ""},
        {QueryKeyCode(*input, 570, KeyQueryKind::kHeld), false, KeyQueryError::kInvalidKeyCode,
         "Invalid KeyCode enum."},
        {QueryKeyCode(*input, -1, KeyQueryKind::kUp), false, KeyQueryError::kInvalidKeyCode, "Invalid KeyCode enum."},
        {QueryKeyName(*input, "q", KeyQueryKind::kHeld), true, KeyQueryError::kNone, ""},
        {QueryKeyName(*input, "Q", KeyQueryKind::kHeld), false, KeyQueryError::kUnknownKeyName,
         "Input Key named: Q is unknown"},
        {QueryKeyName(*input, "", KeyQueryKind::kHeld), false, KeyQueryError::kUnknownKeyName,
         "Input Key named:  is unknown"},
        {QueryMouseButton(*input, 2, KeyQueryKind::kUp), true, KeyQueryError::kNone, ""},
        {QueryMouseButton(*input, 2, KeyQueryKind::kHeld), false, KeyQueryError::kNone, ""},
        {QueryMouseButton(*input, 7, KeyQueryKind::kHeld), false, KeyQueryError::kInvalidMouseButton,
         "Invalid mouse button index."},
        {QueryMouseButton(*input, -1, KeyQueryKind::kHeld), false, KeyQueryError::kInvalidMouseButton,
         "Invalid mouse button index."},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    {
        EXPECT_EQ(cases[i].result.value, cases[i].value) << i;
        EXPECT_EQ(cases[i].result.error, cases[i].error) << i;
        EXPECT_STREQ(cases[i].result.message.c_str(), cases[i].message) << i;
    }
}

namespace
{
// The stored axis list with every 32-bit value byte-reversed, walking the layout the writer uses.
dynamic_array<uint8_t> SwappedAxisList(const dynamic_array<uint8_t>& stored)
{
    dynamic_array<uint8_t> swapped = stored;
    uint8_t* bytes = swapped.data();
    uint32_t at = 0;
    auto word = [&]()
    {
        uint32_t value = 0;
        std::memcpy(&value, bytes + at, 4);
        uint32_t reversed = __builtin_bswap32(value);
        std::memcpy(bytes + at, &reversed, 4);
        at += 4;
        return value;
    };
    uint32_t count = word();
    for (uint32_t axis = 0; axis < count; ++axis)
    {
        for (int text = 0; text < 7; ++text)
            at += (word() + 3u) & ~3u;
        for (int i = 0; i < 3; ++i)
            word();
        at += 4;
        for (int i = 0; i < 3; ++i)
            word();
    }
    EXPECT_EQ(at, swapped.size());
    return swapped;
}
} // namespace

TEST_F(InputManagerTest, TheStoredFormReadsByteSwapped)
{
    Axis(3).descriptiveNegativeName = "Hold fire";
    dynamic_array<uint8_t> buffer(kLabelTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*input, buffer));
    dynamic_array<uint8_t> swapped = SwappedAxisList(buffer);
    MemoryBlockSource source(&swapped);
    SwappingDirectReader reader;
    reader.Init(&source, 0, swapped.size());
    InputManager* copy = Make();
    copy->GetAxes().clear();
    copy->ReadSerializedSwapped(reader);
    EXPECT_FALSE(reader.HasError());
    ExpectSameAxes(*input, *copy);
}
