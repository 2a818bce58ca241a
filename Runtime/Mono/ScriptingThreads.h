#pragma once

// Threads other than the main thread attach to the runtime for the duration of their calls into
// managed code; and calls of static managed methods by name.

#include "Runtime/Mono/MonoTypes.h"

#include <cstdint>

// Attaches the calling thread while it lives. Nothing on the main thread. With the latest runtime
// nested scopes on one thread attach once and the outermost one detaches; with the legacy runtime a
// thread without a current domain is attached and stays attached. Any thread.
class ScriptingThreadAttachScope
{
public:
    explicit ScriptingThreadAttachScope(MonoDomain* domain);
    ~ScriptingThreadAttachScope();
    ScriptingThreadAttachScope(const ScriptingThreadAttachScope&) = delete;
    ScriptingThreadAttachScope& operator=(const ScriptingThreadAttachScope&) = delete;
};

// What the scope does, for callers that cannot hold one (the object model's bridge).
void AttachScriptingThread(MonoDomain* domain);
void DetachScriptingThread();

// The open scopes the latest runtime counts for the calling thread (0 when none).
int32_t GetAttachedScopeCountOfCurrentThread();

// "4.5" for the latest runtime, else "2.0".
const char* GetScriptingRuntimeProfileName();

// Static call of the class's method of that name (any parameter count). A missing method, a thread the
// runtime does not know and a thrown exception are logged and give null; the form with an exception
// variable also hands the exception back.
MonoObject* CallStaticMethod(MonoClass* klass, const char* methodName, void** arguments);
MonoObject* CallStaticMethod(MonoClass* klass, const char* methodName, void** arguments, MonoObject** exception);

// The same through FindEngineMethodByName and FindMethodByName; a method or class that is not found is
// logged with the text of its form.
MonoObject* CallStaticMethodByClassName(const char* className, const char* methodName, void** arguments);
MonoObject* CallStaticMethodByClassName(const char* className, const char* methodName, void** arguments,
                                        MonoObject** exception);
MonoObject* CallStaticMethodInNamespace(const char* className, const char* nameSpace, const char* methodName,
                                        void** arguments);
MonoObject* CallStaticMethodInNamespace(const char* className, const char* nameSpace, const char* methodName,
                                        void** arguments, MonoObject** exception);

// A per-thread pointer that the object model saves and restores around its own work.
void* GetScriptingThreadSlot();
void SetScriptingThreadSlot(void* value);
