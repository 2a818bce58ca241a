#pragma once

// Messages: engine notifications between components (a component was added, the transform changed,
// a collision began). Each is declared once, statically, by the module that owns it; declaring it
// appends it to the message list. At engine start the ids are assigned: messages that take part in a
// game object's handled-message mask first, then the rest, each group in byte order of the names.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Objects/TypeRecord.h"

#include <cstdint>
#include <cstring>

enum MessageOptions : int32_t
{
    MessageOptionNone = 0,
    // Also delivered to script behaviours, through the script message handler.
    MessageOptionToScripts = 1,
    // The script message handler skips disabled script behaviours.
    MessageOptionEnabledOnly = 4,
    // Part of a game object's 32-bit handled-message mask; such messages get the lowest ids.
    MessageOptionUseMask = 8,
};

// A mask of one 32-bit word holds this many messages.
constexpr int32_t kMaxMaskedMessages = 32;

// Parameter-type tags that are never registered: a script object carried in the third data word,
// and a pointer to a sprite's tiling values.
struct ScriptObjectArgumentTag
{
    static TypeRecord s_Type;
};
struct SpriteTilingArgumentTag
{
    static TypeRecord s_Type;
};

// The argument that travels with every send; all zero for a message without argument.
struct MessageData
{
    // The parameter type, null when nothing is passed.
    const TypeRecord* type = nullptr;
    // An int or bool value, the bits of a float, or a pointer to an object or record.
    uintptr_t data = 0;
    // With ScriptObjectArgumentTag only.
    void* scriptObject = nullptr;

    static MessageData Pointer(const TypeRecord& type, const void* pointer)
    {
        return MessageData{&type, reinterpret_cast<uintptr_t>(pointer), nullptr};
    }
    static MessageData Value(const TypeRecord& type, int32_t value)
    {
        return MessageData{&type, uintptr_t(uint32_t(value)), nullptr};
    }
    static MessageData Value(const TypeRecord& type, float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        return MessageData{&type, bits, nullptr};
    }
};
static_assert(sizeof(MessageData) == 12, "three 32-bit words");

struct MessageDescriptor;
using MessageList = dynamic_array<MessageDescriptor*>;

struct MessageDescriptor
{
    // Declares the message in the process-wide list; for static objects only.
    MessageDescriptor(const char* name, int32_t options, const TypeRecord* parameterType = nullptr,
                      const char* scriptParameterClassName = nullptr);
    // Declares it in a list of the caller's.
    MessageDescriptor(MessageList& list, const char* name, int32_t options, const TypeRecord* parameterType = nullptr,
                      const char* scriptParameterClassName = nullptr);
    MessageDescriptor(const MessageDescriptor&) = delete;
    MessageDescriptor& operator=(const MessageDescriptor&) = delete;

    // Also the name of the script method that receives the message.
    const char* name;
    // A managed class that a script method's single parameter must have; null when the parameter
    // type alone decides.
    const char* scriptParameterClassName;
    // -1 until the ids are assigned, then the position in the sorted list.
    int32_t messageID;
    // Compared by identity only; null for a message without argument.
    const TypeRecord* parameterType;
    int32_t options;
};

// The MessageDescriptor constructor's work: fills the fields (id -1) and appends to the global list.
void RegisterMessageDescriptor(MessageDescriptor* descriptor, const char* name, int32_t options,
                               const TypeRecord* parameterType, const char* scriptParameterClassName);
// The process-wide list, made on first use; in id order once the ids are assigned.
MessageList& GetMessageList();
// At process end.
void ReleaseMessageList();

// Reports conflicting definitions of one name, sorts the list and numbers it. Returns the number of
// masked messages (ids 0 to count - 1). Masked messages beyond the 32 a mask can hold are reported,
// lose the mask option and are numbered with the others.
int32_t AssignMessageIds(MessageList& list);
// The masked-message count of the last assignment.
int32_t GetMaskedMessageCount();
