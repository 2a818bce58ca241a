#pragma once

// The record through which engine code calls a managed method: the method, its target, up to twelve
// arguments with their kinds, and whether a thrown exception is logged. Built on the caller's stack,
// filled in parameter order and invoked; value arguments live in the record's own slots, so adding
// arguments allocates nothing (only AddString from a C string creates a managed string). A call belongs
// to the thread that builds it, which must be attached to the runtime; the record takes no lock.

#include "Runtime/Mono/ManagedClassAccess.h"
#include "Runtime/Mono/MonoTypes.h"
#include "Runtime/Objects/InstanceID.h"

#include <cstdint>
#include <cstring>

enum ManagedArgumentKind : int32_t
{
    kManagedArgumentBoolean = 0,
    kManagedArgumentInt32 = 1,
    kManagedArgumentSingle = 2,
    kManagedArgumentDouble = 3,
    kManagedArgumentString = 4,
    kManagedArgumentObject = 5,
    kManagedArgumentStruct = 6,
    kManagedArgumentArray = 7,
    kManagedArgumentEnum = 8,
    kManagedArgumentInt64 = 9,
    kManagedArgumentNativePointer = 10,
    kManagedArgumentUInt64 = 11,
    kManagedArgumentReference = 12,
};

constexpr int32_t kMaxManagedArguments = 12;

// Value kinds keep the value in their 8-byte slot and point the argument at it; pointer kinds are the
// argument pointer itself. That is what the runtime's invoke expects of value, reference-type and
// by-reference parameters.
inline bool IsManagedPointerArgumentKind(int32_t kind)
{
    return kind == kManagedArgumentString || kind == kManagedArgumentObject || kind == kManagedArgumentStruct ||
           kind == kManagedArgumentArray || kind == kManagedArgumentReference;
}

struct ManagedArgumentList
{
    uint8_t values[kMaxManagedArguments][8];
    void* arguments[kMaxManagedArguments];
    ManagedArgumentKind kinds[kMaxManagedArguments];
    int32_t count;

    // 12 null argument pointers and no arguments; values and kinds are left as they are.
    ManagedArgumentList() : count(0) { std::memset(arguments, 0, sizeof(arguments)); }
    // Argument by argument: value slots are copied and re-pointed at the copy's own slots (a Boolean
    // becomes exactly 0 or 1), pointer kinds copy the pointer.
    ManagedArgumentList(const ManagedArgumentList& other);
    ManagedArgumentList& operator=(const ManagedArgumentList& other);

    // Refuses a thirteenth argument with a logged error; the count stays at the limit.
    bool HasRoom();
    template <typename T>
    void AddValue(ManagedArgumentKind kind, const T& value)
    {
        static_assert(sizeof(T) <= 8, "a value slot holds 8 bytes");
        if (!HasRoom())
            return;
        std::memset(values[count], 0, 8);
        std::memcpy(values[count], &value, sizeof(T));
        arguments[count] = values[count];
        kinds[count] = kind;
        ++count;
    }
    void AddPointer(ManagedArgumentKind kind, void* pointer)
    {
        if (!HasRoom())
            return;
        arguments[count] = pointer;
        kinds[count] = kind;
        ++count;
    }
    // The position keeps what it held.
    void Skip()
    {
        if (HasRoom())
            ++count;
    }

private:
    void CopyFrom(const ManagedArgumentList& other);
};
static_assert(sizeof(ManagedArgumentList) == 96 + 48 + 48 + 4, "12 slots, 12 pointers, 12 kinds and the count");

class ManagedMethodCall
{
public:
    struct OnValueData
    {
    };

    ManagedMethodCall() = default;
    explicit ManagedMethodCall(ManagedMethodRef method) : m_Method(method) {}
    ManagedMethodCall(MonoObject* target, ManagedMethodRef method) : m_Method(method), m_Target(target) {}
    // A method of a value type, run on the unboxed data.
    ManagedMethodCall(OnValueData, void* valueTarget, ManagedMethodRef method)
        : m_Method(method), m_ValueTarget(valueTarget)
    {
    }
    // The method of that name in the object's class or its bases, any parameter count.
    ManagedMethodCall(MonoObject* target, const char* methodName);
    // A static method found by names; null when the class or the method is missing.
    ManagedMethodCall(const char* assemblyName, const char* nameSpace, const char* className, const char* methodName);
    ManagedMethodCall(MonoClass* klass, const char* methodName);
    // A method whose signature cannot be read gives a null method and logs the runtime's loader error.
    explicit ManagedMethodCall(MonoMethod* method) : m_Method(MakeManagedMethodRef(method)) {}

    void AddBoolean(uint8_t value) { m_Arguments.AddValue(kManagedArgumentBoolean, value); }
    void AddInt(int32_t value) { m_Arguments.AddValue(kManagedArgumentInt32, value); }
    void AddFloat(float value) { m_Arguments.AddValue(kManagedArgumentSingle, value); }
    void AddDouble(double value) { m_Arguments.AddValue(kManagedArgumentDouble, value); }
    void AddEnum(int32_t value) { m_Arguments.AddValue(kManagedArgumentEnum, value); }
    void AddLong(uint32_t low, uint32_t high) { m_Arguments.AddValue(kManagedArgumentInt64, Halves(low, high)); }
    void AddULong(uint32_t low, uint32_t high) { m_Arguments.AddValue(kManagedArgumentUInt64, Halves(low, high)); }
    void AddIntPtr(void* value) { m_Arguments.AddValue(kManagedArgumentNativePointer, value); }
    // A new managed string of the UTF-8 text.
    void AddString(const char* utf8);
    void AddString(MonoString* string) { m_Arguments.AddPointer(kManagedArgumentString, string); }
    void AddObject(MonoObject* object) { m_Arguments.AddPointer(kManagedArgumentObject, object); }
    void AddNullObject() { m_Arguments.AddPointer(kManagedArgumentObject, nullptr); }
    void AddStruct(void* data) { m_Arguments.AddPointer(kManagedArgumentStruct, data); }
    void AddArray(MonoArray* array) { m_Arguments.AddPointer(kManagedArgumentArray, array); }
    void AddReference(void* variable) { m_Arguments.AddPointer(kManagedArgumentReference, variable); }

    int32_t GetArgumentCount() const { return m_Arguments.count; }
    ManagedArgumentKind GetArgumentKind(int32_t index) const { return m_Arguments.kinds[index]; }
    bool GetArgumentBool(int32_t index) const { return m_Arguments.values[index][0] == 1; }
    int32_t GetArgumentInt(int32_t index) const { return Read<int32_t>(index); }
    int64_t GetArgumentLong(int32_t index) const { return Read<int64_t>(index); }
    float GetArgumentFloat(int32_t index) const { return Read<float>(index); }
    double GetArgumentDouble(int32_t index) const { return Read<double>(index); }
    void* GetArgumentPointer(int32_t index) const { return m_Arguments.arguments[index]; }
    void* const* GetArgumentArray() const { return m_Arguments.arguments; }
    ManagedArgumentList& GetArguments() { return m_Arguments; }

    // A method with fewer parameters than arguments drops the extra ones.
    void TrimArguments();
    // The count equals the parameter count and every non-null Object argument's class is the
    // parameter's class or derives from it (interfaces not considered). Logs nothing.
    bool ValidateArguments(ManagedMethodRef method) const;
    // A null method, invalid arguments, or a target that does not match the signature's instance flag
    // (only m_Target counts) fail; all but the arguments are logged.
    bool CheckCall() const;

    // Each sets *exception to null first and leaves what the method threw there. The byte has no effect.
    MonoObject* Invoke(MonoObject** exception, bool unused = false) const
    {
        *exception = nullptr;
        void* instance = m_Target != nullptr ? static_cast<void*>(m_Target) : m_ValueTarget;
        MonoObject* result = RunRuntimeInvoke(instance, exception);
        if (*exception != nullptr)
        {
            ReportException(*exception);
            return nullptr;
        }
        return result;
    }
    MonoString* InvokeString(MonoObject** exception, bool unused = false) const
    {
        return reinterpret_cast<MonoString*>(Invoke(exception, unused));
    }
    // False, and 0, for a null result as well as after an exception.
    bool InvokeBool(MonoObject** exception, bool unused = false) const;
    int32_t InvokeInt(MonoObject** exception, bool unused = false) const;
    // CheckCall, then Invoke; a null exception address uses a local variable.
    MonoObject* InvokeChecked(MonoObject** exception = nullptr, bool unused = false) const;

    ManagedArgumentList m_Arguments;
    ManagedMethodRef m_Method;
    MonoObject* m_Target = nullptr;
    void* m_ValueTarget = nullptr;
    InstanceID m_LogContext = 0;
    MonoClass* m_ProfilerClass = nullptr;
    ManagedMethodRef m_ProfilerMethod;
    bool m_TargetIsObject = true;
    bool m_LogException = true;

private:
    static uint64_t Halves(uint32_t low, uint32_t high) { return uint64_t(high) << 32 | low; }
    template <typename T>
    T Read(int32_t index) const
    {
        T value;
        std::memcpy(&value, m_Arguments.values[index], sizeof(T));
        return value;
    }
    MonoObject* RunRuntimeInvoke(void* instance, MonoObject** exception) const;
    bool ValidateArgumentsWithSignature(MonoMethodSignature* signature) const;
    void ReportException(MonoObject* exception) const;
};

// The method's signature through a small process-wide cache: the runtime's accessor costs more than
// the rest of a checked call. Cleared before each domain unload, with the cached managed classes.
MonoMethodSignature* GetCachedMethodSignature(MonoMethod* method);
void ClearMethodSignatureCache();

// A native enumeration description as the engine assembly's EnumInfo: names and annotations become
// managed strings (a null annotation stays null), missing values an empty array.
struct NativeEnumDescription
{
    int32_t count;
    const char* const* names;
    const int32_t* values;
    const char* const* annotations;
    bool isFlags;
};
MonoObject* CreateManagedEnumInfo(const NativeEnumDescription& description);
