#include "Runtime/Serialization/ScriptFields/Tests/ScriptFieldWorld.h"

#include "Runtime/Files/VirtualFileSystem.h"
#include "Runtime/Mono/ManagedDomainCallbacks.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/Tests/Support/MonoTestSupport.h"
#include "Runtime/Serialization/ScriptFields/ScriptFieldHandlerTable.h"
#include "Runtime/Serialization/ScriptFields/TransferScriptFields.h"
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"

namespace scriptfieldtest
{
bool PrepareScriptFieldWorld()
{
    static MonoManager* manager = nullptr;
    static bool loaded = false;
    if (manager == nullptr)
    {
        // The wrapper classes' constructors make their native records through these bindings.
        RegisterGradientBindings();
        RegisterMathBindings();
        RegisterRectOffsetAndGUIBindings();
        VirtualFileSystem::SetCurrentDirectory(MonoTestDataFolder().c_str());
        manager = new MonoManager(kLabelBaseObject, kCreateDefault);
        for (const char* name : {"VeltoEngine.dll", kScriptsAssembly})
            manager->GetAssemblyNames().emplace_back(name);
        AssemblyMask mask(2);
        mask.Set(0);
        mask.Set(1);
        loaded = !manager->LoadAssemblies(mask);
        RunManagedDomainLoadCallbacks(manager->GetCorlibClasses());
    }
    SetupScriptFieldsLibrary();
    DestroyScriptFieldHandlerTables();
    CreateScriptFieldHandlerTables();
    return loaded;
}
} // namespace scriptfieldtest
