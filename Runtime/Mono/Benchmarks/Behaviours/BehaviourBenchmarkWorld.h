#pragma once

// The one world of script behaviours of the benchmark program (ScriptWorldSetup.h), made by the first
// benchmark that runs. Before it starts, the Camera row gets a stand-in class, so that the world has an
// engine component with a managed class of its own besides the Transform.

#include "Runtime/Mono/Benchmarks/BenchmarkRuntime.h"
#include "Runtime/Mono/Tests/Behaviours/ScriptWorldSetup.h"
#include "Runtime/Objects/GameObjects/Behaviour.h"

namespace scriptworld
{
class BenchmarkCamera : public Behaviour
{
public:
    BenchmarkCamera(MemoryLabel label, CreationMode mode) : Behaviour(label, mode) {}
    static inline TypeRecord s_Type{};
    const TypeRecord* GetType() const override { return &s_Type; }
    void AddToUpdateLists() override {}
    void RemoveFromUpdateLists() override {}
};

inline SteppedClock g_BenchmarkClock;
inline DelayedCallManager* g_BenchmarkCalls = nullptr;

inline bool BenchmarkWorldReady()
{
    static const bool ready = []
    {
        if (!BenchmarkRuntimeReady())
            return false;
        InstallCoreClassRegistration("Camera", &BenchmarkCamera::s_Type,
                                     []
                                     {
                                         TypeRegistration registration =
                                             MakeCoreClassRegistration(*FindCoreClassRow("Camera"));
                                         registration.fields.factory = DefaultObjectFactory<BenchmarkCamera>;
                                         registration.fields.size = int32_t(sizeof(BenchmarkCamera));
                                         ClassRegistry::RegisterType(registration);
                                     });
        g_BenchmarkCalls = StartScriptWorld(g_BenchmarkClock);
        return ScriptClass("EmptyUpdate") != nullptr;
    }();
    return ready;
}
} // namespace scriptworld
