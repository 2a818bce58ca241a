#include "Runtime/Mono/ManagedDomainCallbacks.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Registries/CallbackList.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Mono/MonoFunctionTable.h"
#include "Runtime/Mono/MonoManager.h"

#include <atomic>
#include <cstring>

#define g_Mono g_MonoFunctions

namespace
{
std::atomic<uint32_t> s_DomainGeneration{1};

CallbackList<>& AfterLoadList()
{
    static CallbackList<> list;
    return list;
}

CallbackList<>& BeforeUnloadList()
{
    static CallbackList<> list;
    return list;
}

void LogError(const EngineString& message)
{
    LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeError);
}

MonoClass* CorlibClass(const char* nameSpace, const char* name)
{
    MonoClass* klass = g_Mono.mono_class_from_name(g_Mono.mono_get_corlib(), nameSpace, name);
    if (klass == nullptr)
        LogError(FormatString("Unable to find corlib type %s.%s", nameSpace, name));
    return klass;
}

ManagedMethodRef CorlibMethod(MonoClass* klass, const char* nameSpace, const char* className, const char* name)
{
    ManagedMethodRef method = klass != nullptr ? FindMethodInClass(klass, name) : ManagedMethodRef{};
    if (method.IsNull())
        LogError(FormatString("Unable to find method %s in corlib %s.%s", name, nameSpace, className));
    return method;
}

int32_t ListFieldOffset(MonoClass* list, const char* name)
{
    MonoClassField* field = list != nullptr ? g_Mono.mono_class_get_field_from_name(list, name) : nullptr;
    return field != nullptr ? int32_t(g_Mono.mono_field_get_offset(field)) : -1;
}
} // namespace

void RegisterManagedDomainCallbacks(ManagedDomainCallback afterLoad, ManagedDomainCallback beforeUnload)
{
    // The pair goes in whole or not at all, so that no table is built without the function that drops
    // it; a full list reports itself once.
    if (AfterLoadList().GetCount() >= kMaxCallback || BeforeUnloadList().GetCount() >= kMaxCallback)
    {
        detail::ReportCallbackListFull();
        return;
    }
    AfterLoadList().Register(afterLoad);
    BeforeUnloadList().Register(beforeUnload);
}

void LoadCorlibClasses(CorlibClasses& c)
{
    c.ienumerator = CorlibClass("System.Collections", "IEnumerator");
    c.object = CorlibClass("System", "Object");
    c.type = CorlibClass("System", "Type");
    c.valueType = CorlibClass("System", "ValueType");
    c.attribute = CorlibClass("System", "Attribute");
    c.string = CorlibClass("System", "String");
    c.int32 = CorlibClass("System", "Int32");
    c.single = CorlibClass("System", "Single");
    c.doublePrecision = CorlibClass("System", "Double");
    c.sbyte = CorlibClass("System", "SByte");
    c.byte = CorlibClass("System", "Byte");
    c.character = CorlibClass("System", "Char");
    c.intPtr = CorlibClass("System", "IntPtr");
    c.uint16 = CorlibClass("System", "UInt16");
    c.uint32 = CorlibClass("System", "UInt32");
    c.uint64 = CorlibClass("System", "UInt64");
    c.int16 = CorlibClass("System", "Int16");
    c.int64 = CorlibClass("System", "Int64");
    c.boolean = CorlibClass("System", "Boolean");
    c.multicastDelegate = CorlibClass("System", "MulticastDelegate");
    c.attributeUsageAttribute = CorlibClass("System", "AttributeUsageAttribute");
    c.hashtable = CorlibClass("System.Collections", "Hashtable");
    c.arrayList = CorlibClass("System.Collections", "ArrayList");
    c.ilist = CorlibClass("System.Collections", "IList");
    c.idictionary = CorlibClass("System.Collections", "IDictionary");
    c.dateTime = CorlibClass("System", "DateTime");
    c.fixedBufferAttribute = CorlibClass("System.Runtime.CompilerServices", "FixedBufferAttribute");
    c.moveNext = CorlibMethod(c.ienumerator, "System.Collections", "IEnumerator", "MoveNext");
    c.getCurrent = CorlibMethod(c.ienumerator, "System.Collections", "IEnumerator", "get_Current");
    c.dispose = CorlibMethod(CorlibClass("System", "IDisposable"), "System", "IDisposable", "Dispose");
    c.enumClass = g_Mono.mono_get_enum_class();
    c.singleArray = c.single != nullptr ? g_Mono.mono_array_class_get(c.single, 1) : nullptr;
}

CorlibListLayout LookUpCorlibListLayout()
{
    MonoClass* list = g_Mono.mono_class_from_name(g_Mono.mono_get_corlib(), "System.Collections.Generic", "List`1");
    CorlibListLayout layout;
    layout.items = ListFieldOffset(list, "_items");
    layout.size = ListFieldOffset(list, "_size");
    layout.version = ListFieldOffset(list, "_version");
    layout.syncRoot = ListFieldOffset(list, "_syncRoot");
    return layout;
}

uint32_t GetManagedDomainGeneration()
{
    return s_DomainGeneration.load(std::memory_order_acquire);
}

void RunManagedDomainLoadCallbacks(CorlibClasses& classes)
{
    s_DomainGeneration.fetch_add(1, std::memory_order_acq_rel);
    AfterLoadList().Invoke();
    MonoClass* engineObject = FindManagedClass("VeltoEngine.dll", "VeltoEngine", "Object");
    classes.engineImage = engineObject != nullptr ? g_Mono.mono_class_get_image(engineObject) : nullptr;
    LoadCorlibClasses(classes);
    if (MonoManager* manager = GetMonoManager(); manager != nullptr && &manager->GetCorlibClasses() == &classes)
        manager->SetCorlibListLayout(LookUpCorlibListLayout());
}

void RunManagedDomainUnloadCallbacks(CorlibClasses& classes)
{
    s_DomainGeneration.fetch_add(1, std::memory_order_acq_rel);
    BeforeUnloadList().Invoke();
    std::memset(&classes, 0, sizeof(classes));
}

CorlibClasses& GetCorlibClasses()
{
    return GetMonoManager()->GetCorlibClasses();
}

const CorlibListLayout& GetCorlibListLayout()
{
    return GetMonoManager()->GetCorlibListLayout();
}

MonoClass* FindManagedClassInAssembly(const char* assemblyName, const char* nameSpace, const char* className)
{
    return GetMonoManager()->FindClassInAssembly(EngineString(className), EngineString(nameSpace),
                                                 EngineString(assemblyName));
}

MonoClass* FindManagedClass(const char* assemblyName, const char* nameSpace, const char* className)
{
    const char* slash = std::strchr(className, '/');
    if (slash == nullptr)
        return FindManagedClassInAssembly(assemblyName, nameSpace, className);
    EngineString outer(className, uint32_t(slash - className));
    MonoClass* found = FindManagedClassInAssembly(assemblyName, nameSpace, outer.c_str());
    const char* part = slash + 1;
    dynamic_array<MonoClass*> nested(kLabelTempAlloc);
    while (found != nullptr)
    {
        const char* end = std::strchr(part, '/');
        const uint32_t length = end != nullptr ? uint32_t(end - part) : uint32_t(std::strlen(part));
        // A trailing '/' ends the walk; an empty part elsewhere names nothing.
        if (length == 0)
            return end == nullptr ? found : nullptr;
        nested.clear();
        GetManagedClassNestedTypes(found, nested);
        MonoClass* next = nullptr;
        for (MonoClass* candidate : nested)
        {
            const char* name = g_Mono.mono_class_get_name(candidate);
            if (std::strlen(name) == length && std::memcmp(name, part, length) == 0)
            {
                next = candidate;
                break;
            }
        }
        found = next;
        if (end == nullptr)
            break;
        part = end + 1;
    }
    return found;
}

MonoClass* FindManagedClassOrLog(const char* assemblyName, const char* nameSpace, const char* className)
{
    MonoClass* klass = FindManagedClass(assemblyName, nameSpace, className);
    if (klass == nullptr)
        LogError(FormatString("Unable to find type [%s]%s.%s", assemblyName, nameSpace, className));
    return klass;
}

ManagedMethodRef GetManagedMethod(const char* assemblyName, const char* nameSpace, const char* className,
                                  const char* methodName)
{
    MonoClass* klass = FindManagedClass(assemblyName, nameSpace, className);
    return klass != nullptr ? FindMethodInClass(klass, methodName) : ManagedMethodRef{};
}

ManagedMethodRef GetManagedMethodOrLog(const char* assemblyName, const char* nameSpace, const char* className,
                                       const char* methodName)
{
    ManagedMethodRef method = GetManagedMethod(assemblyName, nameSpace, className, methodName);
    if (method.IsNull())
        LogError(FormatString("Unable to find method %s in [%s]%s.%s", methodName, assemblyName, nameSpace, className));
    return method;
}

MonoObject* BoxManagedBoolean(bool value)
{
    uint8_t stored = value ? 1 : 0;
    return g_Mono.mono_value_box(g_Mono.mono_domain_get(), GetCorlibClasses().boolean, &stored);
}

MonoObject* BoxManagedInt32(int32_t value)
{
    return g_Mono.mono_value_box(g_Mono.mono_domain_get(), GetCorlibClasses().int32, &value);
}

MonoObject* BoxManagedUInt32(uint32_t value)
{
    return g_Mono.mono_value_box(g_Mono.mono_domain_get(), GetCorlibClasses().uint32, &value);
}
