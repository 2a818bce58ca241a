#include "Runtime/Serialization/Json/JsonFieldReader.h"

#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Core/Text/NumberConversion.h"
#include "Runtime/Core/Text/StringUtility.h"
#include "Runtime/Serialization/TypeTrees/FieldRenameRegistry.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// Room for ordinary nesting without regrowing.
constexpr uint32_t kReservedLevels = 64;

// Doubles into 32 bits: truncation toward zero, exact from -2147483648 to 4294967295. Outside that the
// conversion is undefined in C++, so NaN gives 0 and other values saturate to the range's ends; the
// low bits of the result are what narrower destinations keep.
uint32_t DoubleToLow32Bits(double value)
{
    if (std::isnan(value))
        return 0;
    if (value <= -2147483648.0)
        return 0x80000000u;
    if (value >= 4294967295.0)
        return 0xFFFFFFFFu;
    if (value < 0.0)
        return uint32_t(int32_t(value));
    return uint32_t(value);
}

// Nearest float; past the largest float by half a unit or more, the infinity of that sign.
float DoubleToFloat(double value)
{
    constexpr double kRoundsToInfinity = 340282356779733661637539395458142568448.0; // 2^128 - 2^103
    if (value >= kRoundsToInfinity)
        return std::numeric_limits<float>::infinity();
    if (value <= -kRoundsToInfinity)
        return -std::numeric_limits<float>::infinity();
    if (value > double(FLT_MAX))
        return FLT_MAX;
    if (value < -double(FLT_MAX))
        return -FLT_MAX;
    return float(value);
}

int64_t DoubleToInt64(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 9223372036854775808.0)
        return std::numeric_limits<int64_t>::max();
    if (value <= -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return int64_t(value);
}

uint64_t DoubleToUInt64(double value)
{
    if (!(value > 0.0))
        return 0;
    if (value >= 18446744073709551616.0)
        return std::numeric_limits<uint64_t>::max();
    return uint64_t(value);
}

int32_t ToInt32(const JsonValue& value)
{
    if (value.IsInt())
        return value.GetInt();
    if (value.IsNumber())
        return int32_t(DoubleToLow32Bits(value.GetDouble()));
    if (value.IsString())
        return ParseInt(value.GetString());
    return 0;
}

uint32_t ToUInt32(const JsonValue& value)
{
    if (value.IsUint())
        return value.GetUint();
    if (value.IsNumber())
        return DoubleToLow32Bits(value.GetDouble());
    if (value.IsString())
        return ParseUInt(value.GetString());
    return 0;
}

float ToFloat(const JsonValue& value)
{
    if (value.IsNumber())
        return DoubleToFloat(value.GetDouble());
    if (value.IsString())
        return ParseFloat(value.GetString());
    return 0.0f;
}

double ToDouble(const JsonValue& value)
{
    if (value.IsNumber())
        return value.GetDouble();
    // Text is read in single precision, as every float field is.
    if (value.IsString())
        return double(ParseFloat(value.GetString()));
    return 0.0;
}

bool ToBool(const JsonValue& value)
{
    if (value.IsBool())
        return value.GetBool();
    if (value.IsNumber())
        return value.GetDouble() != 0.0;
    if (value.IsString())
        return CompareCaseInsensitive(value.GetString(), "true") == 0;
    return false;
}

uint8_t ToUInt8(const JsonValue& value, uint32_t levelFlags)
{
    if (value.IsBool())
        return (levelFlags & kJsonMetaByteAsBool) != 0 && value.GetBool() ? 1 : 0;
    return uint8_t(ToUInt32(value));
}

// 16 hexadecimal digits, bytes in memory order; anything shorter or holding another character gives 0
// rather than reading past the text.
uint64_t HexTo64Bits(const JsonValue& value)
{
    if (!value.IsString() || value.GetStringLength() < 16)
        return 0;
    const char* text = value.GetString();
    for (int i = 0; i < 16; ++i)
    {
        char c = text[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return 0;
    }
    uint8_t bytes[8];
    DecodeHex(text, 8, bytes);
    uint64_t result;
    std::memcpy(&result, bytes, sizeof(result));
    return result;
}

int64_t ToInt64(const JsonValue& value, uint32_t levelFlags)
{
    if ((levelFlags & kJsonMetaInt64AsHex) != 0)
        return int64_t(HexTo64Bits(value));
    if (value.IsInt64())
        return value.GetInt64();
    if (value.IsUint64())
        return int64_t(value.GetUint64());
    if (value.IsNumber())
        return DoubleToInt64(value.GetDouble());
    return 0;
}

uint64_t ToUInt64(const JsonValue& value, uint32_t levelFlags)
{
    if ((levelFlags & kJsonMetaInt64AsHex) != 0)
        return HexTo64Bits(value);
    if (value.IsUint64())
        return value.GetUint64();
    if (value.IsInt64())
        return uint64_t(value.GetInt64());
    if (value.IsNumber())
        return DoubleToUInt64(value.GetDouble());
    return 0;
}

void AssignString(EngineString& destination, const JsonValue& value)
{
    if (value.IsString())
    {
        const char* text = value.GetString();
        const void* zero = std::memchr(text, '\0', value.GetStringLength());
        uint32_t length =
            zero != nullptr ? uint32_t(static_cast<const char*>(zero) - text) : uint32_t(value.GetStringLength());
        destination.Assign(text, length);
    }
    else if (value.IsInt())
        destination = FormatInt(value.GetInt());
    else if (value.IsUint())
        destination = FormatUInt(value.GetUint());
    else if (value.IsInt64())
        destination = FormatInt64(value.GetInt64());
    else if (value.IsUint64())
        destination = FormatUInt64(value.GetUint64());
    else if (value.IsNumber())
        destination = FormatDouble(value.GetDouble());
    else if (value.IsBool())
        destination.Assign(value.GetBool() ? "true" : "false", value.GetBool() ? 4 : 5);
    else
        destination.clear();
}
} // namespace

JsonFieldReader::JsonFieldReader(char* text, uint32_t options, MemoryLabel label, bool inSitu)
    : TransferBase(options, label), m_Levels(kLabelTempAlloc)
{
    ParseJsonDocument(m_Document, text, inSitu);
    Initialize();
}

JsonFieldReader::JsonFieldReader(const char* text, uint32_t options, MemoryLabel label)
    : TransferBase(options, label), m_Levels(kLabelTempAlloc)
{
    ParseJsonDocument(m_Document, text);
    Initialize();
}

void JsonFieldReader::Initialize()
{
    m_Levels.reserve(kReservedLevels);
    m_Levels.push_back(Level{-1, 0});
    m_CurrentNode = &m_Document.Root();
}

const JsonValue* JsonFieldReader::FindInNode(const JsonValue* node, const char* name, uint32_t nameLength)
{
    if (node == nullptr)
        return nullptr;
    if (node->IsObject())
    {
        if (name == nullptr)
            return nullptr;
        // Lengths first, then bytes; the first match wins.
        for (JsonValue::ConstMemberIterator member = node->MemberBegin(), end = node->MemberEnd(); member != end;
             ++member)
        {
            if (member->name.GetStringLength() == nameLength &&
                std::memcmp(member->name.GetString(), name, nameLength) == 0)
                return &member->value;
        }
        return nullptr;
    }
    if (node->IsArray())
    {
        if (m_ArrayCursor >= node->Size())
            return nullptr;
        return &(*node)[m_ArrayCursor++];
    }
    return nullptr;
}

const JsonValue* JsonFieldReader::GetMemberSlow(const JsonValue* node, const char* name)
{
    uint32_t nameLength = name != nullptr ? uint32_t(std::strlen(name)) : 0;
    if (const JsonValue* found = FindInNode(node, name, nameLength))
        return found;
    return m_TypeName != nullptr && name != nullptr ? FindUnderFormerNames(node, name) : nullptr;
}

const JsonValue* JsonFieldReader::FindUnderFormerNames(const JsonValue* node, const char* name)
{
    const FieldRenameRegistry::OldNameSet* formerNames =
        FieldRenameRegistry::Find(GetFieldRenameRegistry(), m_TypeName, name);
    if (formerNames == nullptr)
        return nullptr;
    for (const char* formerName : *formerNames)
    {
        if (const JsonValue* found = FindInNode(node, formerName, uint32_t(std::strlen(formerName))))
            return found;
    }
    return nullptr;
}

const JsonValue* JsonFieldReader::FindChild(const char* name)
{
    return FindInNode(m_CurrentNode, name, name != nullptr ? uint32_t(std::strlen(name)) : 0);
}

void JsonFieldReader::PushLevel(uint32_t metaFlags)
{
    m_Levels.push_back(Level{-1, metaFlags | m_Levels.back().metaFlags});
}

int32_t JsonFieldReader::GetVersion()
{
    Level& top = m_Levels.back();
    if (top.version != -1)
        return top.version;
    const JsonValue* stored = nullptr;
    if (m_CurrentNode != nullptr && m_CurrentNode->IsObject())
        stored = FindInNode(m_CurrentNode, "serializedVersion", 17);
    else if (m_CurrentNode != nullptr && m_CurrentNode->IsArray())
        stored = FindInNode(m_CurrentNode, nullptr, 0);
    if (stored != nullptr)
        top.version = ToInt32(*stored);
    if (top.version == -1)
        top.version = 1;
    return top.version;
}

template <typename T, typename Convert>
void JsonFieldReader::TransferScalar(T& value, const char* name, uint32_t metaFlags, Convert convert)
{
    // A named field is a member of an object; only array elements are read without a name.
    if (name != nullptr && (m_CurrentNode == nullptr || !m_CurrentNode->IsObject()))
        return;
    const JsonValue* found = GetMember(m_CurrentNode, name);
    if (found == nullptr)
        return;
    // A scalar's conversion looks at nothing but its value and the flags of the level it would push, so
    // the flags are computed in place, and the type name and current node stay as they are.
    convert(value, *found, metaFlags | m_Levels.back().metaFlags);
    m_DidRead = true;
}

void JsonFieldReader::Transfer(int32_t& value, const char* name, uint32_t metaFlags)
{
    TransferScalar(value, name, metaFlags, [](int32_t& out, const JsonValue& json, uint32_t) { out = ToInt32(json); });
}

void JsonFieldReader::Transfer(int16_t& value, const char* name, uint32_t metaFlags)
{
    TransferScalar(value, name, metaFlags,
                   [](int16_t& out, const JsonValue& json, uint32_t) { out = int16_t(ToInt32(json)); });
}

void JsonFieldReader::Transfer(int8_t& value, const char* name, uint32_t metaFlags)
{
    TransferScalar(value, name, metaFlags,
                   [](int8_t& out, const JsonValue& json, uint32_t) { out = int8_t(ToInt32(json)); });
}

void JsonFieldReader::Transfer(uint32_t& value, const char* name, uint32_t metaFlags)
{
    TransferScalar(value, name, metaFlags,
                   [](uint32_t& out, const JsonValue& json, uint32_t) { out = ToUInt32(json); });
}

void JsonFieldReader::Transfer(uint16_t& value, const char* name, uint32_t metaFlags)
{
    TransferScalar(value, name, metaFlags,
                   [](uint16_t& out, const JsonValue& json, uint32_t) { out = uint16_t(ToUInt32(json)); });
}

void JsonFieldReader::Transfer(uint8_t& value, const char* name, uint32_t metaFlags)
{
    TransferScalar(value, name, metaFlags,
                   [](uint8_t& out, const JsonValue& json, uint32_t flags) { out = ToUInt8(json, flags); });
}

void JsonFieldReader::Transfer(float& value, const char* name, uint32_t metaFlags)
{
    TransferScalar(value, name, metaFlags, [](float& out, const JsonValue& json, uint32_t) { out = ToFloat(json); });
}

void JsonFieldReader::Transfer(double& value, const char* name, uint32_t metaFlags)
{
    TransferScalar(value, name, metaFlags, [](double& out, const JsonValue& json, uint32_t) { out = ToDouble(json); });
}

void JsonFieldReader::Transfer(bool& value, const char* name, uint32_t metaFlags)
{
    TransferScalar(value, name, metaFlags, [](bool& out, const JsonValue& json, uint32_t) { out = ToBool(json); });
}

void JsonFieldReader::Transfer(int64_t& value, const char* name, uint32_t metaFlags)
{
    TransferScalar(value, name, metaFlags,
                   [](int64_t& out, const JsonValue& json, uint32_t flags) { out = ToInt64(json, flags); });
}

void JsonFieldReader::Transfer(uint64_t& value, const char* name, uint32_t metaFlags)
{
    TransferScalar(value, name, metaFlags,
                   [](uint64_t& out, const JsonValue& json, uint32_t flags) { out = ToUInt64(json, flags); });
}

void JsonFieldReader::Transfer(EngineString& value, const char* name, uint32_t metaFlags)
{
    TransferScalar(value, name, metaFlags,
                   [](EngineString& out, const JsonValue& json, uint32_t) { AssignString(out, json); });
}

void JsonFieldReader::ConvertValue(int32_t& value, const JsonValue& json, uint32_t) const
{
    value = ToInt32(json);
}

void JsonFieldReader::ConvertValue(int16_t& value, const JsonValue& json, uint32_t) const
{
    value = int16_t(ToInt32(json));
}

void JsonFieldReader::ConvertValue(int8_t& value, const JsonValue& json, uint32_t) const
{
    value = int8_t(ToInt32(json));
}

void JsonFieldReader::ConvertValue(uint32_t& value, const JsonValue& json, uint32_t) const
{
    value = ToUInt32(json);
}

void JsonFieldReader::ConvertValue(uint16_t& value, const JsonValue& json, uint32_t) const
{
    value = uint16_t(ToUInt32(json));
}

void JsonFieldReader::ConvertValue(uint8_t& value, const JsonValue& json, uint32_t metaFlags) const
{
    value = ToUInt8(json, metaFlags | m_Levels.back().metaFlags);
}

void JsonFieldReader::ConvertValue(float& value, const JsonValue& json, uint32_t) const
{
    value = ToFloat(json);
}

void JsonFieldReader::ConvertValue(double& value, const JsonValue& json, uint32_t) const
{
    value = ToDouble(json);
}

void JsonFieldReader::ConvertValue(bool& value, const JsonValue& json, uint32_t) const
{
    value = ToBool(json);
}

void JsonFieldReader::ConvertValue(int64_t& value, const JsonValue& json, uint32_t metaFlags) const
{
    value = ToInt64(json, metaFlags | m_Levels.back().metaFlags);
}

void JsonFieldReader::ConvertValue(uint64_t& value, const JsonValue& json, uint32_t metaFlags) const
{
    value = ToUInt64(json, metaFlags | m_Levels.back().metaFlags);
}

void JsonFieldReader::ConvertValue(EngineString& value, const JsonValue& json, uint32_t) const
{
    AssignString(value, json);
}

void JsonFieldReader::TransferInstanceID(int32_t& instanceID)
{
    m_DidRead = false;
    int32_t stored = 0;
    Transfer(stored, "instanceID");
    instanceID = stored;
}

JsonFieldReader* ParseJsonObject(char* text, EngineString& error, uint32_t options)
{
    JsonFieldReader* reader = VELTO_NEW_ALIGNED(JsonFieldReader, kLabelTempAlloc,
                                                16)(text, options | kJsonOptionScriptEntry, kLabelDefault, true);
    if (reader == nullptr)
        return nullptr;
    if (reader->GetParseError() != kJsonParseErrorNone)
    {
        error = FormatString("JSON parse error: %s", GetJsonParseErrorMessage(reader->GetParseError()));
        DestroyJsonReader(reader);
        return nullptr;
    }
    if (!reader->GetDocument().Root().IsObject())
    {
        error = "JSON must represent an object type.";
        DestroyJsonReader(reader);
        return nullptr;
    }
    return reader;
}

void DestroyJsonReader(JsonFieldReader* reader)
{
    VELTO_DELETE(reader, kLabelTempAlloc);
}
