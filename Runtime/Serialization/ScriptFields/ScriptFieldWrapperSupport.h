#pragma once

// What the handlers of the wrapper classes share across visitors: the temporary record vectors of array
// fields, the record behind a wrapper object, the copies between records and managed arrays, and the
// style notification. Only the handler sources of this library include it.

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Mono/ManagedClassAccess.h"
#include "Runtime/Mono/ManagedMethodCall.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Objects/ModuleInterfaces/IMGUIModuleInterface.h"
#include "Runtime/Serialization/ScriptFields/ScriptFieldHandlerSupport.h"

#include <algorithm>
#include <new>
#include <type_traits>
#include <utility>

class GUIStyle;

namespace scriptfieldhandlers
{

// The records of an array field while it is transferred: exactly the element count, from the temporary
// label, new elements default records.
template <typename T>
class NativeRecordVector
{
public:
    NativeRecordVector() = default;
    NativeRecordVector(const NativeRecordVector&) = delete;
    NativeRecordVector& operator=(const NativeRecordVector&) = delete;
    ~NativeRecordVector() { Release(); }

    uint32_t size() const { return m_Size; }
    T& operator[](uint32_t index) { return m_Data[index]; }

    // Storage of exactly count elements; the first ones keep their values. False when memory ran out
    // (the vector is then unchanged).
    bool resize(uint32_t count)
    {
        if (count == m_Size)
            return true;
        T* data = nullptr;
        if (count != 0)
        {
            data = static_cast<T*>(MallocWithLabel(size_t(count) * sizeof(T), 16, kLabelTempAlloc));
            if (data == nullptr)
                return false;
            const uint32_t kept = std::min(count, m_Size);
            for (uint32_t i = 0; i < kept; ++i)
                new (data + i) T(std::move(m_Data[i]));
            for (uint32_t i = kept; i < count; ++i)
                new (data + i) T();
        }
        Release();
        m_Data = data;
        m_Size = count;
        return true;
    }

private:
    void Release()
    {
        for (uint32_t i = 0; i < m_Size; ++i)
            m_Data[i].~T();
        FreeWithLabel(m_Data, kLabelTempAlloc);
        m_Data = nullptr;
        m_Size = 0;
    }

    T* m_Data = nullptr;
    uint32_t m_Size = 0;
};

// The record behind a wrapper object; an object its constructor left without one is logged and skipped,
// since every copy into or out of it would go through a null pointer.
template <typename Record>
Record* NativeRecordOf(MonoObject* object, MonoClass* klass, const char* fieldName)
{
    if (object == nullptr)
        return nullptr;
    auto* record = static_cast<Record*>(GetManagedObjectNativePointer(object));
    if (record == nullptr)
    {
        const char* className = klass != nullptr ? mono_class_get_name(klass) : "wrapper";
        LogMessage(FormatString("The %s object of the script field '%s' has no native record; the field is left as "
                                "it was",
                                className, fieldName != nullptr ? fieldName : "")
                       .c_str(),
                   0, __FILE__, __LINE__, kLogModeError);
    }
    return record;
}

inline MonoObject* ElementAt(const ManagedArrayRef& arrayRef, uint32_t index)
{
    return reinterpret_cast<MonoObject*>(ManagedArrayGetElement(arrayRef.array, int32_t(index)));
}

// Exactly the array's count of records, each a copy of its element's record (a null element's is a
// default record).
template <typename Record>
bool CollectNativeRecords(NativeRecordVector<Record>& records, const ManagedArrayRef& arrayRef, MonoClass* klass,
                          const char* fieldName)
{
    const uint32_t count = ArrayCount(arrayRef);
    if (!records.resize(count))
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (const Record* native = NativeRecordOf<Record>(ElementAt(arrayRef, i), klass, fieldName))
            records[i] = *native;
    }
    return true;
}

// A new array when the counts differ; null elements get new constructed objects; every element's record
// becomes a copy of its record.
template <typename Record>
void StoreNativeRecords(NativeRecordVector<Record>& records, ManagedArrayRef& arrayRef, MonoClass* klass,
                        const char* fieldName)
{
    if (!EnsureArrayOfCount(arrayRef, klass, 4, records.size()))
        return;
    for (uint32_t i = 0; i < records.size(); ++i)
    {
        MonoObject* element = ElementAt(arrayRef, i);
        if (element == nullptr)
        {
            element = CreateConstructedFieldObject(klass);
            ManagedArraySetElement(arrayRef.array, int32_t(i), element);
        }
        if (Record* native = NativeRecordOf<Record>(element, klass, fieldName))
            *native = records[i];
    }
}

// The style class's "InternalOnAfterDeserialize"; null without the module or the method.
inline ManagedMethodRef FindStyleNotification()
{
    IMGUIModuleInterface* imgui = GetIMGUIModuleInterface();
    MonoClass* styleClass = imgui != nullptr ? imgui->GetGUIStyleClass() : nullptr;
    if (styleClass == nullptr)
        return {};
    return FindManagedMethod(styleClass, "InternalOnAfterDeserialize", -1, kManagedMethodInstanceOnly);
}

inline void CallStyleNotification(ManagedMethodRef method, MonoObject* style)
{
    if (method.IsNull() || style == nullptr)
        return;
    ManagedMethodCall call(style, method);
    MonoObject* exception = nullptr;
    call.Invoke(&exception);
}

// Every element of one array is of the one style class, so the method is looked up once for them all.
template <typename Record>
void NotifyArrayElements(const ManagedArrayRef& arrayRef)
{
    if constexpr (std::is_same_v<Record, GUIStyle>)
    {
        const uint32_t count = ArrayCount(arrayRef);
        if (count == 0)
            return;
        const ManagedMethodRef method = FindStyleNotification();
        for (uint32_t i = 0; i < count; ++i)
            CallStyleNotification(method, ElementAt(arrayRef, i));
    }
}

// A record read for a field goes into the field's wrapper object: the one there, or a new constructed
// one stored into the field. A wrapper without its native record keeps the field as it was (logged); a
// style then hears that it was read.
template <typename Record>
void StoreRecordInWrapperField(void* slot, MonoClass* klass, const char* fieldName, const Record& record)
{
    MonoObject* object = LoadFieldReference(slot);
    if (object == nullptr)
        object = CreateConstructedFieldObject(klass);
    Record* native = NativeRecordOf<Record>(object, klass, fieldName);
    if (native == nullptr)
        return;
    *native = record;
    StoreFieldReference(slot, object);
    if constexpr (std::is_same_v<Record, GUIStyle>)
        CallStyleNotification(FindStyleNotification(), object);
}

} // namespace scriptfieldhandlers
