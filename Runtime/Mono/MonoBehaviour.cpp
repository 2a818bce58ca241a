#include "Runtime/Mono/MonoBehaviour.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Mono/IScriptFieldTransfer.h"
#include "Runtime/Mono/ManagedClassAccess.h"
#include "Runtime/Mono/ManagedExceptionLogging.h"
#include "Runtime/Mono/ManagedMethodLookups.h"
#include "Runtime/Mono/ManagedWrappers.h"
#include "Runtime/Mono/MonoBehaviourAnimationBinding.h"
#include "Runtime/Mono/MonoBehaviourGUIState.h"
#include "Runtime/Mono/MonoFunctionTable.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptLists.h"
#include "Runtime/Mono/ScriptMessages.h"
#include "Runtime/Mono/ScriptingThreads.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Registration/CoreClassRegistration.h"
#include "Runtime/Serialization/ObjectStore/ObjectStore.h"
#include "Runtime/Serialization/TypeTrees/FieldRenameRegistry.h"

#include <optional>

TypeRecord MonoBehaviour::s_Type;

namespace
{
void LogBehaviourWarning(const EngineString& text, const Object* context)
{
    LogMessage(text.c_str(), 0, "", 0, kLogModeWarning, context != nullptr ? context->GetInstanceID() : 0);
}
void LogScriptLookupError(const EngineString& text)
{
    LogMessage(text.c_str(), 0, "", 0, kLogModeError);
}
bool IsScriptableObjectKind(int32_t scriptType)
{
    return scriptType == kScriptTypeScriptableObject || scriptType == 2;
}
} // namespace

MonoBehaviour::MonoBehaviour(MemoryLabel label, CreationMode mode)
    : Behaviour(label, mode), m_UpdateNode(this), m_FixedUpdateNode(this), m_LateUpdateNode(this), m_GUINode(this),
      m_RenderObjectNode(this)
{
    m_ActiveCoroutines.MakeEmptyHead();
}

MonoBehaviour::~MonoBehaviour()
{
    // Deactivation stopped the coroutines; the head only forgets its own links.
    m_ActiveCoroutines.next = m_ActiveCoroutines.previous = nullptr;
    delete m_GUIState;
}

void MonoBehaviour::CleanupBeforeDelete()
{
    // A behaviour deleted without being deactivated first (an object without game object, a forced
    // delete) must not leave records linked into its list or continuations that name it.
    m_LeftObjectMap = true;
    StopAllCoroutines();
    Behaviour::CleanupBeforeDelete();
    for (BehaviourListNode* node :
         {&m_UpdateNode, &m_FixedUpdateNode, &m_LateUpdateNode, &m_GUINode, &m_RenderObjectNode})
        BehaviourUpdateList::RemoveBehaviour(*node);
    m_Methods = nullptr;
    ReleaseMonoScriptCache(m_ScriptCache);
    m_ScriptCache = nullptr;
}

const char* MonoBehaviour::GetName() const
{
    if (GameObject* owner = GetGameObjectPtr())
        return owner->GetName();
    return m_Name.c_str();
}

void MonoBehaviour::SetName(const char* name)
{
    if (GameObject* owner = GetGameObjectPtr())
        owner->SetName(name);
    else
        m_Name = name != nullptr ? name : "";
}

MonoObject* MonoBehaviour::GetInstance() const
{
    const ManagedObjectHandle& handle = GetManagedHandle();
    return handle.IsEmpty() ? nullptr : static_cast<MonoObject*>(handle.GetTarget());
}

void MonoBehaviour::ReportMissingScript()
{
    if (m_ScriptCache != nullptr && m_ScriptCache->klass != nullptr)
        return;
    GameObject* owner = GetGameObjectPtr();
    LogBehaviourWarning(FormatString("The referenced script on this Behaviour (Game Object '%s') is missing!",
                                     owner != nullptr ? owner->GetName() : "<null>"),
                        this);
}

bool MonoBehaviour::SetScript(InstanceID script, MonoObject* instance)
{
    if (script == m_Script)
    {
        ReportMissingScript();
        return true;
    }
    MonoScript* asset = ResolveMonoScript(script);
    bool refused = false;
    if (asset != nullptr)
    {
        const int32_t newType = asset->GetScriptType();
        if (GetGameObjectPtr() != nullptr)
            refused = IsScriptableObjectKind(newType);
        else if (m_Script != 0)
        {
            const bool currentIsAsset = m_ScriptCache != nullptr && IsScriptableObjectKind(m_ScriptCache->scriptType);
            refused = currentIsAsset ? newType == kScriptTypeMonoBehaviour : IsScriptableObjectKind(newType);
        }
    }
    // A refused script keeps its own record: it is a shared asset, and other holders still use its class.
    m_Script = refused ? 0 : script;
    if (refused)
        asset = nullptr;
    return RebuildKeepingListMembership(asset != nullptr ? asset->GetManagedClass() : nullptr, instance, asset);
}

bool MonoBehaviour::RebuildKeepingListMembership(MonoClass* klass, MonoObject* instance, MonoScript* script)
{
    const bool added = IsAddedToUpdateLists();
    // OnDisable of the old script, and Awake and OnEnable of the new one.
    const ScriptCallSurvival survival = WatchScripts();
    if (added)
    {
        RemoveFromUpdateLists();
        if (!survival.Survived())
            return false;
    }
    if (!RebuildMonoInstance(klass, instance, script))
        return false;
    if (added)
        AddToUpdateLists();
    return survival.Survived();
}

void MonoBehaviour::TakeScriptCache(MonoClass* klass, MonoScript* script)
{
    if (m_ScriptCache != nullptr)
        return;
    m_ScriptCache = script != nullptr
                        ? GetOrCreateMonoScriptCache(script->GetManagedClass(), this, script->GetExecutionOrder())
                        : GetOrCreateMonoScriptCache(klass, this, 0);
    RetainMonoScriptCache(m_ScriptCache);
}

bool MonoBehaviour::RebuildMonoInstance(MonoClass* klass, MonoObject* instance, MonoScript* script)
{
    if (!GetManagedHandle().IsEmpty())
        AttachManagedObject(nullptr);
    m_Methods = nullptr;
    ReleaseMonoScriptCache(m_ScriptCache);
    m_ScriptCache = nullptr;

    TakeScriptCache(klass, script);
    if (!IsValidScriptType(m_ScriptCache->scriptType))
    {
        LogBehaviourWarning(GetScriptTypeErrorMessage(m_ScriptCache->scriptType, GetScriptFullClassName()), this);
        return true;
    }
    m_Methods = m_ScriptCache->methods.data();
    if (instance != nullptr)
    {
        BindManagedWrapper(instance, this);
        return true;
    }
    // The constructor is script code.
    const ScriptCallSurvival survival = WatchScripts();
    MonoObject* exception = nullptr;
    MonoObject* created =
        CreateManagedWrapperAndConstruct(m_ScriptCache->klass, m_ScriptCache->defaultConstructor, this, &exception);
    if (exception != nullptr)
        LogManagedException(exception, survival.GetInstanceID(), nullptr);
    if (!survival.Survived())
        return false;
    if (created == nullptr)
        LogBehaviourWarning(
            FormatString("The script behaviour '%s' could not be instantiated!", GetScriptFullClassName().c_str()),
            this);
    return true;
}

bool MonoBehaviour::SetScriptFromClass(MonoClass* klass, MonoObject* instance)
{
    if (klass == nullptr)
    {
        ReportMissingScript();
        return true;
    }
    if (MonoScript* script = GetScriptForClass(klass))
        return SetScript(script->GetInstanceID(), instance);
    return RebuildKeepingListMembership(klass, instance, ResolveMonoScript(m_Script));
}

bool MonoBehaviour::ResolveScriptAfterInstantiate()
{
    if (m_Script != 0 && ResolveMonoScript(m_Script) != nullptr)
        return SetScript(m_Script, nullptr);
    if (MonoClass* klass = GetManagedClass())
    {
        if (MonoScript* script = GetScriptForClass(klass))
            return SetScript(script->GetInstanceID(), nullptr);
        return RebuildKeepingListMembership(klass, nullptr, ResolveMonoScript(m_Script));
    }
    ReportMissingScript();
    return true;
}

bool MonoBehaviour::CopyScriptFrom(const MonoBehaviour& source)
{
    if (source.m_Script != 0 && ResolveMonoScript(source.m_Script) != nullptr)
    {
        if (!SetScript(source.m_Script, nullptr))
            return false;
    }
    else if (source.m_ScriptCache != nullptr && source.m_ScriptCache->klass != nullptr && m_ScriptCache == nullptr)
    {
        // The source's record names the class; resolving it finds the class's registered script or
        // binds the class alone, exactly once.
        m_ScriptCache = source.m_ScriptCache;
        RetainMonoScriptCache(m_ScriptCache);
    }
    return ResolveScriptAfterInstantiate();
}

MonoBehaviourGUIState& MonoBehaviour::GetOrCreateGUIState()
{
    if (m_GUIState == nullptr)
        m_GUIState = new MonoBehaviourGUIState();
    return *m_GUIState;
}

void MonoBehaviour::ReleaseManagedInstance()
{
    if (!GetManagedHandle().IsEmpty())
        AttachManagedObject(nullptr);
    m_Methods = nullptr;
    ReleaseMonoScriptCache(m_ScriptCache);
    m_ScriptCache = nullptr;
}

EngineString MonoBehaviour::GetScriptClassName() const
{
    {
        ObjectMapLock lock;
        if (auto* script = dynamic_cast<MonoScript*>(InstanceIDToObject(m_Script)))
            return script->GetScriptClassName();
    }
    if (MonoClass* klass = GetManagedClass())
        return EngineString(mono_class_get_name(klass));
    return EngineString();
}

EngineString MonoBehaviour::GetScriptFullClassName() const
{
    {
        ObjectMapLock lock;
        if (auto* script = dynamic_cast<MonoScript*>(InstanceIDToObject(m_Script)))
            return script->GetScriptFullClassName();
    }
    MonoClass* klass = GetManagedClass();
    if (klass == nullptr)
        return EngineString();
    const char* nameSpace = mono_class_get_namespace(klass);
    if (nameSpace == nullptr || *nameSpace == '\0')
        return EngineString(mono_class_get_name(klass));
    return FormatString("%s.%s", nameSpace, mono_class_get_name(klass));
}

MonoArray* MonoBehaviour::GetRequiredComponents() const
{
    return GetRequiredComponentsForClass(GetManagedClass());
}

MonoArray* GetRequiredComponentsForClass(MonoClass* klass)
{
    ManagedAttributeManager* attributes = GetManagedAttributeManager();
    return attributes != nullptr ? attributes->GetRequiredComponentTypes(klass) : nullptr;
}

MonoScript* GetScriptForClass(MonoClass* klass)
{
    if (klass == nullptr)
    {
        LogScriptLookupError(EngineString("Instance couldn't be created because type was null."));
        return nullptr;
    }
    MonoManager* manager = GetMonoManager();
    MonoScript* script = manager != nullptr ? FindMonoScriptForClass(manager->GetScripts(), klass) : nullptr;
    if (script == nullptr)
        return nullptr;
    const char* name = mono_class_get_name(klass);
    const int32_t type = script->GetScriptType();
    if (type == kScriptTypeAbstract)
    {
        LogScriptLookupError(FormatString("Can not create instance of abstract class '%s'.", name));
        return nullptr;
    }
    if (!IsValidScriptType(type))
    {
        LogScriptLookupError(FormatString(
            "Instance of %s couldn't be created. The the script class needs to derive from ScriptableObject.", name));
        return nullptr;
    }
    if (script->GetManagedClass() == nullptr)
    {
        LogScriptLookupError(
            FormatString("Instance of %s couldn't be created. All script needs to successfully compile first!", name));
        return nullptr;
    }
    return script;
}

bool EnabledFromCurveValue(float value)
{
    return value > 0.001f || value < -0.001f;
}

template <class TransferFunction>
void MonoBehaviour::Serialize(TransferFunction& transfer)
{
    Behaviour::Serialize(transfer);
    auto script = PPtr<MonoScriptReference>::FromInstanceID(m_Script);
    transfer.Transfer(script, "m_Script");
    transfer.Transfer(m_Name, "m_Name", kTypeTreeMetaBasic);
    transfer.Align();
    // The binding runs the script's constructor, which may destroy the behaviour: then its fields are
    // not read.
    if constexpr (TransferFunction::kIsReading)
    {
        if (!SetScript(script.GetInstanceID(), nullptr))
            return;
    }
    if constexpr (TransferFunction::kIsRemapping)
    {
        if (transfer.GetWriteBack() && !SetScript(script.GetInstanceID(), nullptr))
            return;
    }
    // Then the script's own fields, once the behaviour is bound to the class just read.
    IScriptFieldTransfer* scriptFields = GetScriptFieldTransfer();
    MonoObject* instance = scriptFields != nullptr ? GetInstance() : nullptr;
    if (instance == nullptr || m_ScriptCache == nullptr)
        return;
    // Renames registered under the script class's name apply to its fields.
    if constexpr (TransferFunction::kIsConverting)
        transfer.SetCurrentTypeName(mono_class_get_name(m_ScriptCache->klass));
    scriptFields->TransferScriptFields(transfer, instance, m_ScriptCache->klass, m_ScriptCache);
}

VELTO_DEFINE_SERIALIZE_ENTRY_POINTS(MonoBehaviour)

namespace
{
// Both ways the store binds a behaviour it produced, before its data is read. The store may call from
// the loading thread, which the runtime may not know yet.
void BindProducedBehaviour(MonoBehaviour& behaviour, InstanceID scriptID, MonoClass* klass, MonoScript* script)
{
    behaviour.SetScriptIDInternal(scriptID);
    std::optional<ScriptingThreadAttachScope> attach;
    if (IsMonoRuntimeInitialized())
        attach.emplace(g_MonoFunctions.mono_get_root_domain());
    behaviour.RebuildMonoInstance(klass, nullptr, script);
}

// The holder form passes only the id, and 0 for a script that is neither in memory nor being loaded:
// such a behaviour stays unbound until its reader assigns the stored script.
void SetProducedHolderScript(Object& holder, InstanceID scriptID)
{
    auto* behaviour = dynamic_cast<MonoBehaviour*>(&holder);
    if (behaviour == nullptr || scriptID == 0)
        return;
    Object* found = nullptr;
    if (ObjectStore* store = GetObjectStoreInstance())
        found = store->FindPendingObject(scriptID);
    if (found == nullptr)
    {
        ObjectMapLock lock;
        found = InstanceIDToObject(scriptID);
    }
    auto* script = dynamic_cast<MonoScript*>(found);
    BindProducedBehaviour(*behaviour, scriptID, script != nullptr ? script->GetManagedClass() : nullptr, script);
}

const ScriptHolderOperations kScriptHolderOperations = {&SetProducedHolderScript};
// The row's own attribute (its table gives at most one), then the script-holder marker.
TypeAttribute s_Attributes[2];
} // namespace

TypeRegistration MonoBehaviour::MakeRegistration()
{
    // The factory and the registered size follow the class, so a grown layout is never overrun.
    TypeRegistration registration =
        MakeCoreClassRegistrationOf<MonoBehaviour>("MonoBehaviour", CoreClassFactory::Default);
    int32_t count = 0;
    if (registration.fields.attributeCount > 0)
        s_Attributes[count++] = registration.fields.attributes[0];
    s_Attributes[count++] = TypeAttribute{&ScriptHolderAttribute::s_Type, &kScriptHolderOperations};
    registration.fields.attributes = s_Attributes;
    registration.fields.attributeCount = count;
    registration.initializeClass = &MonoBehaviour::InitializeClass;
    registration.cleanupClass = &MonoBehaviour::CleanupClass;
    return registration;
}

void MonoBehaviour::InitializeClass()
{
    RegisterFieldRename("GUISkin", "customStyles", "m_CustomStyles");
    RegisterFieldRename("MonoBehaviour", "m_EditorClassIdentifier", "m_ScriptingClassIdentifier");
    RegisterScriptMessageHandler();
    CreateAndRegisterMonoBehaviourAnimationBinding();
}

void MonoBehaviour::CleanupClass()
{
    DestroyMonoBehaviourAnimationBinding();
}

void MonoBehaviour::RegisterClass()
{
    ClassRegistry::RegisterType(MakeRegistration());
}

void SetupMonoBehaviourClass()
{
    InstallCoreClassRegistration("MonoBehaviour", &MonoBehaviour::s_Type, &MonoBehaviour::RegisterClass);
}

void* MonoScriptCacheBinding::GetManagedClass(Object& script)
{
    auto* asset = dynamic_cast<MonoScript*>(&script);
    return asset != nullptr ? asset->GetManagedClass() : nullptr;
}

void MonoScriptCacheBinding::SetScriptCache(Object& behaviour, InstanceID scriptID, void* managedClass, Object* script)
{
    if (auto* target = dynamic_cast<MonoBehaviour*>(&behaviour))
        BindProducedBehaviour(*target, scriptID, static_cast<MonoClass*>(managedClass),
                              dynamic_cast<MonoScript*>(script));
}

const ScriptHolderOperations& GetMonoBehaviourScriptHolderOperations()
{
    return kScriptHolderOperations;
}

namespace
{
MonoScriptCacheBinding g_ScriptCacheBinding;
} // namespace

void InstallMonoScriptCacheBinding()
{
    InterfaceSlot<IScriptCacheBinding>::Set(&g_ScriptCacheBinding);
}

void UninstallMonoScriptCacheBinding()
{
    if (InterfaceSlot<IScriptCacheBinding>::Get() == &g_ScriptCacheBinding)
        InterfaceSlot<IScriptCacheBinding>::Set(nullptr);
}
