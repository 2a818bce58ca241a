#pragma once

// The script component: a behaviour whose conduct comes from a managed script class. It names its
// script asset (m_Script), holds one reference to the class's shared record, and owns one managed
// instance of the class bound through its handle. The same class carries the objects of scripts derived
// from ScriptableObject, which have no game object. Main thread only.
//
// Script code that the behaviour runs (its constructor, Awake, OnEnable, Start, OnDisable, a message, a
// coroutine step) may destroy the behaviour, directly or with its game object. The operations that run
// script code and whose callers go on with the behaviour answer whether it survived (bool); after a
// false, nothing of the behaviour may be touched, not even to ask whether it is alive.

#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/MonoTypes.h"
#include "Runtime/Objects/GameObjects/Behaviour.h"
#include "Runtime/Objects/GameObjects/BehaviourUpdateList.h"
#include "Runtime/Objects/ScriptCallSurvival.h"
#include "Runtime/Serialization/ObjectStore/IScriptCacheBinding.h"

#include <cstdint>

class MonoScript;
struct MessageData;
struct MonoBehaviourGUIState;

class MonoBehaviour : public Behaviour
{
public:
    static constexpr int32_t kPersistentTypeID = 114;

    MonoBehaviour(MemoryLabel label, CreationMode mode);
    ~MonoBehaviour() override;

    static TypeRecord s_Type;
    const TypeRecord* GetType() const override { return &s_Type; }
    // Leaves every list and gives the record back.
    void CleanupBeforeDelete() override;
    bool IsScriptBacked() const override { return true; }
    bool ClassFlagQuery() const override { return true; }
    // The game object's name, or the object's own without one.
    const char* GetName() const override;
    void SetName(const char* name) override;

    // Binding. A refused script (a ScriptableObject one on a component, or a change of kind on an object
    // without game object) leaves m_Script 0 and the behaviour unbound. Each answers whether the
    // behaviour survived the script code that binding runs.
    bool SetScript(InstanceID script, MonoObject* instance = nullptr);
    bool SetScriptFromClass(MonoClass* klass, MonoObject* instance = nullptr);
    bool ResolveScriptAfterInstantiate();
    // Detaches the instance and takes a new record; then binds the given instance or makes one (whose
    // constructor runs). Whether the behaviour survived.
    bool RebuildMonoInstance(MonoClass* klass, MonoObject* instance, MonoScript* script);
    // Before the assemblies are unloaded: no instance and no record; m_Script stays.
    void ReleaseManagedInstance();
    void ReportMissingScript();

    InstanceID GetScriptID() const { return m_Script; }
    // Sets the reference alone, as the object store does before it rebuilds the instance.
    void SetScriptIDInternal(InstanceID script) { m_Script = script; }
    MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }
    const ManagedMethodRef* GetMethods() const { return m_Methods; }
    MonoObject* GetInstance() const;
    MonoClass* GetManagedClass() const { return m_ScriptCache != nullptr ? m_ScriptCache->klass : nullptr; }
    int32_t GetScriptType() const
    {
        return m_ScriptCache != nullptr ? m_ScriptCache->scriptType : int32_t(kScriptTypeNotInitialized);
    }
    int32_t GetExecutionOrder() const { return m_ScriptCache != nullptr ? m_ScriptCache->executionOrder : 0; }
    bool HasScriptableObjectScript() const
    {
        return m_ScriptCache != nullptr && (m_ScriptCache->scriptType == 1 || m_ScriptCache->scriptType == 2);
    }
    // The live script's names (never loading it), else the class's, else empty.
    EngineString GetScriptClassName() const;
    EngineString GetScriptFullClassName() const;
    MonoArray* GetRequiredComponents() const;
    bool GetUseGUILayout() const { return m_UseGUILayout; }
    void SetUseGUILayout(bool use) { m_UseGUILayout = use; }

    // ---- Instantiation, the GUI and render-object lists, the class hooks.
    // A freshly produced copy takes over the source's script before its data is copied: the source's
    // script when it resolves, else the source's class (its registered script, or the class alone).
    // Whether the copy survived its script's constructor.
    bool CopyScriptFrom(const MonoBehaviour& source);
    // The nodes by which the GUI module and the render manager list behaviours with OnGUI and
    // OnRenderObject; both are unlinked when the behaviour is cleaned up.
    BehaviourListNode& GetGUINode() { return m_GUINode; }
    BehaviourListNode& GetRenderObjectNode() { return m_RenderObjectNode; }
    // The GUI module's per-behaviour record, made on first request and freed with the behaviour.
    MonoBehaviourGUIState* GetGUIState() const { return m_GUIState; }
    MonoBehaviourGUIState& GetOrCreateGUIState();
    int32_t GetGUITargetValue() const { return m_GUITargetValue; }
    void SetGUITargetValue(int32_t value) { m_GUITargetValue = value; }
    // Class hooks: the field renames and, with the animation module present, the enabled-flag binding.
    static void InitializeClass();
    static void CleanupClass();

    // The behaviour's fields, m_Script and m_Name; a read or written-back script reference rebinds the
    // behaviour when it changed. The script's own fields are transferred by the managed serialization.
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer);
    VELTO_DECLARE_SERIALIZE_ENTRY_POINTS

    // ---- Lifecycle and per-frame calls (MonoBehaviourLifecycle.cpp) ----
    void AwakeAfterLoad(int32_t mode) override;
    void ResetWithUserCallback() override;
    // Stops every coroutine, then leaves the lists.
    void Deactivate(int32_t deactivateMode) override;
    // OnDestroy once; a second request while destroying is refused with an error.
    void OnBeforeDestroy() override;
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    // Queues the delayed start, joins the lists of the methods the script has, then Awake and OnEnable.
    void AddToUpdateLists() override;
    // Leaves the lists; OnDisable after Awake ran, and the delayed start is cancelled.
    void RemoveFromUpdateLists() override;
    // Whether the behaviour survived with its instance.
    bool CallAwake();
    bool CallStart();
    // The delayed start's callback; always 1.
    static int32_t DelayedStartCall(Object* object, void* userData);
    void RenderObject();
    // The GUI module's pass over the script's OnGUI; 0 without the module.
    int32_t DoGUI(int32_t a, int32_t b, int32_t c);
    // Before a possible script object is unloaded; whether the instance is still alive.
    bool WillUnloadScriptableObject();
    // A script object made from code: Reset, the user's Reset, then (with the flag) the awake of mode 4.
    // Whether the object survived.
    bool ResetAndAwake(bool awake);
    bool IsDestroying() const { return m_IsDestroying; }
    bool DidAwake() const { return m_DidAwake; }
    bool DidStart() const { return m_DidStart; }
    // The instance exists and still points back at this object (the script has not destroyed it).
    bool IsInstanceAlive() const;
    bool IsStateMachineBehaviour() const { return m_ScriptCache != nullptr && m_ScriptCache->isStateMachineBehaviour; }
    bool HasMethod(int32_t slot) const { return m_Methods != nullptr && !m_Methods[slot].IsNull(); }

    // ---- Coroutines (MonoBehaviourCoroutines.cpp) ----
    // The binding's start from an enumerator: a managed Coroutine, or null when it ended in its first step.
    MonoObject* StartCoroutineFromEnumerator(MonoObject* enumerator);
    Coroutine* StartCoroutineByName(const char* name, MonoObject* argument);
    MonoObject* StartCoroutineByNameManaged(const char* name, MonoObject* argument);
    // Starts what a method the engine called returned, when the method returns IEnumerator.
    Coroutine* StartCoroutineIfEnumeratorMethod(ManagedMethodRef method, MonoObject* returned);
    void StopCoroutineByName(const char* name);
    void StopCoroutineByEnumerator(MonoObject* enumerator);
    void StopCoroutineRecord(Coroutine* coroutine);
    void StopAllCoroutines();
    CoroutineListNode& GetActiveCoroutines() { return m_ActiveCoroutines; }

    // ---- Invoke (MonoBehaviourInvoke.cpp) ----
    // Each pending invoke is one delayed call of this behaviour (modes 1 and 2) holding a UTF-8 copy of
    // the method name. The name is the address of the binding's local that holds the managed string; a
    // null string raises ArgumentNullException "methodName" and queues or cancels nothing. A repeat
    // rate must be 0 (a single call) or above 0.00001, else VeltoException and nothing is queued.
    void InvokeDelayed(MonoString* const* name, float delay, float repeatRate);
    // Removes this behaviour's invokes of exactly that name (case-sensitive).
    void CancelInvoke(MonoString* const* name);
    // Removes all of this behaviour's invokes; coroutine continuations stay.
    void CancelAllInvokes();
    bool IsInvoking(MonoString* const* name) const;
    bool IsInvokingAny() const;
    // The delayed call's parts: the callback calls the named parameterless method when the instance
    // exists and always answers 1; the predicate compares two names byte for byte; the cleanup frees
    // the name copy with the runtime's free function, or gives a short ASCII name's copy, made by the
    // engine, back to its pool. Each call carries the name's key (InvokeNameKey), so cancelling and
    // asking by name look the calls up instead of walking the queue.
    static int32_t InvokeCallback(Object* object, void* name);
    static bool InvokeNameMatches(void* name, void* wanted);
    static void FreeInvokeName(void* name);
    static void FreePooledInvokeName(void* name);
    // The pooled name copies not yet given back.
    static uint32_t GetPooledInvokeNameCount();
    // A hash of the bytes before the NUL, never 0: names InvokeNameMatches calls equal have equal keys.
    static uint32_t InvokeNameKey(const char* name);

    // ---- Messages and calls by name (ScriptMessages.cpp) ----
    // The dispatch table's handler and handles-message test for script behaviours.
    static void HandleMessage(Object* receiver, int32_t messageID, MessageData& data);
    static bool WillHandleMessage(Object* receiver, int32_t messageID, MessageData& data);
    uint32_t GetHandledMessageMask() override;
    // Calls the method with no or one argument, converting numbers; the caller logs *exception.
    MonoObject* CallMethodWithArgument(ManagedMethodRef method, MonoObject* argument, MonoObject** exception);
    // *survived, when asked, tells whether the behaviour outlived the method.
    Coroutine* InvokeMethodOrCoroutine(ManagedMethodRef method, MonoObject* argument, bool* survived = nullptr);
    // Invoke's call: a parameterless method of the script class or its bases; false when there is none.
    bool CallMethodByName(const char* name);
    ManagedMethodRef FindScriptMethodByName(const char* name) const;

    // The row's registration with the class's size, its factory and the class set-up hook.
    static TypeRegistration MakeRegistration();
    static void RegisterClass();

private:
    void TakeScriptCache(MonoClass* klass, MonoScript* script);
    bool RebuildKeepingListMembership(MonoClass* klass, MonoObject* instance, MonoScript* script);
    // Taken before running script code.
    ScriptCallSurvival WatchScripts() const { return ScriptCallSurvival(*this, m_LeftObjectMap); }

    InstanceID m_Script = 0;
    EngineString m_Name{kLabelString};
    MonoScriptCache* m_ScriptCache = nullptr;
    const ManagedMethodRef* m_Methods = nullptr;
    BehaviourListNode m_UpdateNode;
    BehaviourListNode m_FixedUpdateNode;
    BehaviourListNode m_LateUpdateNode;
    bool m_UseGUILayout = true;

    // Lifecycle and coroutines.
    // Calls a parameterless method of the table on the instance; whether the behaviour survived it, and
    // in *threw whether it threw.
    bool CallSlot(int32_t slot, bool* threw = nullptr);
    // Starts the returned enumerator of Main or Start; whether the behaviour survived.
    bool CallStartMethod(int32_t slot);
    void CallPerFrame(int32_t slot);
    bool IsGameObjectActive() const;
    void StopCoroutineNow(Coroutine* coroutine);
    CoroutineListNode m_ActiveCoroutines;
    bool m_DidAwake = false;
    bool m_DidStart = false;
    bool m_IsDestroying = false;
    // Set when its deletion has taken it out of the object map; the clean-up may still run OnDisable.
    bool m_LeftObjectMap = false;

    BehaviourListNode m_GUINode;
    BehaviourListNode m_RenderObjectNode;
    MonoBehaviourGUIState* m_GUIState = nullptr;
    int32_t m_GUITargetValue = 1;
};

// The common start: resolves MoveNext and Current, links a new record at the front of the behaviour's
// list and runs its first step. *record keeps the record while something still holds it, else null;
// false when the object is not an enumerator or the first step threw.
bool StartCoroutineManaged(MonoBehaviour* behaviour, MonoObject* enumerator, ManagedMethodRef routine,
                           Coroutine** record);
// A managed Coroutine holding the record, which it keeps alive (m_HasManagedWrapper).
MonoObject* CreateManagedCoroutine(Coroutine* record);

// The script whose managed class is the class among the script manager's scripts; null (with the error
// of an unusable script) otherwise.
MonoScript* GetScriptForClass(MonoClass* klass);
MonoArray* GetRequiredComponentsForClass(MonoClass* klass);
// The enabled flag as an animation curve drives it: on beyond +-0.001.
bool EnabledFromCurveValue(float value);

void SetupMonoBehaviourClass();

// The object store's binding of behaviours it produces from files (may run on the loading thread).
class MonoScriptCacheBinding : public IScriptCacheBinding
{
public:
    void* GetManagedClass(Object& script) override;
    void SetScriptCache(Object& behaviour, InstanceID scriptID, void* managedClass, Object* script) override;
};
// The script-holder operations that MonoBehaviour's type record carries: the store binds through them a
// produced object of a class it does not know by name as a behaviour.
const ScriptHolderOperations& GetMonoBehaviourScriptHolderOperations();
void InstallMonoScriptCacheBinding();
void UninstallMonoScriptCacheBinding();
