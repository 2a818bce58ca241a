#include "Runtime/Objects/BootConfig/BootConfigData.h"

#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Text/StringUtility.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

// Each record is one block: the record, then its text and a terminating zero.
struct BootConfigValue
{
    BootConfigValue* next;
    const char* text;
};

struct BootConfigKey
{
    BootConfigKey* next;
    BootConfigValue* firstValue;
    const char* name;
    size_t nameLength;
    // Of the case-folded name, so that a lookup compares texts only on a likely match.
    uint32_t nameHash;
};

namespace
{
constexpr size_t kRecordAlignment = 16;
// Files below this size are read into a buffer on the stack.
constexpr long kStackReadLimit = 1999;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsWhitespace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsLineBreak(char c)
{
    return IsWhitespace(c) && !IsBlank(c);
}

uint32_t FoldedNameHash(const char* name, size_t length)
{
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < length; ++i)
        hash = (hash ^ uint8_t(ToLowerASCII(name[i]))) * 16777619u;
    return hash;
}

bool NameMatches(const BootConfigKey& key, const char* name, size_t length, uint32_t hash)
{
    return key.nameHash == hash && key.nameLength == length &&
           CompareCaseInsensitiveN(key.name, name, uint32_t(length)) == 0;
}

// The end of [begin, end) without its trailing blanks.
const char* TrimTrailingBlanks(const char* begin, const char* end)
{
    while (end > begin && IsBlank(end[-1]))
        --end;
    return end;
}

BootConfigValue* MakeValue(const char* text, size_t length, MemoryLabel label)
{
    void* block = MallocWithLabel(sizeof(BootConfigValue) + length + 1, kRecordAlignment, label);
    if (block == nullptr)
        return nullptr;
    BootConfigValue* value = static_cast<BootConfigValue*>(block);
    char* copy = reinterpret_cast<char*>(value + 1);
    if (length != 0)
        std::memcpy(copy, text, length);
    copy[length] = '\0';
    value->next = nullptr;
    value->text = copy;
    return value;
}

void FreeValues(BootConfigValue* value, MemoryLabel label)
{
    while (value != nullptr)
    {
        BootConfigValue* next = value->next;
        FreeWithLabel(value, label);
        value = next;
    }
}

void LinkAtEnd(BootConfigKey* key, BootConfigValue* value)
{
    BootConfigValue** link = &key->firstValue;
    while (*link != nullptr)
        link = &(*link)->next;
    *link = value;
}

// Reads the whole file into buffer (size bytes plus a zero); false on a read error.
bool ReadInto(FILE* file, char* buffer, size_t size)
{
    if (size != 0 && std::fread(buffer, 1, size, file) != size)
        return false;
    buffer[size] = '\0';
    return true;
}
} // namespace

BootConfigData::BootConfigData(MemoryLabel label) : m_Label(label) {}

BootConfigData::~BootConfigData()
{
    Clear();
}

BootConfigKey* BootConfigData::FindKey(const char* name, size_t length) const
{
    uint32_t hash = FoldedNameHash(name, length);
    for (BootConfigKey* key = m_FirstKey; key != nullptr; key = key->next)
        if (NameMatches(*key, name, length, hash))
            return key;
    return nullptr;
}

BootConfigKey* BootConfigData::FindOrAddKey(const char* name, size_t length)
{
    uint32_t hash = FoldedNameHash(name, length);
    BootConfigKey** link = &m_FirstKey;
    for (; *link != nullptr; link = &(*link)->next)
        if (NameMatches(**link, name, length, hash))
            return *link;
    void* block = MallocWithLabel(sizeof(BootConfigKey) + length + 1, kRecordAlignment, m_Label);
    if (block == nullptr)
        return nullptr;
    BootConfigKey* key = static_cast<BootConfigKey*>(block);
    char* copy = reinterpret_cast<char*>(key + 1);
    if (length != 0)
        std::memcpy(copy, name, length);
    copy[length] = '\0';
    key->next = nullptr;
    key->firstValue = nullptr;
    key->name = copy;
    key->nameLength = length;
    key->nameHash = hash;
    *link = key;
    return key;
}

void BootConfigData::AppendValue(BootConfigKey* key, const char* text, size_t length)
{
    if (BootConfigValue* value = MakeValue(text, length, m_Label))
        LinkAtEnd(key, value);
}

void BootConfigData::Append(const char* name, size_t nameLength, const char* value, size_t valueLength)
{
    if (name == nullptr)
        return;
    BootConfigKey* key = FindOrAddKey(name, nameLength);
    if (key != nullptr && value != nullptr)
        AppendValue(key, value, valueLength);
}

void BootConfigData::Append(const char* name, const char* value)
{
    if (name != nullptr)
        Append(name, std::strlen(name), value, value != nullptr ? std::strlen(value) : 0);
}

void BootConfigData::Set(const char* name, size_t nameLength, const char* value, size_t valueLength)
{
    if (name == nullptr)
        return;
    BootConfigKey* key = FindOrAddKey(name, nameLength);
    if (key == nullptr)
        return;
    // The new value is copied before the old ones go, since it may be one of them.
    BootConfigValue* replacement = value != nullptr ? MakeValue(value, valueLength, m_Label) : nullptr;
    FreeValues(key->firstValue, m_Label);
    key->firstValue = replacement;
}

void BootConfigData::Set(const char* name, const char* value)
{
    if (name != nullptr)
        Set(name, std::strlen(name), value, value != nullptr ? std::strlen(value) : 0);
}

bool BootConfigData::HasKey(const char* name) const
{
    return name != nullptr && FindKey(name, std::strlen(name)) != nullptr;
}

const char* BootConfigData::GetValue(const char* name, int index) const
{
    if (name == nullptr || index < 0)
        return nullptr;
    const BootConfigKey* key = FindKey(name, std::strlen(name));
    if (key == nullptr)
        return nullptr;
    const BootConfigValue* value = key->firstValue;
    for (; value != nullptr && index > 0; --index)
        value = value->next;
    return value != nullptr ? value->text : nullptr;
}

int BootConfigData::GetValueCount(const char* name) const
{
    if (name == nullptr)
        return 0;
    const BootConfigKey* key = FindKey(name, std::strlen(name));
    int count = 0;
    for (const BootConfigValue* value = key != nullptr ? key->firstValue : nullptr; value != nullptr;
         value = value->next)
        ++count;
    return count;
}

int BootConfigData::GetValues(const char* name, const char** out, int capacity) const
{
    if (name == nullptr || out == nullptr || capacity <= 0)
        return 0;
    const BootConfigKey* key = FindKey(name, std::strlen(name));
    int count = 0;
    for (const BootConfigValue* value = key != nullptr ? key->firstValue : nullptr;
         value != nullptr && count < capacity; value = value->next)
        out[count++] = value->text;
    return count;
}

int BootConfigData::GetKeyCount() const
{
    int count = 0;
    for (const BootConfigKey* key = m_FirstKey; key != nullptr; key = key->next)
        ++count;
    return count;
}

const char* BootConfigData::GetKeyName(int position) const
{
    if (position < 0)
        return nullptr;
    const BootConfigKey* key = m_FirstKey;
    for (; key != nullptr && position > 0; --position)
        key = key->next;
    return key != nullptr ? key->name : nullptr;
}

void BootConfigData::Clear()
{
    BootConfigKey* key = m_FirstKey;
    m_FirstKey = nullptr;
    while (key != nullptr)
    {
        BootConfigKey* next = key->next;
        FreeValues(key->firstValue, m_Label);
        FreeWithLabel(key, m_Label);
        key = next;
    }
}

void BootConfigData::ParseText(const char* text, const char* const* argv, int argc)
{
    const char* p = text != nullptr ? text : "";
    for (;;)
    {
        while (IsWhitespace(*p))
            ++p;
        if (*p == '\0')
            break;

        const char* keyBegin = p;
        while (*p != '\0' && *p != '=' && !IsLineBreak(*p))
            ++p;
        const char* keyEnd = TrimTrailingBlanks(keyBegin, p);
        if (*p != '=')
        {
            // A key alone on its line (or at the end of the text) has no value; a following line is a
            // line of its own, so "single-instance" cannot swallow the key after it.
            if (keyEnd != keyBegin)
                Append(keyBegin, size_t(keyEnd - keyBegin), nullptr, 0);
            continue;
        }

        ++p;
        while (IsBlank(*p))
            ++p;
        const char* valueBegin = p;
        while (*p != '\0' && !IsLineBreak(*p))
            ++p;
        const char* valueEnd = TrimTrailingBlanks(valueBegin, p);
        Append(keyBegin, size_t(keyEnd - keyBegin), valueBegin, size_t(valueEnd - valueBegin));
    }
    ParseArguments(argv, argc);
}

void BootConfigData::ParseArguments(const char* const* argv, int argc)
{
    if (argv == nullptr)
        return;
    // Null until an option names one, or a word before the first option adds the key with the empty name.
    BootConfigKey* current = nullptr;
    for (int i = 0; i < argc; ++i)
    {
        const char* argument = argv[i];
        bool isOption = argument != nullptr && argument[0] == '-' && argument[1] != '\0' &&
                        !(argument[1] >= '0' && argument[1] <= '9');
        if (isOption)
        {
            current = FindOrAddKey(argument + 1, std::strlen(argument + 1));
            if (current != nullptr)
            {
                FreeValues(current->firstValue, m_Label);
                current->firstValue = nullptr;
            }
            continue;
        }
        if (current == nullptr)
            current = FindOrAddKey("", 0);
        if (current != nullptr && argument != nullptr)
            AppendValue(current, argument, std::strlen(argument));
    }
}

bool BootConfigData::Init(const char* path, const char* const* argv, int argc)
{
    FILE* file = path != nullptr ? std::fopen(path, "rb") : nullptr;
    if (file == nullptr)
    {
        // A game without the file still honours the options given on its command line.
        ParseArguments(argv, argc);
        return false;
    }

    long size = std::fseek(file, 0, SEEK_END) == 0 ? std::ftell(file) : -1;
    if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0)
    {
        std::fclose(file);
        std::fprintf(stderr, "Could not determine the size of boot config file '%s'\n", path);
        return false;
    }

    bool read;
    if (size < kStackReadLimit)
    {
        char buffer[kStackReadLimit];
        read = ReadInto(file, buffer, size_t(size));
        std::fclose(file);
        if (read)
            ParseText(buffer, argv, argc);
    }
    else
    {
        char* buffer = static_cast<char*>(
            MallocWithLabel(size_t(size) + 1, kRecordAlignment, kLabelTempAlloc, kAllocateOptionCallerHandlesFailure));
        read = buffer != nullptr && ReadInto(file, buffer, size_t(size));
        std::fclose(file);
        if (read)
            ParseText(buffer, argv, argc);
        FreeWithLabel(buffer, kLabelTempAlloc);
    }
    if (!read)
        std::fprintf(stderr, "Could not read boot config file '%s'\n", path);
    return read;
}

bool BootConfigData::WriteFile(const char* path) const
{
    FILE* file = path != nullptr ? std::fopen(path, "wb") : nullptr;
    if (file == nullptr)
        return false;
    bool written = true;
    auto put = [&](const char* text, size_t length)
    {
        if (written && length != 0 && std::fwrite(text, 1, length, file) != length)
            written = false;
    };
    for (const BootConfigKey* key = m_FirstKey; key != nullptr; key = key->next)
    {
        if (key->firstValue == nullptr)
        {
            put(key->name, key->nameLength);
            put("=\n", 2);
            continue;
        }
        for (const BootConfigValue* value = key->firstValue; value != nullptr; value = value->next)
        {
            put(key->name, key->nameLength);
            put("=", 1);
            put(value->text, std::strlen(value->text));
            put("\n", 1);
        }
    }
    // A full disk shows only at the flush: a file written in part is a failure.
    if (std::fclose(file) != 0)
        written = false;
    return written;
}

BootConfigData& GetGlobalBootConfig()
{
    static BootConfigData s_BootConfig(kLabelBootstrap);
    return s_BootConfig;
}

namespace BootConfig
{
bool Init(const char* path, const char* const* argv, int argc)
{
    return GetGlobalBootConfig().Init(path, argv, argc);
}

bool HasKey(const char* name)
{
    return GetGlobalBootConfig().HasKey(name);
}

const char* GetValue(const char* name, int index)
{
    return GetGlobalBootConfig().GetValue(name, index);
}

void ParseText(const char* text, const char* const* argv, int argc)
{
    GetGlobalBootConfig().ParseText(text, argv, argc);
}

void ParseArguments(const char* const* argv, int argc)
{
    GetGlobalBootConfig().ParseArguments(argv, argc);
}
} // namespace BootConfig
