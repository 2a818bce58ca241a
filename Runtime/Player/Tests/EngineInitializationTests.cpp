#include "Runtime/Player/EngineInitialization.h"

#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/Core/Registries/EngineCallbacks.h"
#include "Runtime/Core/Registries/ModuleRegistrationCallbacks.h"
#include "Runtime/Core/Text/VersionTexts.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FilesSetup.h"
#include "Runtime/Objects/GameObjects/BatchDelete.h"
#include "Runtime/Objects/GameObjects/Behaviour.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/GameObjectsSetup.h"
#include "Runtime/Objects/GameObjects/GlobalGameManager.h"
#include "Runtime/Objects/GameObjects/ManagerTable.h"
#include "Runtime/Objects/Messages/MessageDispatchTable.h"
#include "Runtime/Objects/ObjectsSetup.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/ObjectBatchDeletion.h"
#include "Runtime/Player/PlayerGraphicsEntryPoints.h"
#include "Runtime/Serialization/ObjectStore/IExecutionOrderTable.h"
#include "Runtime/Serialization/ObjectStore/ObjectStore.h"
#include "Runtime/Serialization/SerializationSetup.h"
#include "Runtime/Serialization/Transfer/ObjectMemoryStreams.h"
#include "Tests/Support/StoredBytes.h"
#include "Tests/Support/TestFiles.h"
#include "Tools/AssetFileWriter/AssetFileWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace
{
// What the stand-in objects and fakes saw, in order.
std::vector<std::string>& Events()
{
    static std::vector<std::string> events;
    return events;
}

#define PLAYERTEST_MANAGER(Class, RowName)                                                                             \
    class Class : public GlobalGameManager                                                                             \
    {                                                                                                                  \
    public:                                                                                                            \
        Class(MemoryLabel label, CreationMode mode) : GlobalGameManager(label, mode) {}                                \
        ~Class() override { Events().push_back(std::string("delete ") + RowName); }                                    \
        static inline TypeRecord s_Type{};                                                                             \
        const TypeRecord* GetType() const override { return &s_Type; }                                                 \
        static constexpr const char* kName = RowName;                                                                  \
    };
PLAYERTEST_MANAGER(StandInPlayerSettings, "PlayerSettings")
PLAYERTEST_MANAGER(StandInInputManager, "InputManager")
PLAYERTEST_MANAGER(StandInBuildSettings, "BuildSettings")
PLAYERTEST_MANAGER(StandInGraphicsSettings, "GraphicsSettings")
PLAYERTEST_MANAGER(StandInQualitySettings, "QualitySettings")

// A script behaviour as the object model sees one: the class of the script row.
class StandInScript : public Behaviour
{
public:
    StandInScript(MemoryLabel label, CreationMode mode) : Behaviour(label, mode) {}
    static inline TypeRecord s_Type{};
    const TypeRecord* GetType() const override { return &s_Type; }
    static constexpr const char* kName = "MonoBehaviour";
    void AddToUpdateLists() override {}
    void RemoveFromUpdateLists() override {}
};

// A plain object that reports its deletion by name.
class Tracked : public Object
{
public:
    Tracked(MemoryLabel label, CreationMode) : Object(label) {}
    ~Tracked() override { Events().push_back("delete " + name); }
    static inline TypeRecord s_Type{};
    const TypeRecord* GetType() const override { return &s_Type; }
    std::string name;
    uint32_t flushCountAtDeletion = 0;
};

struct FakeExecutionOrder : IExecutionOrderTable
{
    std::map<InstanceID, int32_t> orders;
    int32_t GetAwakeBucket(const TypeRecord&) const override { return kNoAwakeBucketOverride; }
    int32_t GetObjectExecutionOrder(InstanceID id, const TypeRecord&) override
    {
        auto found = orders.find(id);
        return found != orders.end() ? found->second : 0;
    }
    void SetTypeEntry(const TypeRecord&, int32_t, int32_t) override {}
};

struct FakeBridge : IScriptBridge
{
    std::map<InstanceID, std::string> names;
    // What a script's clean-up could still find.
    InstanceID gameObject = 0;
    InstanceID asset = 0;
    int32_t NewGCHandle(void*, bool) override { return 0; }
    void FreeGCHandle(int32_t) override {}
    void* GetGCHandleTarget(int32_t) override { return nullptr; }
    void SetManagedObjectNativePointer(void*, Object*) override {}
    void CleanupBehaviourAtShutdown(Object* behaviour) override
    {
        Events().push_back("cleanup " + names[behaviour->GetInstanceID()]);
        EXPECT_EQ(GetInstanceIdMap().Find(gameObject), nullptr);
        EXPECT_NE(GetInstanceIdMap().Find(asset), nullptr);
    }
};

// The counting device and screen the graphics libraries will provide.
struct FakeGraphics
{
    static inline int devices = 0;
    static inline int screens = 0;
    static inline ScreenManagerLinux* screen = reinterpret_cast<ScreenManagerLinux*>(&screens);

    static PlayerGraphicsEntryPoints EntryPoints()
    {
        PlayerGraphicsEntryPoints entries;
        entries.selectAndCreateGfxDevice = [] { return ++devices, true; };
        entries.hasGfxDevice = [] { return devices > 0; };
        entries.destroyMainGfxDevice = [] { --devices; };
        entries.finishRendering = [] { Events().push_back("finish rendering"); };
        entries.createScreenManager = [] { return ++screens, screen; };
        entries.destroyScreenManager = [](ScreenManagerLinux*) { --screens; };
        return entries;
    }
};

std::string& Printed()
{
    static std::string printed;
    return printed;
}

bool CapturePrint(LogKind, const char* format, va_list args)
{
    char text[1024];
    std::vsnprintf(text, sizeof text, format, args);
    Printed() += text;
    return false;
}

class EngineStageTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Events().clear();
        Printed().clear();
        FakeGraphics::devices = 0;
        FakeGraphics::screens = 0;
        // As main starts: the runtime initialisers (and with them the modules) run before the object
        // system of each test is made, so engine initialisation finds them done.
        EnsureStaticModulesRegistered();
        objecttest::StartObjectSystem();
        SetupObjectsLibrary();
        SetupSerializationLibrary();
        SetupGameObjectsLibrary();
        objecttest::InstallTestClassInItsRow<StandInPlayerSettings>();
        objecttest::InstallTestClassInItsRow<StandInInputManager>();
        objecttest::InstallTestClassInItsRow<StandInBuildSettings>();
        objecttest::InstallTestClassInItsRow<StandInGraphicsSettings>();
        objecttest::InstallTestClassInItsRow<StandInQualitySettings>();
        objecttest::InstallTestClassInItsRow<StandInScript>();
        // The test class joins the registry with the module classes, after the core rows.
        SetModuleClassRegistration(
            []
            {
                ClassRegistry::RegisterType(MakeTypeRegistration(Tracked::s_Type, &Object::s_Type, "Tracked", 9100,
                                                                 DefaultObjectFactory<Tracked>, sizeof(Tracked)));
            });
        CreateVirtualFileSystem();
        SetConsoleHook(&CapturePrint);
    }
    void TearDown() override
    {
        SetConsoleHook(nullptr);
        if (IsEngineGraphicsInitialized())
            ShutdownEngine();
        else
            GetMessageDispatchTable().Cleanup();
        CleanupJobSystems();
        SetPlayerGraphicsEntryPoints(PlayerGraphicsEntryPoints());
        InterfaceSlot<IScriptBridge>::Set(nullptr);
        InterfaceSlot<IExecutionOrderTable>::Set(nullptr);
        if (GetObjectStoreInstance() != nullptr)
        {
            GetObjectStoreInstance()->AwakePendingObjects();
            DestroyObjectStore();
        }
        DestroyAsyncReadManager();
        DestroyVirtualFileSystem();
        objecttest::StopObjectSystem();
        GetManagerContext() = ManagerTable{};
        for (const char* row : {"PlayerSettings", "InputManager", "BuildSettings", "GraphicsSettings",
                                "QualitySettings", "MonoBehaviour"})
            InstallCoreClassRegistration(row, nullptr, nullptr);
        SetModuleClassRegistration(nullptr);
    }

    // A global settings file holding empty managers at local id slot + 1 for the given slots.
    void WriteManagers(std::initializer_list<int32_t> slots, const std::vector<uint8_t>& buildSettings = {})
    {
        static const std::map<int32_t, int32_t> kTypeIDs = {{0, 129}, {1, 13}, {6, 30}, {10, 141}, {11, 47}, {18, 300}};
        AssetFileWriter writer;
        for (int32_t slot : slots)
        {
            int32_t type = writer.AddType(kTypeIDs.at(slot));
            // The initialize-on-load manager stores its lists; the stand-ins store nothing.
            std::vector<uint8_t> payload;
            if (slot == kRuntimeInitializeOnLoadManagerSlot)
                payload = std::vector<uint8_t>(8 * 4, 0);
            else if (slot == kBuildSettingsSlot)
                payload = buildSettings;
            writer.AddObject(slot + 1, type, payload);
        }
        ASSERT_TRUE(writer.WriteToFile(scratch.Join("globalgamemanagers")));
    }
    EngineString DataFolder() const { return EngineString(scratch.Path().c_str()); }

    template <typename T>
    static T* Make()
    {
        return static_cast<T*>(Object::Produce(&T::s_Type, 0, kLabelBaseObject, kCreateDefault));
    }
    static Tracked* MakeTracked(const char* name)
    {
        Tracked* tracked = Make<Tracked>();
        tracked->name = name;
        return tracked;
    }

    ScratchDirectory scratch;
};

int g_ListRuns = 0;
void CountListRun()
{
    ++g_ListRuns;
}
} // namespace

TEST_F(EngineStageTest, FirstStageNamesTheDataFolderWhenTheSettingsFileIsMissing)
{
    EXPECT_FALSE(PlayerInitEngineNoGraphics(DataFolder()));
    EXPECT_EQ(Printed(), "No GlobalGameManagers file was found at " + scratch.Path() + ", quitting player!\n");
}

TEST_F(EngineStageTest, FirstStageReportsALoadErrorAndRunsTheLoadedListOnlyAfterAGoodLoad)
{
    g_ListRuns = 0;
    GetEngineCallbacks().initEngineNoGraphicsFinished.Register(&CountListRun);

    WriteManagers({0, 1, 6, 11, 18});
    EXPECT_FALSE(PlayerInitEngineNoGraphics(DataFolder()));
    EXPECT_EQ(
        Printed().rfind("PlayerInitEngineNoGraphics settings: Failed to load BuildSettings (internal index #10)", 0),
        0u)
        << Printed();
    EXPECT_EQ(g_ListRuns, 0);

    // A second process start over a complete file.
    TearDown();
    SetUp();
    g_ListRuns = 0;
    WriteManagers({0, 1, 6, 10, 11, 18});
    EXPECT_TRUE(PlayerInitEngineNoGraphics(DataFolder()));
    EXPECT_EQ(Printed(), "");
    EXPECT_EQ(g_ListRuns, 1);
    ASSERT_NE(GetManagerFromTable(kPlayerSettingsSlot), nullptr);
    EXPECT_EQ(GetManagerFromTable(kPlayerSettingsSlot)->GetType(), &StandInPlayerSettings::s_Type);
    GetEngineCallbacks().initEngineNoGraphicsFinished.Unregister(&CountListRun);
}

TEST_F(EngineStageTest, FirstStageFailsOverBuildSettingsOfAnEngineTooOld)
{
    InstallCoreClassRegistration("BuildSettings", &BuildSettings::s_Type, &BuildSettings::RegisterClass);
    dynamic_array<uint8_t> stored(kLabelTempAlloc);
    {
        BuildSettings old(kLabelDefault, kCreateDefault);
        old.m_Version = "4.6.9f1";
        ASSERT_TRUE(WriteObjectToMemory(old, stored, 0));
    }
    WriteManagers({0, 1, 6, 10, 11, 18}, std::vector<uint8_t>(stored.begin(), stored.end()));
    EXPECT_FALSE(PlayerInitEngineNoGraphics(DataFolder()));
    // The refusal is logged as it is read; the stage then fails on it.
    EXPECT_EQ(Printed().find("Mismatched serialization"), std::string::npos) << Printed();
    const std::string failure = "PlayerInitEngineNoGraphics settings: Incompatible build settings.\n";
    ASSERT_GE(Printed().size(), failure.size());
    EXPECT_EQ(Printed().substr(Printed().size() - failure.size()), failure);
    ASSERT_NE(GetBuildSettings(), nullptr);
    EXPECT_TRUE(GetBuildSettings()->IsIncompatible());
}

TEST_F(EngineStageTest, GraphicsStageMakesOneDeviceAndTheScreenManagerLivesWithTheEngine)
{
    g_ListRuns = 0;
    GetEngineCallbacks().initEngineGraphics.Register(&CountListRun);
    SetPlayerGraphicsEntryPoints(FakeGraphics::EntryPoints());
    ASSERT_TRUE(InitializeEngine());
    EXPECT_EQ(GetPlayerScreenManager(), FakeGraphics::screen);

    EXPECT_TRUE(InitializeEngineGraphics(false));
    EXPECT_TRUE(InitializeEngineGraphics(false));
    EXPECT_EQ(FakeGraphics::devices, 1);
    EXPECT_EQ(g_ListRuns, 1);
    EXPECT_EQ(Printed(), std::string("Initialize engine version: ") + GetVersionWithRevision() + "\n");

    ShutdownEngine();
    EXPECT_EQ(FakeGraphics::devices, 0);
    EXPECT_EQ(FakeGraphics::screens, 0);
    EXPECT_EQ(GetPlayerScreenManager(), nullptr);
    EXPECT_FALSE(IsEngineGraphicsInitialized());
    EXPECT_EQ(Events(), std::vector<std::string>{"finish rendering"});
    GetEngineCallbacks().initEngineGraphics.Unregister(&CountListRun);
}

TEST_F(EngineStageTest, WithoutADeviceEntryTheSecondStageFails)
{
    ASSERT_TRUE(InitializeEngine());
    EXPECT_EQ(GetPlayerScreenManager(), nullptr);
    EXPECT_FALSE(PlayerInitEngineGraphics(false));
    EXPECT_NE(Printed().find("PlayerInitEngineGraphics: InitializeEngineGraphics failed\n"), std::string::npos);
    EXPECT_FALSE(IsEngineGraphicsInitialized());
}

TEST_F(EngineStageTest, ShutdownDestroysScenesThenScriptsInOrderThenObjectsThenManagersDownwards)
{
    ASSERT_TRUE(InitializeEngine());
    FakeBridge bridge;
    FakeExecutionOrder order;
    InterfaceSlot<IScriptBridge>::Set(&bridge);
    InterfaceSlot<IExecutionOrderTable>::Set(&order);

    GameObject* gameObject = Make<GameObject>();
    bridge.gameObject = gameObject->GetInstanceID();
    Tracked* asset = MakeTracked("asset");
    asset->SetIsPersistent(true);
    bridge.asset = asset->GetInstanceID();
    MakeTracked("scene object");

    // Three scripts: the late one has order 10, the other two tie at -5 and go by ascending id.
    StandInScript* scripts[3] = {Make<StandInScript>(), Make<StandInScript>(), Make<StandInScript>()};
    bool secondIsLower = scripts[2]->GetInstanceID() < scripts[1]->GetInstanceID();
    bridge.names[scripts[0]->GetInstanceID()] = "late";
    bridge.names[scripts[1]->GetInstanceID()] = secondIsLower ? "second" : "first";
    bridge.names[scripts[2]->GetInstanceID()] = secondIsLower ? "first" : "second";
    order.orders[scripts[0]->GetInstanceID()] = 10;
    order.orders[scripts[1]->GetInstanceID()] = -5;
    order.orders[scripts[2]->GetInstanceID()] = -5;
    EXPECT_TRUE(CompareScriptExecutionOrder(scripts[1]->GetInstanceID(), scripts[0]->GetInstanceID()));
    EXPECT_FALSE(CompareScriptExecutionOrder(scripts[1]->GetInstanceID(), scripts[2]->GetInstanceID()));
    EXPECT_FALSE(CompareScriptExecutionOrder(scripts[2]->GetInstanceID(), scripts[1]->GetInstanceID()));

    SetManagerInTable(kPlayerSettingsSlot, Make<StandInPlayerSettings>());
    SetManagerInTable(kGraphicsSettingsSlot, Make<StandInGraphicsSettings>());
    SetManagerInTable(kBuildSettingsSlot, Make<StandInBuildSettings>());
    SetManagerInTable(kQualitySettingsSlot, Make<StandInQualitySettings>());

    ShutdownEngine();
    const std::vector<std::string> expected = {
        "cleanup first",        "cleanup second",         "cleanup late",         "delete scene object",
        "delete asset",         "delete QualitySettings", "delete BuildSettings", "delete GraphicsSettings",
        "delete PlayerSettings"};
    EXPECT_EQ(Events(), expected);
    for (int32_t slot = 0; slot < kManagerSlotCount; ++slot)
        EXPECT_EQ(GetManagerFromTable(slot), nullptr) << slot;
    dynamic_array<Object*> live(kLabelTempAlloc);
    Object::FindObjectsOfType(Object::s_Type, live, false);
    EXPECT_EQ(live.size(), 0u);
}

TEST_F(EngineStageTest, BatchDeletionTakesTheLockOncePer256AndFreesARepeatedIdOnce)
{
    ASSERT_TRUE(InitializeEngine());
    BatchDelete batch;
    batch.Reset(1000);
    EXPECT_EQ(batch.capacity, 256u);

    std::vector<InstanceID> ids;
    for (int i = 0; i < 600; ++i)
        ids.push_back(MakeTracked(std::to_string(i).c_str())->GetInstanceID());
    uint32_t flushesBefore = GetBatchDeleteFlushCount();
    DeleteObjectsInBatches(ids.data(), uint32_t(ids.size()));
    EXPECT_EQ(GetBatchDeleteFlushCount() - flushesBefore, 3u);
    ASSERT_EQ(Events().size(), 600u);
    EXPECT_EQ(Events()[255], "delete 255");
    EXPECT_EQ(Events()[599], "delete 599");
    for (InstanceID id : ids)
        EXPECT_EQ(GetInstanceIdMap().Find(id), nullptr);

    // One id twice in one batch, and an id without an object.
    Events().clear();
    InstanceID a = MakeTracked("a")->GetInstanceID();
    InstanceID b = MakeTracked("b")->GetInstanceID();
    const InstanceID repeated[] = {a, 123456, a, b, a};
    DeleteObjectsInBatches(repeated, 5);
    EXPECT_EQ(Events(), (std::vector<std::string>{"delete a", "delete b"}));
}
