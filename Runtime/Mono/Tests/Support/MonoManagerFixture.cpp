#include "Runtime/Mono/Tests/Support/MonoManagerFixture.h"

#include "Runtime/Files/VirtualFileSystem.h"
#include "Runtime/Mono/ManagedDomainCallbacks.h"
#include "Runtime/Mono/Tests/Support/MonoTestSupport.h"

MonoManager& LoadedManager()
{
    static MonoManager* manager = nullptr;
    if (manager == nullptr)
    {
        VirtualFileSystem::SetCurrentDirectory(MonoTestDataFolder().c_str());
        manager = new MonoManager(kLabelBaseObject, kCreateDefault);
        for (const char* name : {"VeltoEngine.dll", "Unused.dll", "Missing.dll", "VeltoMonoTestScripts.dll"})
            manager->GetAssemblyNames().emplace_back(name);
    }
    return *manager;
}

MonoManager& ManagerWithScripts()
{
    static bool loaded = false;
    MonoManager& manager = LoadedManager();
    if (!loaded)
    {
        loaded = true;
        manager.LoadAssemblies(Mask({0, 3}, 4));
        RunManagedDomainLoadCallbacks(manager.GetCorlibClasses());
    }
    return manager;
}

AssemblyMask Mask(std::initializer_list<uint32_t> bits, uint32_t count)
{
    AssemblyMask mask(count);
    for (uint32_t bit : bits)
        mask.Set(bit);
    return mask;
}
