#include "Runtime/Player/StaticRegistration.h"

#include "Runtime/Core/Registries/InterfaceSlot.h"
#include "Runtime/Core/Registries/ModuleRegistrationCallbacks.h"
#include "Runtime/Core/Registries/PlayerLoopCallbacks.h"
#include "Runtime/Core/Registries/RuntimeInitializeAndCleanup.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"
#include "Runtime/Platform/Linux/System/WebCam/WebCamTexture.h"
#include "Runtime/Platform/Linux/TimeManager.h"
#include "Runtime/Video/BaseVideoTexture.h"
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"

#include <gtest/gtest.h>

namespace
{
int g_Initialized = 0;
void InitializeTestModule()
{
    ++g_Initialized;
}
} // namespace

TEST(StaticRegistration, ClassRegistrationRegistersTheModulesAndEngineInitialisationAddsNothing)
{
    // As main starts: the first initialise pass makes the object system, then the libraries are set up.
    ExecuteRuntimeInitializations();
    SetupPlayerLibraries();
    GetStaticModuleTable().Install(7, StaticModuleCallbacks{&InitializeTestModule, nullptr, nullptr});
    RegisterAllCoreClasses();
    ClassRegistry::BuildRuntimeTypeIndices();

    ModuleRegistrationCallbacks& record = GetModuleRegistrationCallbacks();
    EXPECT_TRUE(record.staticModulesRegistered);
    // The test module's row, then the JSON module's (row 32), which the script-field library installed.
    EXPECT_TRUE(GetStaticModuleTable().IsInstalled(32));
    EXPECT_EQ(record.initialize.GetCount(), 2u);
    EXPECT_EQ(record.registerInternalCalls.GetCount(), 1u);
    EXPECT_EQ(record.cleanup.GetCount(), 1u);
    // As engine initialisation asks again before it runs list 0.
    EnsureStaticModulesRegistered();
    EXPECT_EQ(record.initialize.GetCount(), 2u);
    record.initialize.Invoke();
    EXPECT_EQ(g_Initialized, 1);

    // The platform library's set-up put the time manager in its row.
    const TypeRecord* timeManager = FindTypeByName("TimeManager");
    ASSERT_NE(timeManager, nullptr);
    EXPECT_EQ(timeManager, &TimeManager::s_Type);
    EXPECT_EQ(timeManager->persistentTypeID, 5);
    // The web camera's classes stand on the texture class, and the video step updates their frames.
    const TypeRecord* webCam = FindTypeByName("WebCamTexture");
    ASSERT_NE(webCam, nullptr);
    EXPECT_EQ(webCam->persistentTypeID, 158);
    const TypeRecord* texture = FindTypeByName("Texture");
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(webCam->IsDerivedFrom(*texture));
    EXPECT_EQ(GetPlayerLoopCallbacks().VideoUpdate, &UpdateVideoTextures);
    // The runtime's set-up registers the internal calls through the core bindings' driver.
    EXPECT_EQ(InterfaceSlot<IInternalCallRegistrar>::Get(), &GetCoreInternalCallRegistrar());
    ExecuteRuntimeCleanups();
}
