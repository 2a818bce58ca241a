#include "Runtime/Core/Registries/ModuleInterfaces.h"

#include <gtest/gtest.h>

TEST(ModuleInterfaces, EveryGetterIsNullUntilItsModulePublishes)
{
    int published = 0;
#define VELTO_EXPECT_NULL(name, type) EXPECT_EQ(Get##name(), nullptr) << #name;
    VELTO_MODULE_INTERFACES(VELTO_EXPECT_NULL)
#undef VELTO_EXPECT_NULL

    // Only the slot of the published type changes, and clearing empties it again.
    AudioModuleInterface* audio = reinterpret_cast<AudioModuleInterface*>(&published);
    SetModuleInterface(audio);
    EXPECT_EQ(GetAudioModuleInterface(), audio);
    EXPECT_EQ(GetPhysicsModuleInterface(), nullptr);
    SetModuleInterface(static_cast<AudioModuleInterface*>(nullptr));
    EXPECT_EQ(GetAudioModuleInterface(), nullptr);

    ParticlePhysicsService* query = reinterpret_cast<ParticlePhysicsService*>(&published);
    SetModuleInterface(query);
    EXPECT_EQ(GetPhysicsQueryInterface(), query);
    SetModuleInterface(static_cast<ParticlePhysicsService*>(nullptr));
}
