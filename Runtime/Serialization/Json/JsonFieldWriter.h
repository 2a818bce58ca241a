#pragma once

// The visitor that builds a JSON document from transfer calls and prints it. Each transfer appends its
// value to the current node: a named member when that node is an object, the next element when it is an
// array. The root is an object, so one transferred value becomes one JSON object with its fields as
// members, in transfer order. Values are moved into their parents; only names and strings are copied.
// A writer belongs to one thread and takes no lock.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Serialization/Json/JsonDocument.h"
#include "Runtime/Serialization/Json/JsonMetaFlags.h"
#include "Runtime/Serialization/Transfer/TransferBase.h"

#include <cstdint>

class JsonFieldWriter : public TransferBase
{
public:
    static constexpr bool kIsWriting = true;

    // An empty object root, which is the current node, and one level with no meta flags.
    explicit JsonFieldWriter(uint32_t options);
    JsonFieldWriter(const JsonFieldWriter&) = delete;
    JsonFieldWriter& operator=(const JsonFieldWriter&) = delete;

    JsonDocument& GetDocument() { return m_Document; }
    const JsonDocument& GetDocument() const { return m_Document; }
    JsonAllocator& GetAllocator() { return m_Document.GetAllocator(); }

    JsonValue* GetCurrentNode() const { return m_CurrentNode; }
    void SetCurrentNode(JsonValue* node) { m_CurrentNode = node; }

    // Moves value into parent (value is null afterwards): as a member named by a copy of name into an
    // object (a second member of the same name is added, not merged), as the next element into an array
    // (name ignored). Any other parent logs "Unexpected node type." and the value is dropped.
    void AppendValue(JsonValue* parent, const char* name, JsonValue& value);

    // Pushes a level carrying metaFlags OR the flags of the level below.
    void PushLevel(uint32_t metaFlags) { m_Levels.push_back(metaFlags | m_Levels.back()); }
    void PopLevel() { m_Levels.pop_back(); }
    uint32_t GetMetaFlags() const { return m_Levels.back(); }
    // ORs further bits into the top level.
    void AddMetaFlag(uint32_t metaFlags) { m_Levels.back() |= metaFlags; }
    uint32_t GetLevelCount() const { return m_Levels.size(); }

    // Appends "serializedVersion" holding the version's decimal digits as a JSON string to the current
    // node; composite values call it first, so it is their first member.
    void SetVersion(int32_t version);
    // The current node becomes a string holding a copy of text.
    void SetString(const char* text);

    // Nothing to align in JSON; present so that shared Serialize functions compile.
    void Align() {}

    // The scalar transfers: integers as JSON integers; UInt8 as a boolean under kJsonMetaByteAsBool;
    // bool as a boolean; float widened to double; 64-bit integers as 16 lower-case hexadecimal digits in
    // memory order under kJsonMetaInt64AsHex; strings copied up to their first zero byte.
    void Transfer(const int32_t& value, const char* name, uint32_t metaFlags = 0);
    void Transfer(const int16_t& value, const char* name, uint32_t metaFlags = 0);
    void Transfer(const int8_t& value, const char* name, uint32_t metaFlags = 0);
    void Transfer(const uint32_t& value, const char* name, uint32_t metaFlags = 0);
    void Transfer(const uint16_t& value, const char* name, uint32_t metaFlags = 0);
    void Transfer(const uint8_t& value, const char* name, uint32_t metaFlags = 0);
    void Transfer(const float& value, const char* name, uint32_t metaFlags = 0);
    void Transfer(const double& value, const char* name, uint32_t metaFlags = 0);
    void Transfer(const bool& value, const char* name, uint32_t metaFlags = 0);
    void Transfer(const int64_t& value, const char* name, uint32_t metaFlags = 0);
    void Transfer(const uint64_t& value, const char* name, uint32_t metaFlags = 0);
    void Transfer(const EngineString& value, const char* name, uint32_t metaFlags = 0);

    // Appends "instanceID" holding the id to the current node (an engine object reference in the form
    // {"instanceID": n} once the caller has opened an object for it).
    void TransferInstanceID(int32_t instanceID);

    // Prints the document, compact or pretty, and replaces out's text with exactly the printed bytes
    // (out keeps its label). A document that cannot be printed logs an error and gives an empty text.
    void OutputToString(EngineString& out, bool pretty) const;

private:
    template <typename SetForm>
    void TransferScalar(const char* name, uint32_t metaFlags, SetForm setForm);

    dynamic_array<uint32_t> m_Levels;
    JsonValue* m_CurrentNode;
    JsonDocument m_Document;
};
