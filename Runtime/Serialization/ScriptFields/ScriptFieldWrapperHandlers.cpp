#include "Runtime/Serialization/ScriptFields/ScriptFieldWrapperHandlers.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Math/Color/Gradient.h"
#include "Runtime/Math/Curves/AnimationCurve.h"
#include "Runtime/Mono/ManagedClassAccess.h"
#include "Runtime/Mono/ManagedMethodCall.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Objects/ModuleInterfaces/IMGUIModuleInterface.h"
#include "Runtime/Serialization/ScriptFields/GUIStyleTransfer.h"
#include "Runtime/Serialization/ScriptFields/ScriptFieldHandlerSupport.h"

#include <algorithm>
#include <new>
#include <type_traits>
#include <utility>

namespace
{
using namespace scriptfieldhandlers;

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

// The fewest stored bytes of one record, against which a stored count is checked.
template <typename Record>
constexpr uint32_t kMinimumStoredSize = 0;
// Key count and three modes.
template <>
constexpr uint32_t kMinimumStoredSize<AnimationCurve> = 16;
template <>
constexpr uint32_t kMinimumStoredSize<Gradient> = 168;
template <>
constexpr uint32_t kMinimumStoredSize<RectOffset> = 16;
// Empty name, eight states, four offsets, the font and the rest.
template <>
constexpr uint32_t kMinimumStoredSize<GUIStyle> = 4 + 8 * 28 + 4 * 16 + 12 + 12 + 4 + 24 + 4;

// One record through the visitor under name, with the record's own stored form.
template <class V, typename Record>
void TransferRecord(V& visitor, Record& record, const char* name, uint32_t metaFlags)
{
    if constexpr (std::is_same_v<Record, GUIStyle>)
    {
        guistyletransfer::StyleBody body{&record};
        visitor.Transfer(body, name, metaFlags);
    }
    else if constexpr (std::is_same_v<Record, RectOffset>)
    {
        guistyletransfer::RectOffsetBody body{&record};
        visitor.Transfer(body, name, metaFlags);
    }
    else
    {
        visitor.Transfer(record, name, metaFlags);
    }
}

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

MonoObject* ElementAt(const ManagedArrayRef& arrayRef, uint32_t index)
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
ManagedMethodRef FindStyleNotification()
{
    IMGUIModuleInterface* imgui = GetIMGUIModuleInterface();
    MonoClass* styleClass = imgui != nullptr ? imgui->GetGUIStyleClass() : nullptr;
    if (styleClass == nullptr)
        return {};
    return FindManagedMethod(styleClass, "InternalOnAfterDeserialize", -1, kManagedMethodInstanceOnly);
}

void CallStyleNotification(ManagedMethodRef method, MonoObject* style)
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

template <class V, typename Record>
void WrapperField(const ScriptFieldCommand& command, ScriptFieldRunContext& context)
{
    V& visitor = context.GetVisitor<V>();
    if constexpr (kIsTypeTree<V>)
    {
        // The field's value is not consulted.
        Record record;
        TransferRecord(visitor, record, command.name, command.metaFlags);
    }
    else if constexpr (kIsWriter<V>)
    {
        // A null field is written as a new object's values and stays null. The writer only reads the
        // record, so the object's own is written without a copy.
        auto* object = static_cast<MonoObject*>(
            GetFieldObjectLocation(command.field, command.valueClass, command.fieldOffset, context.location, false)
                .base);
        if (Record* native = NativeRecordOf<Record>(object, command.valueClass, command.name))
        {
            TransferRecord(visitor, *native, command.name, command.metaFlags);
            return;
        }
        Record record;
        TransferRecord(visitor, record, command.name, command.metaFlags);
    }
    else if constexpr (kIsRemapper<V>)
    {
        void* slot = ScriptFieldAddress(context.location, command.fieldOffset);
        if (slot == nullptr)
            return;
        MonoObject* object = LoadFieldReference(slot);
        if (object == nullptr)
            object = CreateConstructedFieldObject(command.valueClass);
        Record* native = NativeRecordOf<Record>(object, command.valueClass, command.name);
        if (native == nullptr)
            return;
        Record record = *native;
        TransferRecord(visitor, record, command.name, command.metaFlags);
        *native = record;
        StoreFieldReference(slot, object);
    }
    else
    {
        void* slot = ScriptFieldAddress(context.location, command.fieldOffset);
        if (slot == nullptr)
            return;
        ReadFailureGuard<V> guard(visitor);
        Record record;
        TransferRecord(visitor, record, command.name, command.metaFlags);
        if constexpr (kIsConverter<V>)
        {
            if (!visitor.DidReadLastField())
                return;
        }
        if (guard.FailedHere())
            return;
        MonoObject* object = LoadFieldReference(slot);
        if (object == nullptr)
            object = CreateConstructedFieldObject(command.valueClass);
        Record* native = NativeRecordOf<Record>(object, command.valueClass, command.name);
        if (native == nullptr)
            return;
        *native = record;
        StoreFieldReference(slot, object);
        if constexpr (std::is_same_v<Record, GUIStyle>)
            NotifyGUIStyleDeserialized(object);
    }
}

template <class V, typename Record>
void WrapperArray(const ScriptFieldCommand& command, ScriptFieldRunContext& context)
{
    V& visitor = context.GetVisitor<V>();
    ManagedArrayRef& arrayRef = *context.arrayRef;
    if constexpr (kIsTypeTree<V>)
    {
        visitor.BeginField(command.name, "vector", nullptr, command.metaFlags);
        visitor.BeginArray("Array", "Array", nullptr, kTypeTreeMetaNone);
        Record element;
        TransferRecord(visitor, element, "data", kTypeTreeMetaNone);
        visitor.EndArray();
        visitor.Align();
        visitor.EndField();
    }
    else if constexpr (kIsWriter<V>)
    {
        NativeRecordVector<Record> records;
        CollectNativeRecords(records, arrayRef, command.valueClass, command.name);
        visitor.WriteArraySize(records.size());
        for (uint32_t i = 0; i < records.size(); ++i)
            TransferRecord(visitor, records[i], "data", kTypeTreeMetaNone);
        visitor.Align();
    }
    else if constexpr (kIsRemapper<V>)
    {
        NativeRecordVector<Record> records;
        if (!CollectNativeRecords(records, arrayRef, command.valueClass, command.name))
            return;
        if (command.metaFlags != 0)
            visitor.PushMetaFlags(command.metaFlags);
        for (uint32_t i = 0; i < records.size(); ++i)
            TransferRecord(visitor, records[i], "data", kTypeTreeMetaNone);
        if (command.metaFlags != 0)
            visitor.PopMetaFlags();
        StoreNativeRecords(records, arrayRef, command.valueClass, command.name);
    }
    else if constexpr (kIsDirectReader<V>)
    {
        const uint32_t count = visitor.ReadArraySize();
        if (!visitor.AcceptCount(count, kMinimumStoredSize<Record>))
            return;
        ReadFailureGuard<V> guard(visitor);
        NativeRecordVector<Record> records;
        if (!records.resize(count))
        {
            visitor.GetCache().ReportCorrupted();
            return;
        }
        for (uint32_t i = 0; i < count; ++i)
            TransferRecord(visitor, records[i], "data", kTypeTreeMetaNone);
        visitor.Align();
        if (guard.FailedHere())
            return;
        StoreNativeRecords(records, arrayRef, command.valueClass, command.name);
        NotifyArrayElements<Record>(arrayRef);
    }
    else if constexpr (kIsConverter<V>)
    {
        if (visitor.BeginField(command.name, convertingnames::kVector, nullptr, true) == kFieldNotFound)
            return;
        ReadFailureGuard<V> guard(visitor);
        NativeRecordVector<Record> records;
        int32_t count = 0;
        // A stored node without "Array" (a single value stored before the field became an array) reads as
        // an empty array.
        if (visitor.BeginArray(convertingnames::kArray, convertingnames::kArray, &count))
        {
            if (visitor.AcceptStoredCount(count) && records.resize(uint32_t(count)))
            {
                for (uint32_t i = 0; i < records.size() && !visitor.HasError(); ++i)
                    TransferRecord(visitor, records[i], convertingnames::kData, kTypeTreeMetaNone);
            }
            visitor.EndArray();
        }
        visitor.EndField();
        if (!visitor.DidReadLastField() || guard.FailedHere())
            return;
        StoreNativeRecords(records, arrayRef, command.valueClass, command.name);
        NotifyArrayElements<Record>(arrayRef);
    }
}

template <class V, typename Record>
constexpr ScriptFieldVisitorHandlers::Row kWrapperRow = {&WrapperField<V, Record>, &WrapperArray<V, Record>, nullptr};

template <class V>
constexpr ScriptFieldWrapperRows kWrapperRows = {
    kWrapperRow<V, AnimationCurve>,
    kWrapperRow<V, Gradient>,
    kWrapperRow<V, RectOffset>,
    kWrapperRow<V, GUIStyle>,
};
} // namespace

const ScriptFieldWrapperRows& GetScriptFieldWrapperRows(uint8_t kind)
{
    switch (kind)
    {
    case kScriptVisitorSwappingReader:
        return kWrapperRows<SwappingDirectReader>;
    case kScriptVisitorDirectWriter:
        return kWrapperRows<DirectWriter>;
    case kScriptVisitorConvertingReader:
        return kWrapperRows<ConvertingReader>;
    case kScriptVisitorTypeTreeBuilder:
        return kWrapperRows<TypeTreeBuilder>;
    case kScriptVisitorReferenceRemapper:
        return kWrapperRows<ReferenceRemapper>;
    default:
        return kWrapperRows<DirectReader>;
    }
}

void NotifyGUIStyleDeserialized(MonoObject* style)
{
    if (style != nullptr)
        CallStyleNotification(FindStyleNotification(), style);
}
