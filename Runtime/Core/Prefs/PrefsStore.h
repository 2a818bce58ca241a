#pragma once

// A key/value store of 32-bit integers, 32-bit floats and byte strings, kept in memory and written to
// and read from an XML preferences file. Keys are byte strings ordered byte-wise (a prefix first), the
// order the file lists them in. No lock: every use is on the main thread.

#include "Runtime/Core/Containers/LabelledStlAllocator.h"
#include "Runtime/Core/Text/EngineString.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>

class TiXmlDocument;

struct PrefValue
{
    enum Type : int32_t
    {
        kInvalid = 0,
        kInt = 1,
        kFloat = 2,
        kString = 3
    };
    int32_t type = kInvalid;
    EngineString stringValue;
    int32_t intValue = 0;
    float floatValue = 0.0f;
};

// Byte-wise over the common prefix, then by length; inline because every store operation runs it.
struct PrefsKeyLess
{
    bool operator()(const EngineString& a, const EngineString& b) const
    {
        uint32_t common = a.size() < b.size() ? a.size() : b.size();
        int order = std::memcmp(a.data(), b.data(), common);
        return order != 0 ? order < 0 : a.size() < b.size();
    }
};

class PrefsStore
{
public:
    using Entries = std::map<EngineString, PrefValue, PrefsKeyLess,
                             LabelledStlAllocator<std::pair<const EngineString, PrefValue>, kLabelDefault>>;

    void SetInt(const EngineString& key, int32_t value);
    void SetFloat(const EngineString& key, float value);
    void SetString(const EngineString& key, const EngineString& value);

    // The caller's default unless the key holds a value of that very type (no conversions).
    int32_t GetInt(const EngineString& key, int32_t defaultValue) const;
    float GetFloat(const EngineString& key, float defaultValue) const;
    EngineString GetString(const EngineString& key, const EngineString& defaultValue) const;

    bool HasKey(const EngineString& key) const;
    // Dirty only when an entry went.
    void DeleteKey(const EngineString& key);
    // An empty store stays untouched, its dirty flag included.
    void DeleteAll();

    // Set by every change and never cleared, so once anything changed every synchronisation writes.
    bool IsDirty() const { return m_Dirty; }
    const Entries& GetEntries() const { return m_Entries; }

    // The whole file text: header, one line per entry in key order, closing tag without a newline.
    EngineString WritePlayerPrefsXml() const;
    // Merges the document's entries over the store (same keys replaced, others kept; dirty unchanged).
    // False when the document holds no element at all.
    bool ReadPlayerPrefsXml(const TiXmlDocument& document);

    // Writes the text to "<path>.tmp", flushes it to disk and renames it over the path, so a failed write
    // leaves the old file whole. A failure logs an error naming the path and returns false.
    bool SaveToFile(const EngineString& path) const;
    // False, the store unchanged, when the file cannot be opened or parsed.
    bool LoadFromFile(const EngineString& path);

    // Adds the source's entries whose keys this store lacks and the filter does not exclude; dirty
    // unchanged. Used to fold a file under values set before it was first read.
    void FillMissingFrom(const PrefsStore& source, const std::function<bool(const EngineString&)>& excluded);

private:
    Entries m_Entries;
    bool m_Dirty = false;
};

// Standard-alphabet Base64 with "=" padding.
EngineString Base64Encode(const EngineString& bytes);
// Reads up to the end, the first "=" or the first character outside the alphabet; the rest is ignored.
EngineString Base64Decode(const char* text, uint32_t length);

// The preferences file's float text: the shortest of 6 to 9 significant digits that reads back to the
// same float, "%g"-like, independent of the C locale.
EngineString FormatPrefsFloat(float value);
// An optional sign, digits, an optional fraction and an optional exponent (or "inf", "nan"); parsing
// stops at anything else; no digits gives 0. Independent of the C locale.
float ParsePrefsFloat(const char* text);
// Leading white space and a sign allowed; stops at the first non-digit; no digits gives 0.
int32_t ParsePrefsInt(const char* text);
// The key as XML attribute text: & < > " ' as entities, bytes below 32 as "&#x%02X;", others unchanged.
void AppendXmlEscaped(EngineString& output, const EngineString& text);
