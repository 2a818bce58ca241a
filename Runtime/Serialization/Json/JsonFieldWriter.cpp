#include "Runtime/Serialization/Json/JsonFieldWriter.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Core/Text/NumberConversion.h"

#include <cstring>

namespace
{
// Room for ordinary nesting without regrowing.
constexpr uint32_t kReservedLevels = 64;

uint32_t TextLength(const char* text, uint32_t limit)
{
    const void* zero = std::memchr(text, '\0', limit);
    return zero != nullptr ? uint32_t(static_cast<const char*>(zero) - text) : limit;
}

template <typename T>
void SetHexForm(JsonValue& json, const T& value, JsonAllocator& allocator)
{
    static_assert(sizeof(T) == 8);
    char digits[16];
    EncodeHex(reinterpret_cast<const uint8_t*>(&value), 8, digits);
    json.SetString(digits, 16, allocator);
}
} // namespace

JsonFieldWriter::JsonFieldWriter(uint32_t options)
    : TransferBase(options, kLabelTempAlloc), m_Levels(kLabelTempAlloc), m_Document(rapidjson::kObjectType)
{
    m_Levels.reserve(kReservedLevels);
    m_Levels.push_back(0);
    m_CurrentNode = &m_Document.Root();
}

void JsonFieldWriter::AppendValue(JsonValue* parent, const char* name, JsonValue& value)
{
    JsonAllocator& allocator = GetAllocator();
    if (parent != nullptr && parent->IsObject())
    {
        const char* key = name != nullptr ? name : "";
        JsonValue keyValue(key, rapidjson::SizeType(std::strlen(key)), allocator);
        parent->AddMember(keyValue, value, allocator);
    }
    else if (parent != nullptr && parent->IsArray())
        parent->PushBack(value, allocator);
    else
    {
        LogMessage("Unexpected node type.", 0, "", 31, kLogModeError);
        value.SetNull();
    }
}

void JsonFieldWriter::SetVersion(int32_t version)
{
    char digits[16];
    int length = FormatBuffer(digits, sizeof(digits), "%d", version);
    JsonValue text(digits, rapidjson::SizeType(length), GetAllocator());
    AppendValue(m_CurrentNode, "serializedVersion", text);
}

void JsonFieldWriter::SetString(const char* text)
{
    if (m_CurrentNode == nullptr)
        return;
    const char* source = text != nullptr ? text : "";
    m_CurrentNode->SetString(source, rapidjson::SizeType(std::strlen(source)), GetAllocator());
}

template <typename SetForm>
void JsonFieldWriter::TransferScalar(const char* name, uint32_t metaFlags, SetForm setForm)
{
    // A scalar's level and node would hold nothing but its own form, so the level's flags are computed
    // in place and the form is built beside the current node.
    JsonValue form;
    setForm(form, metaFlags | m_Levels.back());
    AppendValue(m_CurrentNode, name, form);
}

void JsonFieldWriter::Transfer(const int32_t& value, const char* name, uint32_t metaFlags)
{
    TransferScalar(name, metaFlags, [&](JsonValue& json, uint32_t) { json.SetInt(value); });
}

void JsonFieldWriter::Transfer(const int16_t& value, const char* name, uint32_t metaFlags)
{
    TransferScalar(name, metaFlags, [&](JsonValue& json, uint32_t) { json.SetInt(value); });
}

void JsonFieldWriter::Transfer(const int8_t& value, const char* name, uint32_t metaFlags)
{
    TransferScalar(name, metaFlags, [&](JsonValue& json, uint32_t) { json.SetInt(value); });
}

void JsonFieldWriter::Transfer(const uint32_t& value, const char* name, uint32_t metaFlags)
{
    TransferScalar(name, metaFlags, [&](JsonValue& json, uint32_t) { json.SetUint(value); });
}

void JsonFieldWriter::Transfer(const uint16_t& value, const char* name, uint32_t metaFlags)
{
    TransferScalar(name, metaFlags, [&](JsonValue& json, uint32_t) { json.SetUint(value); });
}

void JsonFieldWriter::Transfer(const uint8_t& value, const char* name, uint32_t metaFlags)
{
    TransferScalar(name, metaFlags,
                   [&](JsonValue& json, uint32_t flags)
                   {
                       if ((flags & kJsonMetaByteAsBool) != 0)
                           json.SetBool(value != 0);
                       else
                           json.SetUint(value);
                   });
}

void JsonFieldWriter::Transfer(const float& value, const char* name, uint32_t metaFlags)
{
    TransferScalar(name, metaFlags, [&](JsonValue& json, uint32_t) { json.SetDouble(double(value)); });
}

void JsonFieldWriter::Transfer(const double& value, const char* name, uint32_t metaFlags)
{
    TransferScalar(name, metaFlags, [&](JsonValue& json, uint32_t) { json.SetDouble(value); });
}

void JsonFieldWriter::Transfer(const bool& value, const char* name, uint32_t metaFlags)
{
    // Managed memory may hold any byte in a boolean: read it as a byte.
    uint8_t byte;
    std::memcpy(&byte, &value, 1);
    TransferScalar(name, metaFlags, [&](JsonValue& json, uint32_t) { json.SetBool(byte != 0); });
}

void JsonFieldWriter::Transfer(const int64_t& value, const char* name, uint32_t metaFlags)
{
    TransferScalar(name, metaFlags,
                   [&](JsonValue& json, uint32_t flags)
                   {
                       if ((flags & kJsonMetaInt64AsHex) != 0)
                           SetHexForm(json, value, GetAllocator());
                       else
                           json.SetInt64(value);
                   });
}

void JsonFieldWriter::Transfer(const uint64_t& value, const char* name, uint32_t metaFlags)
{
    TransferScalar(name, metaFlags,
                   [&](JsonValue& json, uint32_t flags)
                   {
                       if ((flags & kJsonMetaInt64AsHex) != 0)
                           SetHexForm(json, value, GetAllocator());
                       else
                           json.SetUint64(value);
                   });
}

void JsonFieldWriter::Transfer(const EngineString& value, const char* name, uint32_t metaFlags)
{
    TransferScalar(name, metaFlags,
                   [&](JsonValue& json, uint32_t)
                   { json.SetString(value.data(), TextLength(value.data(), value.size()), GetAllocator()); });
}

void JsonFieldWriter::TransferInstanceID(int32_t instanceID)
{
    Transfer(instanceID, "instanceID");
}

void JsonFieldWriter::OutputToString(EngineString& out, bool pretty) const
{
    JsonStringBuffer buffer;
    if (PrintJsonDocument(m_Document, buffer, pretty) && buffer.GetSize() != 0)
        out.Assign(buffer.GetData(), buffer.GetSize());
    else
        out.clear();
}
