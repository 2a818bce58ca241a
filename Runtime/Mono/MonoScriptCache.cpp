#include "Runtime/Mono/MonoScriptCache.h"

#include "Runtime/Core/Containers/LabelledStlAllocator.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Registries/EngineCallbacks.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Mono/CachedManagedClasses.h"
#include "Runtime/Mono/IScriptFieldTransfer.h"
#include "Runtime/Mono/ManagedMethodLookups.h"
#include "Runtime/Mono/ManagedWrappers.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/MonoFunctionTable.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Objects/Messages/BuiltinMessages.h"
#include "Runtime/Objects/Messages/MessageDescriptor.h"

#include <cstring>
#include <map>
#include <mutex>
#include <new>

MonoScriptCache* AllocateMonoScriptCache(MonoClass* klass, int32_t executionOrder)
{
    void* memory = MallocWithLabel(sizeof(MonoScriptCache), 16, kLabelScriptManager);
    auto* cache = new (memory) MonoScriptCache();
    cache->klass = klass;
    cache->classKey = ScriptCacheKeyForClass(klass);
    cache->executionOrder = executionOrder;
    return cache;
}

void DestroyMonoScriptCache(MonoScriptCache* cache)
{
    if (cache == nullptr)
        return;
    if (void* info = cache->serializationInfo.exchange(nullptr))
    {
        if (IScriptFieldTransfer* transfer = GetScriptFieldTransfer())
            transfer->FreeScriptFieldCommands(info);
    }
    cache->~MonoScriptCache();
    FreeWithLabel(cache, kLabelScriptManager);
}

void RetainMonoScriptCache(MonoScriptCache* cache)
{
    if (cache == nullptr)
        return;
    MonoManager* manager = GetMonoManager();
    if (manager == nullptr)
    {
        cache->refCount.fetch_add(1, std::memory_order_acq_rel);
        return;
    }
    std::lock_guard<std::mutex> lock(manager->GetScriptCacheMutex());
    cache->refCount.fetch_add(1, std::memory_order_acq_rel);
    manager->RegisterScriptCacheLocked(cache);
}

void ReleaseMonoScriptCache(MonoScriptCache* cache)
{
    if (cache == nullptr)
        return;
    MonoManager* manager = GetMonoManager();
    bool destroy = false;
    {
        // Counts change under the registry's mutex, so a record found in the registry cannot lose its last
        // hold between the lookup and the retain.
        std::unique_lock<std::mutex> lock;
        if (manager != nullptr)
            lock = std::unique_lock<std::mutex>(manager->GetScriptCacheMutex());
        const int32_t before = cache->refCount.fetch_sub(1, std::memory_order_acq_rel);
        if (before == 1)
            destroy = true;
        else if (manager != nullptr)
            destroy = manager->ReleaseRegisteredScriptCacheLocked(cache);
        else
            destroy = before == 2 && cache->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1;
    }
    if (destroy)
        DestroyMonoScriptCache(cache);
}

// Classification, the message table and the signature checks.
namespace
{
constexpr LogMode kScriptErrorMode = 0x804;
constexpr const char* kScriptCacheFile = "Runtime/Mono/MonoScriptCache";
constexpr const char* kFunctionIgnored = "The function will be ignored.";
constexpr const char* kMessageIgnored = "The message will be ignored.";
constexpr const char* kDeprecatedMessage = "OnLevelWasLoaded";
constexpr const char* kDeprecatedMessageText =
    "This message has been deprecated and will be removed in a later version of Velto.\nAdd a delegate to "
    "SceneManager.sceneLoaded instead to get notifications after scene loading has completed";

ManagedMethodRef ValidateOnRenderImage(ManagedMethodRef found, MonoClass* scriptClass, Object* context);
ManagedMethodRef ValidateOnSerializeNetworkView(ManagedMethodRef found, MonoClass* scriptClass, Object* context);
ManagedMethodRef ValidateOnNetworkInstantiate(ManagedMethodRef found, MonoClass* scriptClass, Object* context);
ManagedMethodRef ValidateOnAudioFilterRead(ManagedMethodRef found, MonoClass* scriptClass, Object* context);

const char* g_SlotNames[kScriptMessageSlotCount] = {"Update",
                                                    "LateUpdate",
                                                    "FixedUpdate",
                                                    "Awake",
                                                    "__internalAwake",
                                                    "Start",
                                                    "Main",
                                                    "OnRenderObject",
                                                    "OnEnable",
                                                    "OnDisable",
                                                    "OnDisableINTERNAL",
                                                    "Start",
                                                    "Main",
                                                    "OnRenderImage",
                                                    "OnDrawGizmos",
                                                    "OnGUI",
                                                    "OnValidate",
                                                    "OnSerializeNetworkView",
                                                    "OnNetworkInstantiate",
                                                    "OnDestroy",
                                                    "OnAudioFilterRead",
                                                    "OnDidApplyAnimationProperties"};
ScriptMessageValidator g_SlotValidators[kScriptMessageSlotCount] = {nullptr,
                                                                    nullptr,
                                                                    nullptr,
                                                                    nullptr,
                                                                    nullptr,
                                                                    nullptr,
                                                                    nullptr,
                                                                    nullptr,
                                                                    nullptr,
                                                                    nullptr,
                                                                    nullptr,
                                                                    nullptr,
                                                                    nullptr,
                                                                    ValidateOnRenderImage,
                                                                    nullptr,
                                                                    nullptr,
                                                                    nullptr,
                                                                    ValidateOnSerializeNetworkView,
                                                                    ValidateOnNetworkInstantiate,
                                                                    nullptr,
                                                                    ValidateOnAudioFilterRead,
                                                                    nullptr};
RPCMethodCallback g_RPCMethodCallback = nullptr;

int32_t ContextID(Object* context)
{
    return context != nullptr ? context->GetInstanceID() : 0;
}
int32_t ManagerID(MonoManager* manager)
{
    return manager != nullptr ? manager->GetInstanceID() : 0;
}
const char* ClassName(MonoClass* klass)
{
    const char* name = klass != nullptr ? mono_class_get_name(klass) : nullptr;
    return name != nullptr ? name : "";
}
const char* ClassNameOrEmpty(MonoClass* klass)
{
    return ClassName(klass);
}
void LogScriptError(const EngineString& text, int32_t line, Object* context, MonoManager* manager)
{
    LogMessage(text.c_str(), 0, kScriptCacheFile, line, kScriptErrorMode, ContextID(context), ManagerID(manager));
}
MonoClass* ParameterClass(ManagedMethodRef method, int32_t index)
{
    MonoType* type = ManagedMethodParameterType(method, index);
    return type != nullptr ? mono_class_from_mono_type(type) : nullptr;
}
MonoClass* CorlibObjectClass(MonoManager* manager)
{
    return manager != nullptr ? manager->GetCorlibClasses().object : nullptr;
}

ManagedMethodRef KeepWhen(bool accepted, ManagedMethodRef found)
{
    return accepted ? found : ManagedMethodRef{};
}
ManagedMethodRef ValidateOnRenderImage(ManagedMethodRef found, MonoClass* scriptClass, Object* context)
{
    const CachedManagedClasses* cached = GetCachedManagedClasses();
    MonoClass* texture = cached != nullptr ? cached->renderTexture : nullptr;
    return KeepWhen(CheckMethodParameterTypes2(found, scriptClass, texture, texture, context, GetMonoManager()), found);
}
ManagedMethodRef ValidateOnSerializeNetworkView(ManagedMethodRef found, MonoClass* scriptClass, Object* context)
{
    const CachedManagedClasses* cached = GetCachedManagedClasses();
    MonoClass* stream = cached != nullptr ? cached->bitStream : nullptr;
    MonoClass* info = cached != nullptr ? cached->networkMessageInfo : nullptr;
    if (ManagedMethodParameterCount(found) == 1)
        return KeepWhen(CheckMethodParameterTypes1(found, scriptClass, stream, context, GetMonoManager()), found);
    return KeepWhen(CheckMethodParameterTypes2(found, scriptClass, stream, info, context, GetMonoManager()), found);
}
ManagedMethodRef ValidateOnNetworkInstantiate(ManagedMethodRef found, MonoClass* scriptClass, Object* context)
{
    const CachedManagedClasses* cached = GetCachedManagedClasses();
    MonoClass* info = cached != nullptr ? cached->networkMessageInfo : nullptr;
    return KeepWhen(CheckMethodParameterTypes1(found, scriptClass, info, context, GetMonoManager()), found);
}
ManagedMethodRef ValidateOnAudioFilterRead(ManagedMethodRef found, MonoClass* scriptClass, Object* context)
{
    MonoManager* manager = GetMonoManager();
    MonoClass* samples = manager != nullptr ? manager->GetCorlibClasses().singleArray : nullptr;
    MonoClass* channels = manager != nullptr ? manager->GetCorlibClasses().int32 : nullptr;
    return KeepWhen(CheckMethodParameterTypes2(found, scriptClass, samples, channels, context, manager), found);
}

// The built-in rule: no parameters, and no coroutine except in the coroutine slots.
ManagedMethodRef ApplyBuiltinRule(int32_t slot, ManagedMethodRef found, MonoClass* scriptClass, Object* context,
                                  MonoManager* manager)
{
    const char* name = g_SlotNames[slot];
    if (ManagedMethodParameterCount(found) != 0)
    {
        EngineString text("Script error (");
        text += ClassName(scriptClass);
        text += "): ";
        text += name;
        text += "() can not take parameters.";
        LogScriptError(text, 467, context, manager);
        return {};
    }
    if (manager != nullptr && IsCoroutineMethod(found, manager->GetCorlibClasses()))
    {
        if (slot == kSlotStart || slot == kSlotMain)
            return {};
        if (slot == kSlotCoroutineStart || slot == kSlotCoroutineMain)
            return found;
        EngineString text("Script error (");
        text += ClassName(scriptClass);
        text += "): ";
        text += name;
        text += "() can not be a coroutine.";
        LogScriptError(text, 477, context, manager);
        return {};
    }
    return found;
}

struct NameLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};
using MethodMap = std::map<const char*, ManagedMethodRef, NameLess,
                           LabelledStlAllocator<std::pair<const char* const, ManagedMethodRef>, kLabelTempAlloc>>;

// The methods of the class and its bases up to the engine's Object, most derived first.
void CollectCandidateMethods(MonoClass* klass, dynamic_array<ManagedMethodRef>& candidates)
{
    const CachedManagedClasses* cached = GetCachedManagedClasses();
    MonoClass* engineObject = cached != nullptr ? cached->object : nullptr;
    for (MonoClass* current = klass; current != nullptr; current = mono_class_get_parent(current))
    {
        GetManagedClassMethods(current, candidates);
        if (current == engineObject)
            break;
    }
}
} // namespace

void RegisterScriptMessageSlot(int32_t slot, ScriptMessageValidator validator, const char* messageName)
{
    if (slot < 0 || slot >= kScriptMessageSlotCount)
        return;
    g_SlotNames[slot] = messageName;
    g_SlotValidators[slot] = validator;
}

const char* GetScriptMessageSlotName(int32_t slot)
{
    return slot >= 0 && slot < kScriptMessageSlotCount ? g_SlotNames[slot] : nullptr;
}

void SetRPCMethodCallback(RPCMethodCallback callback)
{
    g_RPCMethodCallback = callback;
}

bool IsCoroutineMethod(ManagedMethodRef method, const CorlibClasses& corlib)
{
    MonoType* type = ManagedMethodReturnType(method);
    return type != nullptr && corlib.ienumerator != nullptr && mono_class_from_mono_type(type) == corlib.ienumerator;
}

MonoScriptCache* GetOrCreateMonoScriptCache(MonoClass* klass, Object* context, int32_t executionOrder)
{
    if (MonoManager* manager = GetMonoManager())
    {
        if (MonoScriptCache* existing = manager->FindScriptCache(ScriptCacheKeyForClass(klass)))
        {
            if (executionOrder != 0)
                existing->executionOrder = executionOrder;
            return existing;
        }
    }
    return CreateMonoScriptCache(klass, context, executionOrder);
}

MonoScriptCache* CreateMonoScriptCache(MonoClass* klass, Object* context, int32_t executionOrder)
{
    MonoScriptCache* cache = AllocateMonoScriptCache(klass, executionOrder);
    if (klass == nullptr)
    {
        cache->scriptType = kScriptTypeMissing;
        return cache;
    }
    if (g_MonoFunctions.mono_velto_class_is_abstract(klass) != 0)
    {
        cache->scriptType = kScriptTypeAbstract;
        return cache;
    }
    if (mono_class_is_generic(klass) || mono_class_is_inflated(klass))
    {
        cache->scriptType = kScriptTypeGeneric;
        return cache;
    }
    const CachedManagedClasses* cached = GetCachedManagedClasses();
    if (cached != nullptr && cached->monoBehaviour != nullptr && ManagedClassIsSubclassOf(klass, cached->monoBehaviour))
        cache->scriptType = kScriptTypeMonoBehaviour;
    else if (cached != nullptr && cached->scriptableObject != nullptr &&
             ManagedClassIsSubclassOf(klass, cached->scriptableObject))
        cache->scriptType = kScriptTypeScriptableObject;
    else
    {
        cache->scriptType = kScriptTypeNotDerived;
        return cache;
    }

    BuildMonoScriptCache(*cache, klass, context);
    cache->defaultConstructor = FindDefaultConstructor(klass);
    if (g_RPCMethodCallback != nullptr && cached->rPC != nullptr)
    {
        dynamic_array<ManagedMethodRef> candidates(kLabelTempAlloc);
        CollectCandidateMethods(klass, candidates);
        for (const ManagedMethodRef& method : candidates)
        {
            if (method.isInstance != 0 && ManagedMethodHasAttribute(method, cached->rPC))
                g_RPCMethodCallback(GetManagedMethodName(method));
        }
    }
    if (cache->executionOrder == 0)
    {
        if (ManagedAttributeManager* attributes = GetManagedAttributeManager())
            cache->executionOrder = attributes->GetDefaultExecutionOrderForClass(klass);
    }
    GetEngineCallbacks().scriptCacheBuilt.Invoke(cache);
    return cache;
}

void BuildMonoScriptCache(MonoScriptCache& cache, MonoClass* klass, Object* context)
{
    MonoManager* manager = GetMonoManager();
    const MessageList& messages = GetMessageList();
    const uint32_t total = uint32_t(kScriptMessageSlotCount) + messages.size();
    const uint32_t before = cache.methods.size();
    cache.methods.resize_uninitialized(total);
    for (uint32_t i = before; i < total; ++i)
        cache.methods[i] = ManagedMethodRef{};

    dynamic_array<ManagedMethodRef> candidates(kLabelTempAlloc);
    CollectCandidateMethods(klass, candidates);
    // From the back, so each name ends with the method nearest the front: the most derived class's.
    MethodMap byName;
    for (uint32_t i = candidates.size(); i-- > 0;)
    {
        const ManagedMethodRef& method = candidates[i];
        if (method.isInstance == 0)
            continue;
        const char* name = GetManagedMethodName(method);
        if (name != nullptr)
            byName[name] = method;
    }
    auto find = [&byName](const char* name)
    {
        auto it = byName.find(name);
        return it != byName.end() ? it->second : ManagedMethodRef{};
    };

    for (int32_t slot = 0; slot < kScriptMessageSlotCount; ++slot)
    {
        const char* name = g_SlotNames[slot];
        if (name == nullptr)
            continue;
        ManagedMethodRef found = find(name);
        if (!found.IsNull())
        {
            if (ScriptMessageValidator validator = g_SlotValidators[slot])
                found = validator(found, klass, context);
            else
                found = ApplyBuiltinRule(slot, found, klass, context, manager);
        }
        cache.methods[slot] = found;
    }

    for (uint32_t id = 0; id < messages.size(); ++id)
    {
        const MessageDescriptor& message = *messages[id];
        if ((message.options & MessageOptionToScripts) == 0)
            continue;
        ManagedMethodRef found = find(message.name);
        if (!found.IsNull())
        {
            if (std::strcmp(message.name, kDeprecatedMessage) == 0)
            {
                EngineString text =
                    FormatString("%s was found on %s\n%s", message.name, ClassName(klass), kDeprecatedMessageText);
                LogMessage(text.c_str(), 0, "", 380, kLogModeWarning, ContextID(context), 0);
            }
            if (!CheckEngineMessageSignature(found, message, context, manager))
                found = ManagedMethodRef{};
        }
        cache.methods[kScriptMessageSlotCount + id] = found;
    }
}

bool CheckMethodParameterTypes(ManagedMethodRef method, MonoClass* scriptClass, MonoClass* const* expected,
                               int32_t count, Object* context, MonoManager* manager)
{
    if (ManagedMethodParameterCount(method) != count)
    {
        EngineString head =
            FormatString("Script error (%s): %s.\n", ClassName(scriptClass), GetManagedMethodName(method));
        LogScriptError(
            FormatString("%sThe function must have exactly %i parameters.\n%s", head.c_str(), count, kFunctionIgnored),
            91, context, manager);
        return false;
    }
    MonoClass* corlibObject = CorlibObjectClass(manager);
    for (int32_t i = 0; i < count; ++i)
    {
        MonoClass* actual = ParameterClass(method, i);
        const bool accepted = (actual != nullptr && actual == corlibObject) ||
                              (actual != nullptr && expected[i] != nullptr &&
                               (expected[i] == actual || ManagedClassIsSubclassOf(expected[i], actual)));
        if (accepted)
            continue;
        EngineString text =
            FormatString("Script error(%s): %s.\n", ClassName(scriptClass), GetManagedMethodName(method));
        text += "The function parameters have to be of type: ";
        for (int32_t k = 0; k < count; ++k)
        {
            if (k != 0)
                text += " and ";
            text += ClassNameOrEmpty(expected[k]);
        }
        text += ".\n";
        text += kFunctionIgnored;
        LogScriptError(text, 120, context, manager);
        return false;
    }
    return true;
}

bool CheckMethodParameterTypes1(ManagedMethodRef method, MonoClass* scriptClass, MonoClass* a, Object* context,
                                MonoManager* manager)
{
    MonoClass* expected[] = {a};
    return CheckMethodParameterTypes(method, scriptClass, expected, 1, context, manager);
}
bool CheckMethodParameterTypes2(ManagedMethodRef method, MonoClass* scriptClass, MonoClass* a, MonoClass* b,
                                Object* context, MonoManager* manager)
{
    MonoClass* expected[] = {a, b};
    return CheckMethodParameterTypes(method, scriptClass, expected, 2, context, manager);
}
bool CheckMethodParameterTypes3(ManagedMethodRef method, MonoClass* scriptClass, MonoClass* a, MonoClass* b,
                                MonoClass* c, Object* context, MonoManager* manager)
{
    MonoClass* expected[] = {a, b, c};
    return CheckMethodParameterTypes(method, scriptClass, expected, 3, context, manager);
}
bool CheckMethodParameterTypes4(ManagedMethodRef method, MonoClass* scriptClass, MonoClass* a, MonoClass* b,
                                MonoClass* c, MonoClass* d, Object* context, MonoManager* manager)
{
    MonoClass* expected[] = {a, b, c, d};
    return CheckMethodParameterTypes(method, scriptClass, expected, 4, context, manager);
}

bool CheckEngineMessageSignature(ManagedMethodRef method, const MessageDescriptor& message, Object* context,
                                 MonoManager* manager)
{
    auto refuse = [&](const char* reason, int32_t line)
    {
        EngineString text("Script error: ");
        text += message.name;
        text += "\n";
        text += reason;
        text += kMessageIgnored;
        LogScriptError(text, line, context, manager);
        return false;
    };
    const int32_t count = ManagedMethodParameterCount(method);
    if (count > 1)
        return refuse("The message must have 0 or 1 parameters.\n", 179);
    if (count == 0)
        return true;
    if (message.parameterType == nullptr)
        return refuse("The message may not have any parameters.\n", 192);

    MonoClass* actual = ParameterClass(method, 0);
    if (message.scriptParameterClassName != nullptr && manager != nullptr &&
        manager->GetCorlibClasses().engineImage != nullptr)
    {
        MonoClass* named = FindManagedClassInImage(manager->GetCorlibClasses().engineImage, "VeltoEngine",
                                                   message.scriptParameterClassName);
        if (named != nullptr && named == actual)
            return true;
    }
    if (actual != nullptr && actual == CorlibObjectClass(manager))
        return true;
    const TypeRecord& parameterType = *message.parameterType;
    if (parameterType.size != 0)
    {
        if (actual != nullptr)
        {
            const TypeRecord* engineType = GetEngineTypeForManagedClass(actual);
            if (engineType != nullptr && (engineType == &parameterType || parameterType.IsDerivedFrom(*engineType)))
                return true;
        }
    }
    else if (manager != nullptr && actual != nullptr && manager->FindEngineTypeForClass(actual) == &parameterType)
        return true;
    if (&parameterType == g_ControllerColliderHitMessage.parameterType)
        return true;

    EngineString reason("This message parameter has to be of type: ");
    reason += parameterType.name != nullptr ? parameterType.name : "";
    reason += "\n";
    return refuse(reason.c_str(), 248);
}
