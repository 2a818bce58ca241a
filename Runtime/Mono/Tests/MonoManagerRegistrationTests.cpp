#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"

#include <cstring>
#include <gtest/gtest.h>

TEST(MonoManagerRegistration, TheLibrarysSetUpFillsTheCoreClassRow)
{
    SetupMonoLibrary();
    EXPECT_EQ(GetCoreClassType("MonoManager"), &MonoManager::s_Type);
    dynamic_array<const char*> unfilled(kLabelTempAlloc);
    GetCoreClassesWithoutImplementation(unfilled);
    for (const char* name : unfilled)
        EXPECT_STRNE(name, "MonoManager");
    InstallCoreClassRegistration("MonoManager", nullptr, nullptr);
}
