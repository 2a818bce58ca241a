#pragma once

// The visitor that reads fields out of a parsed JSON document: each named transfer reads the member of
// that name in the current JSON object (the element at the array cursor when the current node is an
// array), converting whatever kind of JSON value it finds. A missing member leaves the destination as it
// was; the did-read flag tells whether the last transfer found its value. Every transfer restores the
// current node, the type name and the level stack; only the did-read flag and the array cursor carry
// information out of it. A reader belongs to one thread and takes no lock.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Memory/MemoryLabel.h"
#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Serialization/Json/JsonDocument.h"
#include "Runtime/Serialization/Json/JsonMetaFlags.h"
#include "Runtime/Serialization/Transfer/TransferBase.h"

#include <cstdint>
#include <cstring>

class JsonFieldReader : public TransferBase
{
public:
    static constexpr bool kIsReading = true;

    struct Level
    {
        // -1 until the version is asked for or declared.
        int32_t version;
        uint32_t metaFlags;
    };

    // Parses the text in situ (the buffer is changed and must outlive the reader) or by copying. A text
    // that does not parse leaves a null root in which every lookup finds nothing. label is the label
    // transfers allocate destination storage under.
    JsonFieldReader(char* text, uint32_t options, MemoryLabel label, bool inSitu);
    // Copies what it needs from the text (analytics, cloud services: options 0, "TempAlloc").
    JsonFieldReader(const char* text, uint32_t options, MemoryLabel label);
    JsonFieldReader(const JsonFieldReader&) = delete;
    JsonFieldReader& operator=(const JsonFieldReader&) = delete;

    const JsonDocument& GetDocument() const { return m_Document; }
    int32_t GetParseError() const { return m_Document.GetParseError(); }

    // Member lookup: the first member of an object whose name has exactly these bytes, or the element at
    // the array cursor of an array (which then moves on); failing that, while a type name is set, the
    // same under each former name of (type name, name) in the field rename registry. Null when nothing
    // is found. A member holding null is found.
    const JsonValue* GetMember(const JsonValue* node, const char* name)
    {
        // The common case inline: a member of an object found under its current name.
        if (node != nullptr && name != nullptr && node->IsObject())
        {
            uint32_t length = uint32_t(std::strlen(name));
            // Lengths first; engine field names share their first bytes ("m_"), so the last byte is
            // compared before the call that compares them all.
            char last = length != 0 ? name[length - 1] : '\0';
            for (JsonValue::ConstMemberIterator member = node->MemberBegin(), end = node->MemberEnd(); member != end;
                 ++member)
            {
                if (member->name.GetStringLength() != length)
                    continue;
                const char* text = member->name.GetString();
                if (length == 0 || (text[length - 1] == last && std::memcmp(text, name, length) == 0))
                    return &member->value;
            }
            return m_TypeName != nullptr ? FindUnderFormerNames(node, name) : nullptr;
        }
        return GetMemberSlow(node, name);
    }
    // The same on the current node, without former names.
    const JsonValue* FindChild(const char* name);

    const JsonValue* GetCurrentNode() const { return m_CurrentNode; }
    void SetCurrentNode(const JsonValue* node) { m_CurrentNode = node; }
    // The serialized type name of the value whose members are read; null at the root.
    const char* GetTypeName() const { return m_TypeName; }
    void SetTypeName(const char* typeName) { m_TypeName = typeName; }
    bool GetDidRead() const { return m_DidRead; }
    void SetDidRead(bool didRead) { m_DidRead = didRead; }
    bool DidReadLastField() const { return m_DidRead; }
    // The index of the next element an array lookup hands out; it only moves forward.
    uint32_t GetArrayCursor() const { return m_ArrayCursor; }

    // Pushes a level carrying metaFlags OR the flags of the level below.
    void PushLevel(uint32_t metaFlags);
    void PopLevel() { m_Levels.pop_back(); }
    uint32_t GetMetaFlags() const { return m_Levels.back().metaFlags; }
    uint32_t GetLevelCount() const { return m_Levels.size(); }

    // The version the current type's transfer declares; nothing in the JSON path compares it.
    void SetVersion(int32_t version) { m_DeclaredVersion = version; }
    int32_t GetDeclaredVersion() const { return m_DeclaredVersion; }
    // The stored version of the value being read: its "serializedVersion" member (a number or the
    // decimal text the writer produces), or 1 without one. Remembered on the top level.
    int32_t GetVersion();

    // Nothing to align in JSON; present so that shared Serialize functions compile.
    void Align() {}

    // The scalar transfers (type names "int", "SInt16", "SInt8", "unsigned int", "UInt16", "UInt8",
    // "float", "double", "bool", "SInt64", "UInt64", "string"). A null name reads the next array element.
    void Transfer(int32_t& value, const char* name, uint32_t metaFlags = 0);
    void Transfer(int16_t& value, const char* name, uint32_t metaFlags = 0);
    void Transfer(int8_t& value, const char* name, uint32_t metaFlags = 0);
    void Transfer(uint32_t& value, const char* name, uint32_t metaFlags = 0);
    void Transfer(uint16_t& value, const char* name, uint32_t metaFlags = 0);
    void Transfer(uint8_t& value, const char* name, uint32_t metaFlags = 0);
    void Transfer(float& value, const char* name, uint32_t metaFlags = 0);
    void Transfer(double& value, const char* name, uint32_t metaFlags = 0);
    void Transfer(bool& value, const char* name, uint32_t metaFlags = 0);
    void Transfer(int64_t& value, const char* name, uint32_t metaFlags = 0);
    void Transfer(uint64_t& value, const char* name, uint32_t metaFlags = 0);
    void Transfer(EngineString& value, const char* name, uint32_t metaFlags = 0);

    // One found value converted as the transfer of the same type converts it, under metaFlags OR the top
    // level's flags; every value gives a result (the fallback included). Array elements use these.
    void ConvertValue(int32_t& value, const JsonValue& json, uint32_t metaFlags = 0) const;
    void ConvertValue(int16_t& value, const JsonValue& json, uint32_t metaFlags = 0) const;
    void ConvertValue(int8_t& value, const JsonValue& json, uint32_t metaFlags = 0) const;
    void ConvertValue(uint32_t& value, const JsonValue& json, uint32_t metaFlags = 0) const;
    void ConvertValue(uint16_t& value, const JsonValue& json, uint32_t metaFlags = 0) const;
    void ConvertValue(uint8_t& value, const JsonValue& json, uint32_t metaFlags = 0) const;
    void ConvertValue(float& value, const JsonValue& json, uint32_t metaFlags = 0) const;
    void ConvertValue(double& value, const JsonValue& json, uint32_t metaFlags = 0) const;
    void ConvertValue(bool& value, const JsonValue& json, uint32_t metaFlags = 0) const;
    void ConvertValue(int64_t& value, const JsonValue& json, uint32_t metaFlags = 0) const;
    void ConvertValue(uint64_t& value, const JsonValue& json, uint32_t metaFlags = 0) const;
    void ConvertValue(EngineString& value, const JsonValue& json, uint32_t metaFlags = 0) const;

    // An engine object reference in the form {"instanceID": n} on the current node; 0 (the null
    // reference, did-read false) without the member.
    void TransferInstanceID(int32_t& instanceID);

private:
    template <typename T, typename Convert>
    void TransferScalar(T& value, const char* name, uint32_t metaFlags, Convert convert);
    const JsonValue* FindInNode(const JsonValue* node, const char* name, uint32_t nameLength);
    const JsonValue* FindUnderFormerNames(const JsonValue* node, const char* name);
    const JsonValue* GetMemberSlow(const JsonValue* node, const char* name);
    void Initialize();

    int32_t m_DeclaredVersion = -1;
    const char* m_TypeName = nullptr;
    bool m_DidRead = false;
    const JsonValue* m_CurrentNode = nullptr;
    dynamic_array<Level> m_Levels;
    JsonDocument m_Document;
    uint32_t m_ArrayCursor = 0;
};

// The parse entry of the script interface: a reader over the text parsed in situ (the caller's buffer,
// which must outlive the reader), with options OR kJsonOptionScriptEntry and destination label
// "Default", whose root is an object. Otherwise null, with error set to "JSON parse error: %s" (the
// parse-error text) or "JSON must represent an object type."; error is left alone on success. The
// reader lives under "TempAlloc": release it with DestroyJsonReader.
JsonFieldReader* ParseJsonObject(char* text, EngineString& error, uint32_t options);
void DestroyJsonReader(JsonFieldReader* reader);
