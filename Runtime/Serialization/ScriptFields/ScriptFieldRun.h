#pragma once

// Running a command list over one managed object and one visitor: the run records every handler gets,
// the run loop with its sub-ranges, where a field's data lies, and the accessor of the managed array
// behind an array or List<T> field.

#include "Runtime/Mono/MonoTypes.h"
#include "Runtime/Serialization/ScriptFields/ScriptFieldCommands.h"

#include <cstdint>

// Where the fields being transferred live. An object: base is the managed object (or null without an
// instance), offset -1. Otherwise a value embedded in base (an object or an array) at offset, whose
// fields lie at base + offset + fieldOffset - 8 (field offsets count the boxed header).
struct ScriptDataLocation
{
    uint8_t isObject = 1;
    void* base = nullptr;
    MonoClass* managedClass = nullptr;
    int32_t offset = -1;
};

struct ScriptFieldCursor
{
    const ScriptFieldCommand* begin = nullptr;
    const ScriptFieldCommand* next = nullptr;
    const ScriptFieldCommand* end = nullptr;
    uint32_t remaining = 0;
    uint32_t count = 0;
};

// The array a handler works on: for a list its backing array (which may be longer) and its size;
// count -1 when the field holds no array.
struct ManagedArrayRef
{
    MonoArray* array = nullptr;
    int32_t count = -1;
};

struct ScriptFieldRunContext
{
    ScriptDataLocation location;
    ScriptFieldCursor* cursor = nullptr;
    void* visitor = nullptr;
    // Element handlers only.
    ManagedArrayRef* arrayRef = nullptr;

    template <class Visitor>
    Visitor& GetVisitor() const
    {
        return *static_cast<Visitor*>(visitor);
    }
};

// Runs the commands from the cursor's next to its end; handlers may consume commands that follow them.
inline void RunScriptFieldRange(ScriptFieldRunContext& context)
{
    ScriptFieldCursor& cursor = *context.cursor;
    while (cursor.next != cursor.end)
    {
        const ScriptFieldCommand* command = cursor.next++;
        cursor.remaining = uint32_t(cursor.end - cursor.next);
        command->execute(*command, context);
    }
}

// The count commands after the running one, taken from the parent so that it never runs them itself.
inline ScriptFieldCursor TakeScriptFieldSubRange(ScriptFieldCursor& parent, uint32_t count)
{
    ScriptFieldCursor sub{parent.next, parent.next, parent.next + count, count, count};
    parent.next += count;
    parent.remaining = uint32_t(parent.end - parent.next);
    return sub;
}

// Runs a sub-range (restarted from its first command) over location.
inline void RunScriptFieldSubRange(const ScriptFieldCursor& range, const ScriptDataLocation& location, void* visitor)
{
    ScriptFieldCursor cursor{range.begin, range.begin, range.end, range.count, range.count};
    ScriptFieldRunContext context{location, &cursor, visitor, nullptr};
    RunScriptFieldRange(context);
}

// The address of a field's data at a location; null without an instance.
inline void* ScriptFieldAddress(const ScriptDataLocation& location, int32_t fieldOffset)
{
    if (location.base == nullptr)
        return nullptr;
    char* base = static_cast<char*>(location.base);
    if (location.isObject)
        return base + fieldOffset;
    return base + location.offset + fieldOffset - int32_t(kManagedObjectFieldOffset);
}

template <typename T>
inline T* ScriptFieldData(const ScriptFieldCommand& command, const ScriptFieldRunContext& context)
{
    return static_cast<T*>(ScriptFieldAddress(context.location, command.fieldOffset));
}

// Object references stored in fields and arrays: the collector neither moves objects nor needs a barrier.
inline MonoObject* LoadFieldReference(const void* address)
{
    return address != nullptr ? *static_cast<MonoObject* const*>(address) : nullptr;
}
inline void StoreFieldReference(void* address, void* value)
{
    if (address != nullptr)
        *static_cast<void**>(address) = value;
}

// A new object of klass whose parameterless constructor ran (an exception is logged, the object kept).
MonoObject* CreateConstructedFieldObject(MonoClass* klass);

// The object held by a reference-type field: a null one is replaced by a new constructed object, stored
// into the field only with storeNew. Without an instance {object, null, null, -1}.
ScriptDataLocation GetFieldObjectLocation(MonoClassField* field, MonoClass* fieldClass, int32_t fieldOffset,
                                          const ScriptDataLocation& location, bool storeNew);
// Where a nested object's fields lie: value types in place, classes through GetFieldObjectLocation (a
// null one filled and stored by every visitor); without an instance a boxed value or a null object.
ScriptDataLocation GetNestedObjectLocation(const ScriptFieldCommand& command, const ScriptFieldRunContext& context);

// The managed array of an array field, or of a List<T> field (its backing array and size word).
class ScriptArrayAccessor
{
public:
    void Init(const ScriptFieldCommand& command, const ScriptDataLocation& location);
    ManagedArrayRef GetArray() const;
    // Stores the array (for a list also its size, and the list into its field).
    void SetArray(const ManagedArrayRef& arrayRef) const;
    MonoClass* GetElementClass() const { return m_ElementClass; }
    bool HasHolder() const { return m_ArrayHolder.base != nullptr; }

private:
    int32_t m_ArrayOffset = 0;
    ScriptDataLocation m_ArrayHolder;
    MonoClass* m_ElementClass = nullptr;
    bool m_IsList = false;
    int32_t m_ListOffset = 0;
    int32_t m_SizeOffset = 0;
    ScriptDataLocation m_ListHolder;
};
