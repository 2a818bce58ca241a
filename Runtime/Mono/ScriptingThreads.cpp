#include "Runtime/Mono/ScriptingThreads.h"

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"
#include "Runtime/Mono/ManagedExceptions.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/MonoFunctionTable.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/ScriptImageLookups.h"

#include <pthread.h>

#define g_Mono g_MonoFunctions

namespace
{
struct AttachedThread
{
    pthread_t thread;
    MonoThread* runtimeThread;
    int32_t count;
};

Mutex& AttachedThreadMutex()
{
    static Mutex mutex;
    return mutex;
}

dynamic_array<AttachedThread>& AttachedThreads()
{
    static dynamic_array<AttachedThread> threads(kLabelMono);
    return threads;
}

AttachedThread* FindCurrentThread()
{
    const pthread_t self = pthread_self();
    for (AttachedThread& record : AttachedThreads())
    {
        if (pthread_equal(record.thread, self))
            return &record;
    }
    return nullptr;
}

pthread_key_t CreateThreadSlotKey()
{
    pthread_key_t key;
    pthread_key_create(&key, nullptr);
    return key;
}

pthread_key_t ThreadSlotKey()
{
    static pthread_key_t key = CreateThreadSlotKey();
    return key;
}

} // namespace

ScriptingThreadAttachScope::ScriptingThreadAttachScope(MonoDomain* domain)
{
    AttachScriptingThread(domain);
}

ScriptingThreadAttachScope::~ScriptingThreadAttachScope()
{
    DetachScriptingThread();
}

void AttachScriptingThread(MonoDomain* domain)
{
    if (IsMainThread())
        return;
    if (GetScriptingRuntimeVersion() == kScriptingRuntimeLegacy)
    {
        if (g_Mono.mono_domain_get() == nullptr)
            g_Mono.mono_thread_attach(domain);
        return;
    }
    MutexLock lock(AttachedThreadMutex());
    if (AttachedThread* record = FindCurrentThread())
    {
        ++record->count;
        return;
    }
    AttachedThreads().push_back(AttachedThread{pthread_self(), g_Mono.mono_thread_attach(domain), 1});
}

void DetachScriptingThread()
{
    // Threads attached under the legacy runtime stay attached.
    if (IsMainThread() || GetScriptingRuntimeVersion() == kScriptingRuntimeLegacy)
        return;
    MutexLock lock(AttachedThreadMutex());
    AttachedThread* record = FindCurrentThread();
    if (record == nullptr)
        return;
    if (--record->count > 0)
        return;
    g_Mono.mono_thread_detach(record->runtimeThread);
    dynamic_array<AttachedThread>& threads = AttachedThreads();
    // The later records move down one place and keep their order.
    for (AttachedThread* next = record + 1; next != threads.end(); ++next)
        next[-1] = *next;
    threads.pop_back();
}

int32_t GetAttachedScopeCountOfCurrentThread()
{
    MutexLock lock(AttachedThreadMutex());
    const AttachedThread* record = FindCurrentThread();
    return record != nullptr ? record->count : 0;
}

const char* GetScriptingRuntimeProfileName()
{
    return GetScriptingRuntimeVersion() == kScriptingRuntimeLatest ? "4.5" : "2.0";
}

namespace
{
void LogMissing(const char* format, const char* methodName, const char* className)
{
    EngineString message = FormatString(format, methodName, className);
    LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeError);
}

MonoObject* InvokeStatic(MonoMethod* method, void** arguments, MonoObject** exception)
{
    if (!IsCurrentThreadAttachedToRuntime())
    {
        LogMessage("Thread is not attached to scripting runtime", 0, __FILE__, __LINE__,
                   kLogModeError | kLogModeNoStackTrace);
        return nullptr;
    }
    *exception = nullptr;
    MonoObject* result = g_Mono.mono_runtime_invoke(method, nullptr, arguments, exception);
    if (*exception != nullptr)
    {
        ReportManagedException(*exception);
        return nullptr;
    }
    return result;
}
} // namespace

MonoObject* CallStaticMethod(MonoClass* klass, const char* methodName, void** arguments, MonoObject** exception)
{
    MonoMethod* method = klass != nullptr ? g_Mono.mono_class_get_method_from_name(klass, methodName, -1) : nullptr;
    if (method == nullptr)
    {
        LogMissing("Couldn't call method %s in class %s because it wasn't found.", methodName,
                   klass != nullptr ? g_Mono.mono_class_get_name(klass) : "(null)");
        return nullptr;
    }
    return InvokeStatic(method, arguments, exception);
}

MonoObject* CallStaticMethodByClassName(const char* className, const char* methodName, void** arguments,
                                        MonoObject** exception)
{
    MonoMethod* method = FindEngineMethodByName(className, methodName);
    if (method == nullptr)
    {
        LogMissing("Couldn't call method %s because the class %s or method couldn't be found.", methodName, className);
        return nullptr;
    }
    return InvokeStatic(method, arguments, exception);
}

MonoObject* CallStaticMethodByClassName(const char* className, const char* methodName, void** arguments)
{
    MonoObject* exception = nullptr;
    return CallStaticMethodByClassName(className, methodName, arguments, &exception);
}

MonoObject* CallStaticMethodInNamespace(const char* className, const char* nameSpace, const char* methodName,
                                        void** arguments, MonoObject** exception)
{
    MonoMethod* method = FindMethodByName(nameSpace, className, methodName);
    if (method == nullptr)
    {
        LogMissing("Couldn't call method %s because the class %s couldn't be found.", methodName, className);
        return nullptr;
    }
    return InvokeStatic(method, arguments, exception);
}

MonoObject* CallStaticMethodInNamespace(const char* className, const char* nameSpace, const char* methodName,
                                        void** arguments)
{
    MonoMethod* method = FindMethodByName(nameSpace, className, methodName);
    if (method == nullptr)
    {
        LogMissing("Couldn't call method %s because the class %s or method couldn't be found.", methodName, className);
        return nullptr;
    }
    MonoObject* exception = nullptr;
    return InvokeStatic(method, arguments, &exception);
}

MonoObject* CallStaticMethod(MonoClass* klass, const char* methodName, void** arguments)
{
    MonoObject* exception = nullptr;
    return CallStaticMethod(klass, methodName, arguments, &exception);
}

void* GetScriptingThreadSlot()
{
    return pthread_getspecific(ThreadSlotKey());
}

void SetScriptingThreadSlot(void* value)
{
    pthread_setspecific(ThreadSlotKey(), value);
}
