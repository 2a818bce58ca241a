#include "Runtime/Objects/GameObjects/RuntimeInitializeOnLoadManager.h"

#include "Runtime/Core/Registries/EngineCallbacks.h"
#include "Runtime/Objects/GameObjects/ManagerTable.h"
#include "Runtime/Objects/GameObjects/TransferVector.h"
#include "Runtime/Objects/ManagedMethods.h"
#include "Runtime/Objects/Registration/CoreClassRegistration.h"

TypeRecord RuntimeInitializeOnLoadManager::s_Type;

namespace
{
constexpr int32_t kVersion = 1;

// The scene loads that run the stages: the player's first scene and load mode 4.
bool LoadModeRunsInitializeOnLoad(int32_t loadMode)
{
    return loadMode == 2 || loadMode == 4;
}

template <typename Array>
const typename Array::value_type* ElementAt(const Array& array, int32_t index)
{
    return index >= 0 && size_t(index) < array.size() ? &array[size_t(index)] : nullptr;
}

// The smallest stored size of each element: counts, lengths and indices of 4 bytes.
constexpr uint64_t kMinimumStringSize = 4;
constexpr uint64_t kMinimumClassInfoSize = 24;
constexpr uint64_t kMinimumClassMethodInfoSize = 12;
} // namespace

template <class TransferFunction>
void RuntimeInitializeOnLoadManager::Serialize(TransferFunction& transfer)
{
    transfer.SetVersion(kVersion);
    GlobalGameManager::Serialize(transfer);
    TransferVector(transfer, m_AssemblyNames, "m_AssemblyNames", kMinimumStringSize);
    TransferVector(transfer, m_NamespaceNames, "m_NamespaceNames", kMinimumStringSize);
    transfer.Align();
    TransferVector(transfer, m_ClassInfos, "m_ClassInfos", kMinimumClassInfoSize);
    transfer.Align();
    TransferVector(transfer, m_ClassMethodInfos, "m_ClassMethodInfos", kMinimumClassMethodInfoSize);
    transfer.Align();
    transfer.Transfer(m_BeforeVeltoMethodExecutionOrders, "m_BeforeVeltoMethodExecutionOrders");
    transfer.Transfer(m_AfterVeltoMethodExecutionOrders, "m_AfterVeltoMethodExecutionOrders");
    transfer.Transfer(m_BeforeMethodExecutionOrders, "m_BeforeMethodExecutionOrders");
    transfer.Transfer(m_AfterMethodExecutionOrders, "m_AfterMethodExecutionOrders");
    transfer.Align();
}

VELTO_DEFINE_SERIALIZE_ENTRY_POINTS(RuntimeInitializeOnLoadManager)

void RuntimeInitializeOnLoadManager::CallMethod(int32_t methodIndex) const
{
    const ClassMethodInfo* method = ElementAt(m_ClassMethodInfos, methodIndex);
    if (method == nullptr)
        return;
    const ClassInfo* classInfo = ElementAt(m_ClassInfos, method->m_ClassIndex);
    if (classInfo == nullptr)
        return;
    const EngineString* assemblyName = ElementAt(m_AssemblyNames, classInfo->m_AssemblyNameIndex);
    const EngineString* nameSpace = ElementAt(m_NamespaceNames, classInfo->m_NamespaceIndex);
    if (assemblyName == nullptr || nameSpace == nullptr)
        return;

    void* managedClass = ScriptBridgeCalls::FindManagedClassInAssembly(assemblyName->c_str(), nameSpace->c_str(),
                                                                       classInfo->m_ClassName.c_str());
    if (managedClass == nullptr)
        return;
    ManagedMethodReference reference =
        ScriptBridgeCalls::GetManagedMethodByName(managedClass, method->m_MethodName.c_str(), -1);
    if (reference.method == nullptr)
        return;
    // A managed exception is logged by the call; the result is of no use.
    ScriptBridgeCalls::ManagedMethodCall(reference).Invoke();
}

void RuntimeInitializeOnLoadManager::ExecuteMethods(const dynamic_array<int32_t>& methodIndices)
{
    // The called methods may change anything, this list included.
    dynamic_array<int32_t> indices(methodIndices);
    for (int32_t index : indices)
        CallMethod(index);
}

void RuntimeInitializeOnLoadManager::ExecuteInitializeOnLoad(int32_t stage)
{
    if (stage == kInitializeOnLoadBefore)
    {
        ExecuteMethods(m_BeforeVeltoMethodExecutionOrders);
        ExecuteMethods(m_BeforeMethodExecutionOrders);
    }
    else
    {
        ExecuteMethods(m_AfterVeltoMethodExecutionOrders);
        ExecuteMethods(m_AfterMethodExecutionOrders);
    }
}

RuntimeInitializeOnLoadManager* GetRuntimeInitializeOnLoadManager()
{
    return GetManagerInSlot<RuntimeInitializeOnLoadManager>(kRuntimeInitializeOnLoadManagerSlot);
}

void RunBeforeStageMethods(Scene&, AwakeQueue&, int32_t loadMode)
{
    if (!LoadModeRunsInitializeOnLoad(loadMode))
        return;
    if (RuntimeInitializeOnLoadManager* manager = GetRuntimeInitializeOnLoadManager())
        manager->ExecuteInitializeOnLoad(kInitializeOnLoadBefore);
}

void RuntimeInitializeOnLoadManager::InitializeClass()
{
    GetEngineCallbacks().willAwakeSceneObjects.Register(&RunBeforeStageMethods);
}

void RuntimeInitializeOnLoadManager::CleanupClass()
{
    GetEngineCallbacks().willAwakeSceneObjects.Unregister(&RunBeforeStageMethods);
}

void RuntimeInitializeOnLoadManager::RegisterClass()
{
    TypeRegistration registration = MakeCoreClassRegistrationOf<RuntimeInitializeOnLoadManager>(
        "RuntimeInitializeOnLoadManager", CoreClassFactory::Default);
    registration.initializeClass = &RuntimeInitializeOnLoadManager::InitializeClass;
    registration.cleanupClass = &RuntimeInitializeOnLoadManager::CleanupClass;
    ClassRegistry::RegisterType(registration);
}
