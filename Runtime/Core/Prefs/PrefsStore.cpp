#include "Runtime/Core/Prefs/PrefsStore.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Text/FormatString.h"

#include <tinyxml.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace
{
constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Index(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

bool EqualsIgnoringAsciiCase(const char* a, const char* b)
{
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
    {
        char x = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a + 32) : *a;
        char y = (*b >= 'A' && *b <= 'Z') ? static_cast<char>(*b + 32) : *b;
        if (x != y)
            return false;
    }
    return *a == *b;
}

const char* TypeName(int32_t type)
{
    switch (type)
    {
    case PrefValue::kInt:
        return "int";
    case PrefValue::kFloat:
        return "float";
    case PrefValue::kString:
        return "string";
    default:
        return "invalid";
    }
}

void LogPrefsWriteError(const EngineString& path, const char* what, int error)
{
    EngineString message =
        FormatString("Unable to write the preferences file %s (%s): %s", path.c_str(), what, std::strerror(error));
    LogMessage(message.c_str(), 0, "", 0, kLogModeError);
}

bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        ssize_t written = ::write(fd, data, size);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}
} // namespace

void PrefsStore::SetInt(const EngineString& key, int32_t value)
{
    PrefValue& entry = m_Entries[key];
    entry.type = PrefValue::kInt;
    if (!entry.stringValue.empty())
        entry.stringValue = EngineString();
    entry.intValue = value;
    m_Dirty = true;
}

void PrefsStore::SetFloat(const EngineString& key, float value)
{
    PrefValue& entry = m_Entries[key];
    entry.type = PrefValue::kFloat;
    if (!entry.stringValue.empty())
        entry.stringValue = EngineString();
    entry.floatValue = value;
    m_Dirty = true;
}

void PrefsStore::SetString(const EngineString& key, const EngineString& value)
{
    PrefValue& entry = m_Entries[key];
    entry.type = PrefValue::kString;
    entry.stringValue = value;
    m_Dirty = true;
}

int32_t PrefsStore::GetInt(const EngineString& key, int32_t defaultValue) const
{
    auto it = m_Entries.find(key);
    return it != m_Entries.end() && it->second.type == PrefValue::kInt ? it->second.intValue : defaultValue;
}

float PrefsStore::GetFloat(const EngineString& key, float defaultValue) const
{
    auto it = m_Entries.find(key);
    return it != m_Entries.end() && it->second.type == PrefValue::kFloat ? it->second.floatValue : defaultValue;
}

EngineString PrefsStore::GetString(const EngineString& key, const EngineString& defaultValue) const
{
    auto it = m_Entries.find(key);
    return it != m_Entries.end() && it->second.type == PrefValue::kString ? it->second.stringValue : defaultValue;
}

bool PrefsStore::HasKey(const EngineString& key) const
{
    return m_Entries.find(key) != m_Entries.end();
}

void PrefsStore::DeleteKey(const EngineString& key)
{
    if (m_Entries.erase(key) != 0)
        m_Dirty = true;
}

void PrefsStore::DeleteAll()
{
    if (m_Entries.empty())
        return;
    m_Entries.clear();
    m_Dirty = true;
}

void AppendXmlEscaped(EngineString& output, const EngineString& text)
{
    // Every "&" is escaped, also one that starts "&#x": copying such a run unchanged would make the key
    // "&#x41;" read back as "A".
    for (char c : text)
    {
        switch (c)
        {
        case '&':
            output.append("&amp;", 5);
            break;
        case '<':
            output.append("&lt;", 4);
            break;
        case '>':
            output.append("&gt;", 4);
            break;
        case '"':
            output.append("&quot;", 6);
            break;
        case '\'':
            output.append("&apos;", 6);
            break;
        default:
            if (static_cast<unsigned char>(c) < 32)
            {
                char reference[8];
                std::snprintf(reference, sizeof(reference), "&#x%02X;", static_cast<unsigned char>(c));
                output.append(reference, 6);
            }
            else
            {
                output.push_back(c);
            }
        }
    }
}

EngineString FormatPrefsFloat(float value)
{
    // %g-like text from the locale-free formatter; the fewest digits from 6 up that give the float back.
    char buffer[48];
    for (int precision = 6; precision <= 9; ++precision)
    {
        auto result = std::to_chars(buffer, buffer + sizeof(buffer), static_cast<double>(value),
                                    std::chars_format::general, precision);
        float back = 0.0f;
        auto parsed = std::from_chars(buffer, result.ptr, back);
        if (precision == 9 || (parsed.ec == std::errc() && back == value))
            return EngineString(buffer, static_cast<uint32_t>(result.ptr - buffer));
    }
    return EngineString("0");
}

float ParsePrefsFloat(const char* text)
{
    const char* p = text;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    // The writer gives infinities and NaN as the C library spells them.
    if (std::strncmp(p, "inf", 3) == 0)
        return negative ? -__builtin_huge_valf() : __builtin_huge_valf();
    if (std::strncmp(p, "nan", 3) == 0)
        return __builtin_nanf("");
    const char* start = p;
    uint32_t digits = 0;
    while (*p >= '0' && *p <= '9')
        ++p, ++digits;
    if (*p == '.')
    {
        ++p;
        while (*p >= '0' && *p <= '9')
            ++p, ++digits;
    }
    if (digits == 0)
        return 0.0f;
    if (*p == 'e' || *p == 'E')
    {
        const char* exponent = p + 1;
        if (*exponent == '+' || *exponent == '-')
            ++exponent;
        if (*exponent >= '0' && *exponent <= '9')
        {
            p = exponent;
            while (*p >= '0' && *p <= '9')
                ++p;
        }
    }
    float value = 0.0f;
    auto result = std::from_chars(start, p, value);
    if (result.ec == std::errc::result_out_of_range)
    {
        // Too large gives the largest magnitude's overflow, too small zero, as the C parser does.
        bool tiny = false;
        for (const char* e = start; e < p; ++e)
            if ((*e == 'e' || *e == 'E') && e[1] == '-')
                tiny = true;
        value = tiny ? 0.0f : __builtin_huge_valf();
    }
    return negative ? -value : value;
}

int32_t ParsePrefsInt(const char* text)
{
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    int64_t value = 0;
    while (*p >= '0' && *p <= '9')
    {
        // Saturates instead of wrapping.
        if (value <= 0x80000000LL)
            value = value * 10 + (*p - '0');
        ++p;
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

EngineString Base64Encode(const EngineString& bytes)
{
    EngineString output;
    output.reserve((bytes.size() + 2) / 3 * 4);
    const unsigned char* data = reinterpret_cast<const unsigned char*>(bytes.data());
    uint32_t count = bytes.size();
    uint32_t i = 0;
    for (; i + 3 <= count; i += 3)
    {
        uint32_t group = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        char chars[4] = {kBase64Alphabet[(group >> 18) & 63], kBase64Alphabet[(group >> 12) & 63],
                         kBase64Alphabet[(group >> 6) & 63], kBase64Alphabet[group & 63]};
        output.append(chars, 4);
    }
    if (i < count)
    {
        uint32_t group = data[i] << 16;
        if (i + 1 < count)
            group |= data[i + 1] << 8;
        char chars[4] = {kBase64Alphabet[(group >> 18) & 63], kBase64Alphabet[(group >> 12) & 63],
                         i + 1 < count ? kBase64Alphabet[(group >> 6) & 63] : '=', '='};
        output.append(chars, 4);
    }
    return output;
}

EngineString Base64Decode(const char* text, uint32_t length)
{
    EngineString output;
    output.reserve(length / 4 * 3 + 2);
    uint32_t group = 0;
    uint32_t held = 0;
    for (uint32_t i = 0; i < length; ++i)
    {
        int index = Base64Index(text[i]);
        if (index < 0)
            break;
        group = (group << 6) | static_cast<uint32_t>(index);
        if (++held == 4)
        {
            char bytes[3] = {static_cast<char>(group >> 16), static_cast<char>(group >> 8), static_cast<char>(group)};
            output.append(bytes, 3);
            group = 0;
            held = 0;
        }
    }
    if (held == 2)
        output.push_back(static_cast<char>(group >> 4));
    else if (held == 3)
    {
        char bytes[2] = {static_cast<char>(group >> 10), static_cast<char>(group >> 2)};
        output.append(bytes, 2);
    }
    return output;
}

EngineString PrefsStore::WritePlayerPrefsXml() const
{
    EngineString text;
    text.reserve(64 + static_cast<uint32_t>(m_Entries.size()) * 48);
    text.append("<velto_prefs version_major=\"1\" version_minor=\"1\">\n");
    for (const auto& [key, value] : m_Entries)
    {
        if (value.type == PrefValue::kInvalid)
            continue;
        text.append("\t<pref name=\"");
        AppendXmlEscaped(text, key);
        text.append("\" type=\"");
        text.append(TypeName(value.type));
        text.append("\">");
        if (value.type == PrefValue::kInt)
        {
            char digits[16];
            auto result = std::to_chars(digits, digits + sizeof(digits), value.intValue);
            text.append(digits, static_cast<uint32_t>(result.ptr - digits));
        }
        else if (value.type == PrefValue::kFloat)
            text.append(FormatPrefsFloat(value.floatValue));
        else
            text.append(Base64Encode(value.stringValue));
        text.append("</pref>\n");
    }
    text.append("</velto_prefs>");
    return text;
}

bool PrefsStore::ReadPlayerPrefsXml(const TiXmlDocument& document)
{
    const TiXmlElement* root = document.FirstChildElement();
    if (root == nullptr)
        return false;
    int major = 0;
    int minor = 0;
    root->QueryIntAttribute("version_major", &major);
    root->QueryIntAttribute("version_minor", &minor);
    const bool base64Strings = major > 0 && minor > 0;

    for (const TiXmlElement* element = root->FirstChildElement("pref"); element != nullptr;
         element = element->NextSiblingElement("pref"))
    {
        const char* name = element->Attribute("name");
        const char* type = element->Attribute("type");
        if (name == nullptr || type == nullptr)
            continue;
        const char* text = element->GetText();
        EngineString key(name, static_cast<uint32_t>(std::strlen(name)), kLabelString);
        if (EqualsIgnoringAsciiCase(type, "int"))
        {
            if (text == nullptr)
                continue;
            PrefValue& entry = m_Entries[key];
            entry = PrefValue();
            entry.type = PrefValue::kInt;
            entry.intValue = ParsePrefsInt(text);
        }
        else if (EqualsIgnoringAsciiCase(type, "float"))
        {
            if (text == nullptr)
                continue;
            PrefValue& entry = m_Entries[key];
            entry = PrefValue();
            entry.type = PrefValue::kFloat;
            entry.floatValue = ParsePrefsFloat(text);
        }
        else if (EqualsIgnoringAsciiCase(type, "string"))
        {
            // An element without text is the empty string the writer produced for one.
            const char* value = text != nullptr ? text : "";
            uint32_t length = static_cast<uint32_t>(std::strlen(value));
            PrefValue& entry = m_Entries[key];
            entry = PrefValue();
            entry.type = PrefValue::kString;
            entry.stringValue = base64Strings ? Base64Decode(value, length) : EngineString(value, length);
        }
    }
    return true;
}

bool PrefsStore::SaveToFile(const EngineString& path) const
{
    EngineString text = WritePlayerPrefsXml();
    EngineString temporary = path;
    temporary.append(".tmp");
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
    {
        LogPrefsWriteError(path, "open", errno);
        return false;
    }
    if (!WriteAll(fd, text.data(), text.size()) || ::fsync(fd) != 0)
    {
        int error = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        LogPrefsWriteError(path, "write", error);
        return false;
    }
    if (::close(fd) != 0)
    {
        int error = errno;
        ::unlink(temporary.c_str());
        LogPrefsWriteError(path, "close", error);
        return false;
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0)
    {
        int error = errno;
        ::unlink(temporary.c_str());
        LogPrefsWriteError(path, "rename", error);
        return false;
    }
    return true;
}

bool PrefsStore::LoadFromFile(const EngineString& path)
{
    TiXmlDocument document;
    if (!document.LoadFile(path.c_str()))
        return false;
    return ReadPlayerPrefsXml(document);
}

void PrefsStore::FillMissingFrom(const PrefsStore& source, const std::function<bool(const EngineString&)>& excluded)
{
    for (const auto& [key, value] : source.m_Entries)
    {
        if (m_Entries.find(key) != m_Entries.end() || (excluded && excluded(key)))
            continue;
        m_Entries.emplace(key, value);
    }
}
