#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/ManagerTable.h"
#include "Runtime/Objects/GameObjects/TagManager.h"
#include "Runtime/Objects/GameObjects/Tests/GameObjectsTestSupport.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <string>

using namespace gameobjectstest;

namespace
{
class ManagerTableTest : public ManagerTest
{
};
} // namespace

TEST_F(ManagerTableTest, SlotsAreBoundOnlyToTheClassOfTheirExactName)
{
    const ManagerTable& table = GetManagerContext();
    struct Case
    {
        int32_t slot;
        const TypeRecord* expected;
    };
    const Case cases[] = {
        {kPlayerSettingsSlot, &TestPlayerSettings::s_Type},
        {kTagManagerSlot, &TagManager::s_Type},
        {kAudioManagerSlot, &TestAudioManager::s_Type},
        // A row class without an implementation is still part of the build.
        {kTimeManagerSlot, GetCoreClassType("TimeManager")},
        // Only "physicsmanager" is registered.
        {kPhysicsManagerSlot, nullptr},
        {kNavMeshProjectSettingsSlot, nullptr},
        {kOcclusionCullingSettingsSlot, &TestOcclusionCullingSettings::s_Type},
        {kRenderSettingsSlot, GetCoreClassType("RenderSettings")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(table.classes[c.slot], c.expected) << GetManagerSlotClassName(c.slot);
    EXPECT_NE(FindTypeByName("physicsmanager"), nullptr);
    for (const Object* manager : table.managers)
        EXPECT_EQ(manager, nullptr);
    EXPECT_EQ(GetTagManager(), nullptr);
    EXPECT_STREQ(GetManagerSlotClassName(kPerformanceReportingManagerSlot), "PerformanceReportingManager");
    EXPECT_EQ(GetManagerSlotClassName(28), nullptr);
}

TEST_F(ManagerTableTest, GetSetAndHasReportSlotsOutsideTheTable)
{
    Object* manager = Make<TestAudioManager>();
    SetManagerInTable(kAudioManagerSlot, manager);
    EXPECT_EQ(GetManagerFromTable(kAudioManagerSlot), manager);
    EXPECT_TRUE(HasManagerInTable(kAudioManagerSlot));
    EXPECT_FALSE(HasManagerInTable(kInputManagerSlot));

    CoreLogCapture log;
    for (int32_t slot : {-1, 28, 1000})
    {
        SetManagerInTable(slot, manager);
        EXPECT_EQ(GetManagerFromTable(slot), nullptr) << slot;
        EXPECT_FALSE(HasManagerInTable(slot)) << slot;
    }
    EXPECT_EQ(log.Count("Manager table slot 28 is outside 0 to 27."), 3u);
    EXPECT_EQ(log.Lines().size(), 9u);
    for (const CapturedLogLine& line : log.Lines())
        EXPECT_EQ(line.mode & kLogModeError, kLogModeError);

    SetManagerInTable(kAudioManagerSlot, nullptr);
    EXPECT_FALSE(HasManagerInTable(kAudioManagerSlot));
}

TEST_F(ManagerTableTest, DeletingAManagerEmptiesEverySlotThatHeldIt)
{
    Object* manager = Make<TestAudioManager>();
    Object* other = Make<TestInputManager>();
    SetManagerInTable(kAudioManagerSlot, manager);
    SetManagerInTable(kNavMeshSettingsSlot, manager);
    SetManagerInTable(kInputManagerSlot, other);

    DeleteObjectNow(manager);
    EXPECT_EQ(GetManagerContext().managers[kAudioManagerSlot], nullptr);
    EXPECT_EQ(GetManagerContext().managers[kNavMeshSettingsSlot], nullptr);
    EXPECT_EQ(GetManagerContext().managers[kInputManagerSlot], other);
}

TEST_F(ManagerTableTest, AManagerIsNamedAfterItsClassWhateverItIsGiven)
{
    Object* global = Make<TestAudioManager>();
    Object* scene = Make<TestNavMeshSettings>();
    Object* tags = Make<TagManager>();
    global->SetName("Other");
    scene->SetName("Other");
    tags->SetName("");
    EXPECT_STREQ(global->GetName(), "AudioManager");
    EXPECT_STREQ(scene->GetName(), "NavMeshSettings");
    EXPECT_STREQ(tags->GetName(), "TagManager");
    // The bases are abstract: their factories produce nothing.
    EXPECT_EQ(Object::Produce(&GlobalGameManager::s_Type, 0, kLabelBaseObject, kCreateDefault), nullptr);
    EXPECT_EQ(Object::Produce(&LevelGameManager::s_Type, 0, kLabelBaseObject, kCreateDefault), nullptr);
    EXPECT_EQ(Object::Produce(GetCoreClassType("GameManager"), 0, kLabelBaseObject, kCreateDefault), nullptr);
}

TEST_F(ManagerTableTest, RegisteringAGlobalManagerFindsTheSlotOfExactlyItsClass)
{
    TestPlayerSettings* first = Make<TestPlayerSettings>();
    TestPlayerSettings* second = Make<TestPlayerSettings>();
    CoreLogCapture log;

    RegisterGlobalGameManager(first);
    RegisterGlobalGameManager(first);
    EXPECT_EQ(GetManagerContext().managers[kPlayerSettingsSlot], first);
    EXPECT_TRUE(log.Lines().empty());

    RegisterGlobalGameManager(second);
    EXPECT_EQ(GetManagerContext().managers[kPlayerSettingsSlot], second);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].text, "GlobalGameManager of type 'PlayerSettings' already exists.");
    EXPECT_EQ(log.Lines()[0].mode & kLogModeError, kLogModeError);

    // A subclass matches no slot, a scene manager and null are not global managers.
    log.Clear();
    RegisterGlobalGameManager(Make<TestPlayerSettingsVariant>());
    RegisterGlobalGameManager(Make<TestNavMeshSettings>());
    RegisterGlobalGameManager(nullptr);
    EXPECT_EQ(GetManagerContext().managers[kPlayerSettingsSlot], second);
    EXPECT_EQ(GetManagerContext().managers[kNavMeshSettingsSlot], nullptr);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(ManagerTableTest, CreatingMissingManagersFillsEveryEmptySlotWhoseClassCanBeMade)
{
    TestAudioManager* existing = Make<TestAudioManager>();
    SetManagerInTable(kAudioManagerSlot, existing);

    CreateMissingGlobalGameManagers();
    const ManagerTable& table = GetManagerContext();
    EXPECT_EQ(table.managers[kAudioManagerSlot], existing);
    for (int32_t slot : {kPlayerSettingsSlot, kInputManagerSlot, kTagManagerSlot, kGraphicsSettingsSlot,
                         kBuildSettingsSlot, kQualitySettingsSlot, kRuntimeInitializeOnLoadManagerSlot})
    {
        ASSERT_NE(table.managers[slot], nullptr) << slot;
        EXPECT_EQ(table.managers[slot]->GetType(), table.classes[slot]) << slot;
        EXPECT_EQ(table.managers[slot]->GetMemoryLabel(), kLabelBaseObject);
    }
    // Classes of the build without a factory and unbound slots stay empty, as do the scene slots.
    for (int32_t slot : {kTimeManagerSlot, kPhysicsManagerSlot, kOcclusionCullingSettingsSlot})
        EXPECT_EQ(table.managers[slot], nullptr) << slot;
    EXPECT_EQ(GetTagManager()->TagNumberFromName("Player"), 6);
}

TEST_F(ManagerTableTest, VerifyingReportsMissingAndRepeatedManagersInOneError)
{
    Make<TestPlayerSettings>();
    Make<TagManager>();
    Make<TagManager>();
    // A subclass counts for its base's slot too.
    Make<TestAudioManager>();
    Make<TestPlayerSettingsVariant>();
    CoreLogCapture log;

    VerifyGlobalGameManagers();
    // In slot order; unbound slots (PhysicsManager, the module slots) and the scene slots are not checked.
    std::string expected = "Multiple managers are loaded of type: PlayerSettings\n"
                           "No managers are loaded of type: InputManager\n"
                           "Multiple managers are loaded of type: TagManager\n";
    for (const char* name : {"ScriptMapper", "MonoManager", "GraphicsSettings", "TimeManager", "DelayedCallManager",
                             "BuildSettings", "QualitySettings", "ResourceManager", "NetworkManager",
                             "MasterServerInterface", "RuntimeInitializeOnLoadManager"})
        expected += std::string("No managers are loaded of type: ") + name + "\n";
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].text, expected);
    EXPECT_EQ(log.Lines()[0].mode & kLogModeError, kLogModeError);
}

TEST_F(ManagerTableTest, CollectingSceneManagersCanSkipThoseNotInUse)
{
    TestOcclusionCullingSettings* occlusion = Make<TestOcclusionCullingSettings>();
    TestNavMeshSettings* navigation = Make<TestNavMeshSettings>();
    navigation->inUse = false;
    SetManagerInTable(kOcclusionCullingSettingsSlot, occlusion);
    SetManagerInTable(kNavMeshSettingsSlot, navigation);
    SetManagerInTable(kAudioManagerSlot, Make<TestAudioManager>());

    dynamic_array<InstanceID> all(kLabelTempAlloc);
    CollectLevelGameManagers(all, false);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], occlusion->GetInstanceID());
    EXPECT_EQ(all[1], navigation->GetInstanceID());

    dynamic_array<InstanceID> inUse(kLabelTempAlloc);
    inUse.push_back(7);
    CollectLevelGameManagers(inUse, true);
    ASSERT_EQ(inUse.size(), 2u);
    EXPECT_EQ(inUse[0], 7);
    EXPECT_EQ(inUse[1], occlusion->GetInstanceID());
}
