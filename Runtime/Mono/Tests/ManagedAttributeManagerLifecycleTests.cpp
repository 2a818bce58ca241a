// The attribute service lives from the engine's start-up pass to its clean-up pass.
#include "Runtime/Core/Registries/RuntimeInitializeAndCleanup.h"
#include "Runtime/Mono/ManagedMethodLookups.h"

#include <gtest/gtest.h>

TEST(ManagedAttributeManagerLifecycle, TheStartUpPassMakesItAndTheCleanUpPassFreesIt)
{
    DestroyManagedAttributeManager();
    ASSERT_EQ(GetManagedAttributeManager(), nullptr);
    ExecuteRuntimeInitializations();
    EXPECT_NE(GetManagedAttributeManager(), nullptr);
    ExecuteRuntimeCleanups();
    EXPECT_EQ(GetManagedAttributeManager(), nullptr);
}
