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
#include "Runtime/Serialization/ScriptFields/JsonScriptFields.h"
#include "Runtime/Serialization/ScriptFields/ScriptFieldHandlerSupport.h"
#include "Runtime/Serialization/ScriptFields/ScriptFieldWrapperSupport.h"

#include <algorithm>
#include <new>
#include <type_traits>
#include <utility>

namespace
{
using namespace scriptfieldhandlers;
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
        StoreRecordInWrapperField(slot, command.valueClass, command.name, record);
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
    case kScriptVisitorJsonWriter:
    case kScriptVisitorJsonReader:
        return GetJsonScriptFieldWrapperRows(kind);
    default:
        return kWrapperRows<DirectReader>;
    }
}
