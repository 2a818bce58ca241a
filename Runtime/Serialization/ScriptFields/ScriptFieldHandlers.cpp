// The handlers of every row and visitor. Each is one template instantiated per visitor, so the visitor's
// own transfer of the native type gives the same serialized layout an engine field of that type has.

#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Mono/ManagedClassAccess.h"
#include "Runtime/Mono/ManagedMethodCall.h"
#include "Runtime/Mono/ManagedWrappers.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/ScriptLists.h"
#include "Runtime/Serialization/ScriptFields/JsonScriptFields.h"
#include "Runtime/Serialization/ScriptFields/ScriptFieldHandlerSupport.h"
#include "Runtime/Serialization/ScriptFields/ScriptFieldHandlerTable.h"
#include "Runtime/Serialization/ScriptFields/ScriptFieldRun.h"
#include "Runtime/Serialization/ScriptFields/ScriptValueTypes.h"
#include "Runtime/Serialization/Transfer/ConvertingReader.h"
#include "Runtime/Serialization/Transfer/DirectReader.h"
#include "Runtime/Serialization/Transfer/DirectWriter.h"
#include "Runtime/Serialization/Transfer/ReferenceRemapper.h"
#include "Runtime/Serialization/Transfer/TypeTreeBuilder.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <vector>

namespace
{
using namespace scriptfieldhandlers;

// Stands for the referenced class of a script's object references; only its instance id travels.
struct ScriptReferenceTarget
{
};
using ScriptReference = PPtr<ScriptReferenceTarget>;

MonoObject* ResolveScriptReference(InstanceID id, MonoClass* declared, uint32_t flags)
{
    if (id == 0)
        return nullptr;
    MonoObject* object = InstanceIDToManagedObjectForTransfer(id, flags);
    // A typed field or array may only hold objects of its declared class.
    if (object != nullptr && declared != nullptr && !ManagedClassIsSubclassOf(mono_object_get_class(object), declared))
        return nullptr;
    return object;
}

InstanceID ReferenceIDAt(const void* address)
{
    return ManagedObjectToInstanceID(LoadFieldReference(address));
}

// The type-tree node of one object reference: "PPtr<$" + class name + ">".
void DescribeReference(TypeTreeBuilder& builder, const char* name, MonoClass* klass, uint32_t metaFlags,
                       const void* address)
{
    EngineString typeName = FormatString("PPtr<$%s>", klass != nullptr ? mono_class_get_name(klass) : "");
    builder.BeginField(name, typeName.c_str(), address, metaFlags);
    int32_t fileID = 0;
    int64_t pathID = 0;
    builder.Transfer(fileID, "m_FileID", kTypeTreeMetaBasic);
    builder.Transfer(pathID, "m_PathID", kTypeTreeMetaBasic);
    builder.EndField();
}

template <typename T>
void StoreStagedElements(ManagedArrayRef& arrayRef, MonoClass* elementClass, const T* elements, uint32_t count)
{
    if (!EnsureArrayOfCount(arrayRef, elementClass, int32_t(sizeof(T)), count) || count == 0)
        return;
    std::memcpy(ManagedArrayFirstElementAddress(arrayRef.array), elements, size_t(count) * sizeof(T));
}

// ---- Single fields -------------------------------------------------------------------------------

template <class V, typename T>
void ValueField(const ScriptFieldCommand& command, ScriptFieldRunContext& context)
{
    if constexpr (kIsRemapper<V>)
    {
        return; // values hold no references
    }
    else
    {
        V& visitor = context.GetVisitor<V>();
        T* data = ScriptFieldData<T>(command, context);
        T described{};
        if (data == nullptr)
        {
            if constexpr (!kIsTypeTree<V>)
                return;
            data = &described;
        }
        visitor.Transfer(*data, command.name, command.metaFlags);
        if constexpr (kIsShortScalar<T>)
            visitor.Align();
    }
}

template <class V>
void StringField(const ScriptFieldCommand& command, ScriptFieldRunContext& context)
{
    V& visitor = context.GetVisitor<V>();
    void* address = ScriptFieldAddress(context.location, command.fieldOffset);
    if constexpr (kIsTypeTree<V>)
    {
        EngineString text;
        visitor.Transfer(text, command.name, command.metaFlags);
    }
    else if constexpr (kIsWriter<V>)
    {
        EngineString text = ConvertManagedStringToUtf8(reinterpret_cast<MonoString*>(LoadFieldReference(address)));
        visitor.Transfer(text, command.name, command.metaFlags);
    }
    else if constexpr (!kIsRemapper<V>)
    {
        if (address == nullptr)
            return;
        ReadFailureGuard<V> guard(visitor);
        EngineString text(kLabelString);
        visitor.Transfer(text, command.name, command.metaFlags);
        if constexpr (kIsConverter<V>)
        {
            if (!visitor.DidReadLastField())
                return;
        }
        if (guard.FailedHere())
            return;
        // Never null: an empty text gives the runtime's empty string.
        StoreFieldReference(address, CreateManagedString(text.c_str()));
    }
}

template <class V>
void ObjectField(const ScriptFieldCommand& command, ScriptFieldRunContext& context)
{
    V& visitor = context.GetVisitor<V>();
    void* address = ScriptFieldAddress(context.location, command.fieldOffset);
    if constexpr (kIsTypeTree<V>)
    {
        DescribeReference(visitor, command.name, command.valueClass, command.metaFlags, address);
    }
    else if constexpr (kIsWriter<V>)
    {
        ScriptReference reference = ScriptReference::FromInstanceID(ReferenceIDAt(address));
        visitor.Transfer(reference, command.name, command.metaFlags);
    }
    else
    {
        if (address == nullptr)
            return;
        ScriptReference reference;
        if constexpr (kIsRemapper<V>)
            reference.SetInstanceID(ReferenceIDAt(address));
        visitor.Transfer(reference, command.name, command.metaFlags);
        if constexpr (kIsConverter<V>)
        {
            if (!visitor.DidReadLastField())
                return;
        }
        StoreFieldReference(address,
                            ResolveScriptReference(reference.GetInstanceID(), command.valueClass, visitor.GetFlags()));
    }
}

// ---- Arrays and lists ----------------------------------------------------------------------------

template <class V, typename T>
void DescribeArray(TypeTreeBuilder& builder, const ScriptFieldCommand& command)
{
    dynamic_array<T> none(kLabelTempAlloc);
    builder.Transfer(none, command.name, command.metaFlags);
    if constexpr (kIsShortScalar<T>)
        builder.Align();
}

// Reads the stored elements into staging; false when nothing is to be stored (field absent, or its count
// refused).
template <class V, typename T>
bool ReadStagedArray(V& reader, const ScriptFieldCommand& command, dynamic_array<T>& staging)
{
    ReadFailureGuard<V> guard(reader);
    reader.Transfer(staging, command.name, command.metaFlags);
    if constexpr (kIsShortScalar<T>)
        reader.Align();
    if constexpr (kIsConverter<V>)
    {
        if (!reader.DidReadLastField())
            return false;
    }
    return !guard.FailedHere();
}

template <class V, typename T>
void PlainArray(const ScriptFieldCommand& command, ScriptFieldRunContext& context)
{
    V& visitor = context.GetVisitor<V>();
    ManagedArrayRef& arrayRef = *context.arrayRef;
    if constexpr (kIsTypeTree<V>)
    {
        DescribeArray<V, T>(visitor, command);
    }
    else if constexpr (kIsWriter<V>)
    {
        dynamic_array<T> view(kLabelTempAlloc);
        if (uint32_t count = ArrayCount(arrayRef))
            view.assign_external(static_cast<T*>(ManagedArrayFirstElementAddress(arrayRef.array)), count);
        visitor.Transfer(view, command.name, command.metaFlags);
        if constexpr (kIsShortScalar<T>)
            visitor.Align();
    }
    else if constexpr (std::is_same_v<V, DirectReader> && kIsBlockElement<T>)
    {
        // The stream holds the managed array's own bytes: one read straight into the array there (or
        // into a new one of the stored count), without staging.
        const uint32_t count = visitor.ReadArraySize();
        if (!visitor.AcceptCount(count, sizeof(T)))
            return;
        if (!EnsureArrayOfCount(arrayRef, command.valueClass, int32_t(sizeof(T)), count))
            visitor.GetCache().Skip(uint32_t(count * sizeof(T)));
        else if (count != 0)
            visitor.ReadBytes(ManagedArrayFirstElementAddress(arrayRef.array), uint32_t(count * sizeof(T)));
        visitor.Align();
    }
    else if constexpr (!kIsRemapper<V>)
    {
        dynamic_array<T> staging(visitor.GetMemoryLabel());
        if (ReadStagedArray(visitor, command, staging))
            StoreStagedElements(arrayRef, command.valueClass, staging.data(), staging.size());
    }
}

// A fixed-size buffer in place: stored like an array of its element type, never resized.
template <class V, typename T>
void FixedBuffer(const ScriptFieldCommand& command, ScriptFieldRunContext& context)
{
    V& visitor = context.GetVisitor<V>();
    if constexpr (kIsTypeTree<V>)
    {
        DescribeArray<V, T>(visitor, command);
    }
    else if constexpr (!kIsRemapper<V>)
    {
        T* data = ScriptFieldData<T>(command, context);
        if (data == nullptr)
            return;
        const int32_t bytes = mono_class_array_element_size(command.fieldClass);
        const uint32_t capacity = bytes > 0 ? uint32_t(bytes) / uint32_t(sizeof(T)) : 0;
        if constexpr (kIsWriter<V>)
        {
            dynamic_array<T> view(kLabelTempAlloc);
            if (capacity != 0)
                view.assign_external(data, capacity);
            visitor.Transfer(view, command.name, command.metaFlags);
            if constexpr (kIsShortScalar<T>)
                visitor.Align();
        }
        else
        {
            dynamic_array<T> staging(visitor.GetMemoryLabel());
            if (!ReadStagedArray(visitor, command, staging))
                return;
            // Surplus stored elements are dropped; missing ones leave the buffer's old values.
            const uint32_t count = std::min(capacity, staging.size());
            if (count != 0)
                std::memcpy(data, staging.data(), size_t(count) * sizeof(T));
        }
    }
}

// The stored count of a hand-read array: false (reader failed) when the bytes left cannot hold it.
template <class V>
bool ReadDirectCount(V& reader, uint32_t minimumElementSize, uint32_t& count)
{
    count = reader.ReadArraySize();
    return reader.AcceptCount(count, minimumElementSize);
}

// The elements of a hand-read array (strings, references) into out, each with readOne(visitor, element,
// name); false when the field is absent or its read failed the reader (the field then stays as it was).
template <class V, typename Element, class ReadOne>
bool ReadElementVector(V& reader, const ScriptFieldCommand& command, uint32_t minimumElementSize,
                       std::vector<Element>& out, ReadOne readOne)
{
    if constexpr (kIsDirectReader<V>)
    {
        uint32_t count = 0;
        if (!ReadDirectCount(reader, minimumElementSize, count))
            return false;
        ReadFailureGuard<V> guard(reader);
        out.resize(count);
        for (Element& element : out)
            readOne(reader, element, "data");
        reader.Align();
        return !guard.FailedHere();
    }
    else
    {
        if (reader.BeginField(command.name, convertingnames::kVector, nullptr, true) == kFieldNotFound)
            return false;
        ReadFailureGuard<V> guard(reader);
        int32_t count = 0;
        if (reader.BeginArray(convertingnames::kArray, convertingnames::kArray, &count))
        {
            if (reader.AcceptStoredCount(count))
            {
                out.resize(uint32_t(count));
                for (Element& element : out)
                    readOne(reader, element, convertingnames::kData);
            }
            reader.EndArray();
        }
        reader.EndField();
        return !guard.FailedHere();
    }
}

void StoreStrings(ManagedArrayRef& arrayRef, MonoClass* stringClass, const std::vector<EngineString>& texts)
{
    if (!EnsureArrayOfCount(arrayRef, stringClass, 4, uint32_t(texts.size())))
        return;
    for (uint32_t i = 0; i < texts.size(); ++i)
        ManagedArraySetElement(arrayRef.array, int32_t(i),
                               reinterpret_cast<MonoObject*>(CreateManagedString(texts[i].c_str())));
}

template <class V>
void StringArray(const ScriptFieldCommand& command, ScriptFieldRunContext& context)
{
    V& visitor = context.GetVisitor<V>();
    ManagedArrayRef& arrayRef = *context.arrayRef;
    if constexpr (kIsTypeTree<V>)
    {
        visitor.BeginField(command.name, "vector", nullptr, command.metaFlags);
        visitor.BeginArray("Array", "Array", nullptr, kTypeTreeMetaNone);
        EngineString element;
        visitor.Transfer(element, "data");
        visitor.EndArray();
        visitor.Align();
        visitor.EndField();
    }
    else if constexpr (kIsWriter<V>)
    {
        const uint32_t count = ArrayCount(arrayRef);
        visitor.WriteArraySize(count);
        for (uint32_t i = 0; i < count; ++i)
        {
            EngineString text = ConvertManagedStringToUtf8(
                reinterpret_cast<MonoString*>(ManagedArrayGetElement(arrayRef.array, int32_t(i))));
            visitor.Transfer(text, "data");
        }
        visitor.Align();
    }
    else if constexpr (V::kIsReading)
    {
        std::vector<EngineString> texts;
        auto readText = [](V& reader, EngineString& text, const char* name) { reader.Transfer(text, name); };
        if (ReadElementVector(visitor, command, 4, texts, readText))
            StoreStrings(arrayRef, command.valueClass, texts);
    }
}

// Element i of an object-reference array becomes the resolved object of ids[i] (null when it does not
// resolve or is not of the element class).
void StoreReferences(ManagedArrayRef& arrayRef, MonoClass* elementClass, const std::vector<InstanceID>& ids,
                     uint32_t flags)
{
    if (!EnsureArrayOfCount(arrayRef, elementClass, 4, uint32_t(ids.size())))
        return;
    for (uint32_t i = 0; i < ids.size(); ++i)
        ManagedArraySetElement(arrayRef.array, int32_t(i), ResolveScriptReference(ids[i], elementClass, flags));
}

template <class V>
void ObjectArray(const ScriptFieldCommand& command, ScriptFieldRunContext& context)
{
    V& visitor = context.GetVisitor<V>();
    ManagedArrayRef& arrayRef = *context.arrayRef;
    if constexpr (kIsTypeTree<V>)
    {
        visitor.BeginField(command.name, "vector", nullptr, command.metaFlags);
        visitor.BeginArray("Array", "Array", nullptr, kTypeTreeMetaNone);
        DescribeReference(visitor, "data", command.valueClass, kTypeTreeMetaNone, nullptr);
        visitor.EndArray();
        visitor.Align();
        visitor.EndField();
    }
    else if constexpr (kIsWriter<V>)
    {
        const uint32_t count = ArrayCount(arrayRef);
        visitor.WriteArraySize(count);
        for (uint32_t i = 0; i < count; ++i)
        {
            auto reference = ScriptReference::FromInstanceID(ManagedObjectToInstanceID(
                reinterpret_cast<MonoObject*>(ManagedArrayGetElement(arrayRef.array, int32_t(i)))));
            visitor.Transfer(reference, "data");
        }
        visitor.Align();
    }
    else if constexpr (kIsRemapper<V>)
    {
        const uint32_t count = ArrayCount(arrayRef);
        if (command.metaFlags != 0)
            visitor.PushMetaFlags(command.metaFlags);
        std::vector<InstanceID> ids(count);
        for (uint32_t i = 0; i < count; ++i)
        {
            auto reference = ScriptReference::FromInstanceID(ManagedObjectToInstanceID(
                reinterpret_cast<MonoObject*>(ManagedArrayGetElement(arrayRef.array, int32_t(i)))));
            visitor.Transfer(reference, "data");
            ids[i] = reference.GetInstanceID();
        }
        if (command.metaFlags != 0)
            visitor.PopMetaFlags();
        if (count != 0)
            StoreReferences(arrayRef, command.valueClass, ids, visitor.GetFlags());
    }
    else if constexpr (V::kIsReading)
    {
        std::vector<InstanceID> ids;
        auto readID = [](V& reader, InstanceID& id, const char* name)
        {
            ScriptReference reference;
            reader.Transfer(reference, name);
            id = reference.GetInstanceID();
        };
        if (ReadElementVector(visitor, command, 12, ids, readID))
            StoreReferences(arrayRef, command.valueClass, ids, visitor.GetFlags());
    }
}

// ---- Nested objects ------------------------------------------------------------------------------

template <class V>
void NestedObject(const ScriptFieldCommand& command, ScriptFieldRunContext& context)
{
    V& visitor = context.GetVisitor<V>();
    ScriptDataLocation nested = GetNestedObjectLocation(command, context);
    ScriptFieldCursor range = TakeScriptFieldSubRange(*context.cursor, command.nestedCommandCount);
    if constexpr (kIsTypeTree<V>)
    {
        visitor.BeginField(command.name, command.typeName, ScriptFieldAddress(context.location, command.fieldOffset),
                           command.metaFlags);
        RunScriptFieldSubRange(range, nested, context.visitor);
        visitor.EndField();
    }
    else if constexpr (kIsRemapper<V>)
    {
        if (command.metaFlags != 0)
            visitor.PushMetaFlags(command.metaFlags);
        RunScriptFieldSubRange(range, nested, context.visitor);
        if (command.metaFlags != 0)
            visitor.PopMetaFlags();
    }
    else if constexpr (kIsConverter<V>)
    {
        // No converter turns stored data of another type into a script class: such a field reads nothing.
        TypeConverter converter = nullptr;
        const int32_t found = visitor.BeginField(command.name, command.typeName, &converter, false);
        if (found == kFieldNotFound)
            return;
        if (found != kFieldTypeMismatch)
            RunScriptFieldSubRange(range, nested, context.visitor);
        visitor.EndField();
    }
    else
    {
        RunScriptFieldSubRange(range, nested, context.visitor);
    }
}

void RunNestedElements(const ScriptFieldCursor& range, const ManagedArrayRef& arrayRef, MonoClass* elementClass,
                       void* visitor)
{
    const uint32_t count = ArrayCount(arrayRef);
    if (count == 0)
        return;
    const bool valueType = mono_class_is_valuetype(elementClass);
    const int32_t elementSize =
        mono_array_element_size(mono_object_get_class(reinterpret_cast<MonoObject*>(arrayRef.array)));
    for (uint32_t i = 0; i < count; ++i)
        RunScriptFieldSubRange(range, NestedElementLocation(arrayRef.array, i, elementClass, valueType, elementSize),
                               visitor);
}

template <class V>
void NestedArray(const ScriptFieldCommand& command, ScriptFieldRunContext& context)
{
    V& visitor = context.GetVisitor<V>();
    ManagedArrayRef& arrayRef = *context.arrayRef;
    ScriptFieldCursor range = TakeScriptFieldSubRange(*context.cursor, command.nestedCommandCount);
    MonoClass* elementClass = command.valueClass;
    if constexpr (kIsTypeTree<V>)
    {
        const char* elementName = elementClass != nullptr ? mono_class_get_name(elementClass) : "Generic Mono";
        visitor.BeginField(command.name, command.valueTypeName, nullptr, command.metaFlags);
        visitor.BeginArray("Array", "Array", nullptr, kTypeTreeMetaNone);
        visitor.BeginField("data", elementName, nullptr, kTypeTreeMetaNone);
        // One element describes them all, through a temporary box for a structure.
        ScriptDataLocation element{1, nullptr, elementClass, -1};
        if (elementClass != nullptr && mono_class_is_valuetype(elementClass))
            element.base = CreateManagedObject(elementClass);
        RunScriptFieldSubRange(range, element, context.visitor);
        visitor.EndField();
        visitor.EndArray();
        visitor.EndField();
    }
    else if constexpr (kIsWriter<V>)
    {
        visitor.WriteArraySize(ArrayCount(arrayRef));
        RunNestedElements(range, arrayRef, elementClass, context.visitor);
    }
    else if constexpr (kIsRemapper<V>)
    {
        if (command.metaFlags != 0)
            visitor.PushMetaFlags(command.metaFlags);
        RunNestedElements(range, arrayRef, elementClass, context.visitor);
        if (command.metaFlags != 0)
            visitor.PopMetaFlags();
    }
    else if constexpr (kIsDirectReader<V>)
    {
        uint32_t count = 0;
        if (!ReadDirectCount(visitor, 1, count))
            return;
        const int32_t elementSize = mono_class_array_element_size(elementClass);
        if (!EnsureArrayOfCount(arrayRef, elementClass, elementSize, count))
            return;
        RunNestedElements(range, arrayRef, elementClass, context.visitor);
    }
    else if constexpr (kIsConverter<V>)
    {
        TypeConverter converter = nullptr;
        const int32_t found = visitor.BeginField(command.name, command.valueTypeName, &converter, false);
        if (found == kFieldNotFound)
            return;
        int32_t count = int32_t(ArrayCount(arrayRef));
        if (found != kFieldTypeMismatch && visitor.BeginArray(convertingnames::kArray, convertingnames::kArray, &count))
        {
            if (visitor.AcceptStoredCount(count) &&
                EnsureArrayOfCount(arrayRef, elementClass, mono_class_array_element_size(elementClass),
                                   uint32_t(count)))
            {
                const char* elementName = mono_class_get_name(elementClass);
                const bool valueType = mono_class_is_valuetype(elementClass);
                const int32_t elementSize =
                    mono_array_element_size(mono_object_get_class(reinterpret_cast<MonoObject*>(arrayRef.array)));
                for (uint32_t i = 0; i < uint32_t(count) && !visitor.HasError(); ++i)
                {
                    // An element whose stored "data" is missing keeps what the new array gave it.
                    if (visitor.BeginField(convertingnames::kData, elementName, nullptr, true) == kFieldNotFound)
                        continue;
                    RunScriptFieldSubRange(
                        range, NestedElementLocation(arrayRef.array, i, elementClass, valueType, elementSize),
                        context.visitor);
                    visitor.EndField();
                }
            }
            visitor.EndArray();
        }
        visitor.EndField();
    }
}

// The command of every array and list field: locate the array, run the element handler, store back.
template <class V>
void ArrayCommand(const ScriptFieldCommand& command, ScriptFieldRunContext& context)
{
    ScriptArrayAccessor accessor;
    accessor.Init(command, context.location);
    ManagedArrayRef arrayRef;
    if (context.location.base != nullptr)
        arrayRef = accessor.GetArray();
    if constexpr (kIsRemapper<V>)
    {
        // Written back, a null array becomes an empty one.
        if (arrayRef.count == -1 && context.location.base != nullptr && context.GetVisitor<V>().GetWriteBack())
        {
            MonoArray* empty =
                CreateManagedArray(command.valueClass, mono_class_array_element_size(command.valueClass), 0);
            if (empty != nullptr)
                arrayRef = {empty, 0};
        }
    }
    ScriptFieldRunContext elementContext = context;
    elementContext.arrayRef = &arrayRef;
    command.elementHandler(command, elementContext);
    if constexpr (kIsRemapper<V>)
    {
        if (context.GetVisitor<V>().GetWriteBack() && arrayRef.count != -1)
            accessor.SetArray(arrayRef);
    }
    else if constexpr (V::kIsReading)
    {
        if (arrayRef.count != -1 && context.location.base != nullptr)
            accessor.SetArray(arrayRef);
    }
}

// ---- Serialization callbacks ---------------------------------------------------------------------

// Which marked commands a visitor performs: writers tell before, readers after, both unless cloning; the
// remapper tells before unless cloning and after exactly when it writes back; a type tree tells nothing.
template <class V>
bool PerformsCallback(const ScriptFieldCommand& command, const V& visitor)
{
    if constexpr (kIsTypeTree<V>)
    {
        return false;
    }
    else
    {
        const bool cloning = (visitor.GetFlags() & kSerializeForInstantiation) != 0;
        if constexpr (kIsRemapper<V>)
            return command.callBeforeSerialize ? !cloning : command.callAfterDeserialize && visitor.GetWriteBack();
        else if constexpr (V::kIsReading)
            return command.callAfterDeserialize && !cloning;
        else
            return command.callBeforeSerialize && !cloning;
    }
}

template <class V>
void CallbackCommand(const ScriptFieldCommand& command, ScriptFieldRunContext& context)
{
    const ScriptDataLocation& location = context.location;
    if (location.base == nullptr || !PerformsCallback(command, context.GetVisitor<V>()))
        return;
    const ManagedMethodRef method{command.method, command.methodIsInstance};
    // A structure is told in place, so what it assigns stays in its container.
    ManagedMethodCall call = location.isObject
                                 ? ManagedMethodCall(static_cast<MonoObject*>(location.base), method)
                                 : ManagedMethodCall(ManagedMethodCall::OnValueData{},
                                                     static_cast<char*>(location.base) + location.offset, method);
    call.m_TargetIsObject = location.isObject != 0;
    MonoObject* exception = nullptr;
    call.Invoke(&exception);
}

// ---- Tables --------------------------------------------------------------------------------------

template <class V, typename T>
constexpr ScriptFieldVisitorHandlers::Row kPrimitiveRow = {&ValueField<V, T>, &PlainArray<V, T>, &FixedBuffer<V, T>};
template <class V, typename T>
constexpr ScriptFieldVisitorHandlers::Row kValueRow = {&ValueField<V, T>, &PlainArray<V, T>, nullptr};
// The curve, gradient and rect-offset rows are the wrapper handlers' (ScriptFieldWrapperHandlers.cpp),
// which the table takes from there.
constexpr ScriptFieldVisitorHandlers::Row kWrapperRow = {nullptr, nullptr, nullptr};

template <class V>
constexpr ScriptFieldVisitorHandlers kHandlers = {
    {
        kPrimitiveRow<V, int32_t>,
        kPrimitiveRow<V, uint8_t>, // Boolean: the same handlers as Byte
        kPrimitiveRow<V, float>,
        {&StringField<V>, &StringArray<V>, nullptr},
        kValueRow<V, Vector3f>,
        kValueRow<V, Vector2f>,
        kValueRow<V, Quaternionf>,
        kValueRow<V, ScriptColor>,
        kValueRow<V, AABB>,
        kPrimitiveRow<V, uint8_t>,
        kPrimitiveRow<V, int16_t>,
        kPrimitiveRow<V, int64_t>,
        kPrimitiveRow<V, uint16_t>, // Char: the same handlers as UInt16
        kValueRow<V, Vector4f>,
        kValueRow<V, Rectf>,
        kValueRow<V, Matrix4x4f>,
        kValueRow<V, ScriptColor32>,
        kValueRow<V, BitField>,
        kValueRow<V, ScriptPropertyName>,
        kWrapperRow,
        kWrapperRow,
        kWrapperRow,
        kPrimitiveRow<V, int8_t>,
        kPrimitiveRow<V, uint16_t>,
        kPrimitiveRow<V, uint32_t>,
        kPrimitiveRow<V, uint64_t>,
        kPrimitiveRow<V, double>,
    },
    &CallbackCommand<V>,
    &ArrayCommand<V>,
    &NestedObject<V>,
    &NestedArray<V>,
    &ObjectField<V>,
    &ObjectArray<V>,
};
} // namespace

const ScriptFieldVisitorHandlers& GetScriptFieldVisitorHandlers(uint8_t kind)
{
    switch (kind)
    {
    case kScriptVisitorSwappingReader:
        return kHandlers<SwappingDirectReader>;
    case kScriptVisitorDirectWriter:
        return kHandlers<DirectWriter>;
    case kScriptVisitorConvertingReader:
        return kHandlers<ConvertingReader>;
    case kScriptVisitorTypeTreeBuilder:
        return kHandlers<TypeTreeBuilder>;
    case kScriptVisitorReferenceRemapper:
        return kHandlers<ReferenceRemapper>;
    case kScriptVisitorJsonWriter:
    case kScriptVisitorJsonReader:
        return GetJsonScriptFieldVisitorHandlers(kind);
    default:
        return kHandlers<DirectReader>;
    }
}
