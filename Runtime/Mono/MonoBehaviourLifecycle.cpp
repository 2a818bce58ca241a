// What a script feels of its behaviour's life: Awake, OnEnable, the delayed Start, the per-frame calls,
// OnDisable and OnDestroy, and the render and GUI hooks. Every call goes through a ManagedMethodCall on
// the instance with the behaviour as log context. Script code may destroy the behaviour (alone or with
// its game object): every call that runs it answers whether the behaviour survived, from a survival
// check taken before, and after a false nothing of the behaviour is touched.

#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Registries/ModuleInterfaces.h"
#include "Runtime/Mono/ManagedDomainCallbacks.h"
#include "Runtime/Mono/ManagedMethodCall.h"
#include "Runtime/Mono/ManagedMethodLookups.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Objects/GameObjects/DelayedCallManager.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/PlayMode.h"

namespace
{
// The delayed start is due at once, so the next pass of any of the three masks runs it.
constexpr float kDelayedStartDelay = -10.0f;
constexpr uint32_t kDelayedStartMode = kRunFixedFrameRate | kRunDynamicFrameRate | kRunStartupFrame;
// Awake modes: the animation system has written animated values; an object made from code.
constexpr int32_t kAwakeAnimationApplied = 16;
constexpr int32_t kAwakeFromCode = 4;
} // namespace

// Start and Main are read from slots 11 and 12, which hold them whether or not they are coroutines.

bool MonoBehaviour::IsInstanceAlive() const
{
    MonoObject* instance = GetInstance();
    return instance != nullptr && GetManagedObjectNativePointer(instance) != nullptr;
}

bool MonoBehaviour::IsGameObjectActive() const
{
    GameObject* owner = GetGameObjectPtr();
    return owner != nullptr && owner->IsActive();
}

bool MonoBehaviour::CallSlot(int32_t slot, bool* threw)
{
    if (threw != nullptr)
        *threw = false;
    if (!HasMethod(slot))
        return true;
    const ScriptCallSurvival survival = WatchScripts();
    ManagedMethodCall call(GetInstance(), m_Methods[slot]);
    call.m_LogContext = GetInstanceID();
    call.m_ProfilerClass = GetManagedClass();
    MonoObject* exception = nullptr;
    call.Invoke(&exception);
    if (threw != nullptr)
        *threw = exception != nullptr;
    return survival.Survived();
}

bool MonoBehaviour::CallAwake()
{
    m_DidAwake = true;
    if (!CallSlot(kSlotInternalAwake) || !IsInstanceAlive())
        return false;
    bool threw = false;
    if (!CallSlot(kSlotAwake, &threw) || !IsInstanceAlive())
        return false;
    if (!threw)
        return true;
    // Disabling runs OnDisable.
    const ScriptCallSurvival survival = WatchScripts();
    SetEnabled(false);
    return survival.Survived() && IsInstanceAlive();
}

bool MonoBehaviour::CallStartMethod(int32_t slot)
{
    bool survived = true;
    if (HasMethod(slot))
        InvokeMethodOrCoroutine(m_Methods[slot], nullptr, &survived);
    return survived;
}

bool MonoBehaviour::CallStart()
{
    // Set first, so that a per-frame call made from inside Start does not start again.
    m_DidStart = true;
    if (!CallStartMethod(kSlotCoroutineMain) || !IsInstanceAlive())
        return false;
    return CallStartMethod(kSlotCoroutineStart) && IsInstanceAlive();
}

int32_t MonoBehaviour::DelayedStartCall(Object* object, void*)
{
    auto* behaviour = static_cast<MonoBehaviour*>(object);
    if (!behaviour->m_DidStart)
        behaviour->CallStart();
    return 1;
}

void MonoBehaviour::AwakeAfterLoad(int32_t mode)
{
    if (GameObject* owner = GetGameObjectPtr())
        owner->RefreshMessageMask();
    if (GetInstance() == nullptr)
    {
        Behaviour::AwakeAfterLoad(mode);
        return;
    }
    const bool stateMachine = IsStateMachineBehaviour();
    if ((mode & kAwakeAnimationApplied) != 0 && !stateMachine && IsGameObjectActive() &&
        HasMethod(kSlotDidApplyAnimationProperties))
    {
        if (!CallSlot(kSlotDidApplyAnimationProperties) || !IsInstanceAlive())
            return;
    }
    bool awakeOnly = false;
    bool awakeAndEnable = false;
    if (!stateMachine)
    {
        if (GetEnabled() && IsGameObjectActive())
        {
            Behaviour::AwakeAfterLoad(mode);
            return;
        }
        awakeOnly = !m_DidAwake && IsGameObjectActive();
        awakeAndEnable = !m_DidAwake && HasScriptableObjectScript();
    }
    else
    {
        awakeAndEnable =
            !m_DidAwake && GetEnabled() && (m_ScriptCache->hasSharedBetweenAnimatorsAttribute || !IsPersistent());
    }
    if (awakeOnly || awakeAndEnable)
    {
        if (!CallAwake())
            return;
        if (awakeAndEnable && (!CallSlot(kSlotEnable) || !IsInstanceAlive()))
            return;
    }
    Behaviour::AwakeAfterLoad(mode);
}

void MonoBehaviour::AddToUpdateLists()
{
    if (GetInstance() == nullptr || IsStateMachineBehaviour())
        return;
    if (HasMethod(kSlotCoroutineStart) || HasMethod(kSlotCoroutineMain))
        DelayedCallManager::QueueDelayedCall(&MonoBehaviour::DelayedStartCall, GetInstanceID(), kDelayedStartDelay,
                                             nullptr, 0.0f, nullptr, kDelayedStartMode);
    const int32_t order = GetExecutionOrder();
    struct Entry
    {
        int32_t slot;
        BehaviourListNode* node;
        BehaviourUpdateList* list;
    } entries[] = {{kSlotUpdate, &m_UpdateNode, GetUpdateBehaviourList()},
                   {kSlotFixedUpdate, &m_FixedUpdateNode, GetFixedUpdateBehaviourList()},
                   {kSlotLateUpdate, &m_LateUpdateNode, GetLateUpdateBehaviourList()}};
    for (const Entry& entry : entries)
    {
        if (entry.list != nullptr && HasMethod(entry.slot))
            entry.list->AddBehaviour(*entry.node, order);
    }
    if (HasMethod(kSlotGUI) && GetIMGUIModuleInterface() == nullptr)
        PrintToConsole("OnGUI function detected on MonoBehaviour, but not called, because IMGUI module is stripped.\n");

    if (!m_DidAwake && (!CallAwake() || !GetEnabled()))
        return;
    // Last: nothing of the behaviour is touched after OnEnable.
    if (HasMethod(kSlotEnable) && IsGameObjectActive())
        CallSlot(kSlotEnable);
}

void MonoBehaviour::RemoveFromUpdateLists()
{
    for (BehaviourListNode* node : {&m_UpdateNode, &m_FixedUpdateNode, &m_LateUpdateNode})
        BehaviourUpdateList::RemoveBehaviour(*node);
    if (IsStateMachineBehaviour() || !IsInstanceAlive())
        return;
    if (m_DidAwake)
    {
        if (!CallSlot(kSlotDisable) || !IsInstanceAlive())
            return;
        if (!CallSlot(kSlotDisableInternal) || !IsInstanceAlive())
            return;
    }
    if (HasMethod(kSlotCoroutineStart) || HasMethod(kSlotCoroutineMain))
    {
        if (DelayedCallManager* manager = GetDelayedCallManager())
            manager->CancelDelayedCalls(GetInstanceID(), &MonoBehaviour::DelayedStartCall, nullptr, nullptr);
    }
}

void MonoBehaviour::Deactivate(int32_t deactivateMode)
{
    StopAllCoroutines();
    Behaviour::Deactivate(deactivateMode);
}

void MonoBehaviour::OnBeforeDestroy()
{
    if (m_IsDestroying)
    {
        LogMessage("DestroyImmediate should not be called on the same game object when destroying a MonoBehaviour", 0,
                   "", 0, kLogModeError, GetInstanceID());
        return;
    }
    m_IsDestroying = true;
    if (GetInstance() == nullptr || !m_DidAwake)
        return;
    if (HasScriptableObjectScript())
    {
        if (!CallSlot(kSlotDisable) || !IsInstanceAlive())
            return;
        if (!CallSlot(kSlotDisableInternal))
            return;
    }
    if (IsInstanceAlive())
        CallSlot(kSlotDestroy);
}

void MonoBehaviour::CallPerFrame(int32_t slot)
{
    if (IsStateMachineBehaviour() || GetInstance() == nullptr)
        return;
    if (!m_DidStart && !CallStart())
        return;
    if (!HasMethod(slot) || !IsGameObjectActive())
        return;
    CallSlot(slot);
}

void MonoBehaviour::Update()
{
    CallPerFrame(kSlotUpdate);
}

void MonoBehaviour::FixedUpdate()
{
    CallPerFrame(kSlotFixedUpdate);
}

void MonoBehaviour::LateUpdate()
{
    CallPerFrame(kSlotLateUpdate);
}

void MonoBehaviour::RenderObject()
{
    if (GetInstance() == nullptr)
        return;
    if (!m_DidStart && !CallStart())
        return;
    if (HasMethod(kSlotRenderObject) && IsGameObjectActive())
        CallSlot(kSlotRenderObject);
}

int32_t MonoBehaviour::DoGUI(int32_t, int32_t, int32_t)
{
    if (GetInstance() == nullptr || !HasMethod(kSlotGUI))
        return 0;
    if (!m_DidStart)
        CallStart();
    // The GUI pass belongs to the immediate-mode GUI module; without it OnGUI is never called.
    return 0;
}

void MonoBehaviour::ResetWithUserCallback()
{
    if (GetInstance() == nullptr || IsPlayModeActive())
        return;
    const ManagedMethodRef reset = FindMethodInClassOrParents(GetManagedClass(), "Reset", kManagedMethodNoParameters);
    if (reset.IsNull())
        return;
    ManagedMethodCall call(GetInstance(), reset);
    call.m_LogContext = GetInstanceID();
    MonoObject* exception = nullptr;
    call.Invoke(&exception);
}

bool MonoBehaviour::WillUnloadScriptableObject()
{
    if (GetInstance() == nullptr)
        return true;
    const bool stateMachine = IsStateMachineBehaviour();
    const bool unloads = stateMachine ? (m_ScriptCache->hasSharedBetweenAnimatorsAttribute || !IsPersistent())
                                      : HasScriptableObjectScript();
    if (unloads)
    {
        if (!CallSlot(kSlotDisable) || !IsInstanceAlive())
            return false;
        if (!CallSlot(kSlotDisableInternal))
            return false;
    }
    return IsInstanceAlive();
}

bool MonoBehaviour::ResetAndAwake(bool awake)
{
    Reset();
    // The user's Reset, then Awake and OnEnable.
    const ScriptCallSurvival survival = WatchScripts();
    ResetWithUserCallback();
    if (!survival.Survived())
        return false;
    if (awake)
        AwakeAfterLoad(kAwakeFromCode);
    return survival.Survived();
}
