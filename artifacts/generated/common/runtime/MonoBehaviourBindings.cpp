// VeltoEngine.MonoBehaviour: delayed calls of the script's own methods by name, coroutines, the GUI
// layout flag and the script's class name. The queue and the coroutine lists are the behaviour's; the
// entries check in their fixed order and hand over.

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoFunctionTable.h"
#include "artifacts/generated/common/runtime/BindingConvention.h"
#include "artifacts/generated/common/runtime/BindingRegistration.h"

namespace
{
MonoBehaviour& Self(MonoObject* self)
{
    return RequireNativeObject<MonoBehaviour>(self);
}

// A live object of the MonoBehaviour class or one derived from it; the class is read from the object's
// cached type index, nothing else is touched.
bool IsScriptBehaviour(const Object& object)
{
    return object.GetInstanceID() != 0 && object.IsDerivedFrom(MonoBehaviour::s_Type);
}

MonoBehaviour& RequireBehaviourToStart(MonoObject* self)
{
    Object& object = RequireNativeObject(self);
    if (!IsScriptBehaviour(object))
        RaiseArgumentException("Coroutines can only be started from a MonoBehaviour");
    return static_cast<MonoBehaviour&>(object);
}

MonoBehaviour& RequireBehaviourToStop(MonoObject* self)
{
    Object& object = RequireNativeObject(self);
    if (!IsScriptBehaviour(object))
        RaiseArgumentException("Coroutines can only be stopped on a MonoBehaviour");
    return static_cast<MonoBehaviour&>(object);
}

// The runtime's UTF-8 copy of a name, given back with the runtime's free when the entry returns or
// raises.
class RuntimeUtf8
{
public:
    explicit RuntimeUtf8(MonoString* text) : m_Text(g_MonoFunctions.mono_string_to_utf8(text)) {}
    ~RuntimeUtf8()
    {
        if (m_Text != nullptr)
            g_MonoFunctions.mono_velto_g_free(m_Text);
    }
    RuntimeUtf8(const RuntimeUtf8&) = delete;
    RuntimeUtf8& operator=(const RuntimeUtf8&) = delete;
    const char* c_str() const { return m_Text; }

private:
    char* m_Text;
};

// The constructor of a script component: the engine makes and binds the native side itself.
void MonoBehaviour_ctor(MonoObject*) {}

void MonoBehaviour_Internal_CancelInvokeAll(MonoObject* self)
{
    Self(self).CancelAllInvokes();
}

ManagedBool MonoBehaviour_Internal_IsInvokingAll(MonoObject* self)
{
    return ToManagedBool(Self(self).IsInvokingAny());
}

// The four name entries hand over the address of their local holding the managed string: the
// behaviour converts the name itself and refuses a null one (ArgumentNullException "methodName").
void MonoBehaviour_Invoke(MonoObject* self, MonoString* methodName, float time)
{
    Self(self).InvokeDelayed(&methodName, time, 0.0f);
}

void MonoBehaviour_InvokeRepeating(MonoObject* self, MonoString* methodName, float time, float repeatRate)
{
    Self(self).InvokeDelayed(&methodName, time, repeatRate);
}

void MonoBehaviour_CancelInvoke(MonoObject* self, MonoString* methodName)
{
    Self(self).CancelInvoke(&methodName);
}

ManagedBool MonoBehaviour_IsInvoking(MonoObject* self, MonoString* methodName)
{
    return ToManagedBool(Self(self).IsInvoking(&methodName));
}

// The enumerator is tested before the wrapper.
MonoObject* MonoBehaviour_StartCoroutine_Auto_Internal(MonoObject* self, MonoObject* routine)
{
    RequireNonNull(routine);
    return RequireBehaviourToStart(self).StartCoroutineFromEnumerator(routine);
}

MonoObject* MonoBehaviour_StartCoroutine(MonoObject* self, MonoString* methodName, MonoObject* value)
{
    RequireNonNull(methodName);
    RequireBehaviourToStart(self);
    const RuntimeUtf8 name(methodName);
    // Read again after the conversion.
    return Self(self).StartCoroutineByNameManaged(name.c_str(), value);
}

// A null name is the empty one, which no coroutine has; the wrapper is still checked.
void MonoBehaviour_StopCoroutine(MonoObject* self, MonoString* methodName)
{
    const EngineString name = ToEngineString(methodName);
    Self(self).StopCoroutineByName(name.c_str());
}

void MonoBehaviour_StopCoroutineViaEnumerator_Auto(MonoObject* self, MonoObject* routine)
{
    RequireNonNull(routine);
    RequireBehaviourToStop(self).StopCoroutineByEnumerator(routine);
}

// The managed Coroutine keeps its record in its first field; a null object counts as a null record.
void MonoBehaviour_StopCoroutine_Auto(MonoObject* self, MonoObject* routine)
{
    Coroutine* record = RequireNonNull(NativeObjectOf<Coroutine>(routine));
    RequireBehaviourToStop(self).StopCoroutineRecord(record);
}

void MonoBehaviour_StopAllCoroutines(MonoObject* self)
{
    Self(self).StopAllCoroutines();
}

ManagedBool MonoBehaviour_get_useGUILayout(MonoObject* self)
{
    return ToManagedBool(Self(self).GetUseGUILayout());
}

void MonoBehaviour_set_useGUILayout(MonoObject* self, ManagedBool value)
{
    Self(self).SetUseGUILayout(FromManagedBool(value));
}

MonoString* MonoBehaviour_GetScriptClassName(MonoObject* self)
{
    return ToManagedString(Self(self).GetScriptClassName());
}
} // namespace

VELTO_DEFINE_BINDING_REGISTRAR(RegisterMonoBehaviourBindings, VELTO_MONO_BEHAVIOUR_BINDINGS)
