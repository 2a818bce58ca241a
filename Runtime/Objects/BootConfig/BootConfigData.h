#pragma once

// The start-up settings: keys read from "boot.config" as key=value lines, with the command-line
// options merged over them. Keys match without regard to ASCII letter case and hold any number of
// values; a key without values differs from an absent key. Used on the main thread only, and only
// through labelled allocation and stdio, so that main can use it before any other set-up.

#include "Runtime/Core/Memory/MemoryLabel.h"

#include <cstddef>

struct BootConfigKey;

class BootConfigData
{
public:
    explicit BootConfigData(MemoryLabel label);
    ~BootConfigData();
    BootConfigData(const BootConfigData&) = delete;
    BootConfigData& operator=(const BootConfigData&) = delete;

    // Reads the file whole and parses it with the arguments. False when the file cannot be opened (the
    // arguments are merged all the same) or read (nothing changes).
    bool Init(const char* path, const char* const* argv, int argc);
    // Adds the key=value lines of the text, then merges the arguments.
    void ParseText(const char* text, const char* const* argv, int argc);
    // "-name" starts an option that replaces the key's values; other arguments are values of the current
    // option (of the key with the empty name before the first option).
    void ParseArguments(const char* const* argv, int argc);

    bool HasKey(const char* name) const;
    // Null when the key or the position does not exist. Texts stay valid until the key's values change.
    const char* GetValue(const char* name, int index = 0) const;
    int GetValueCount(const char* name) const;
    // Copies at most capacity value texts into out; returns how many it copied.
    int GetValues(const char* name, const char** out, int capacity) const;
    int GetKeyCount() const;
    const char* GetKeyName(int position) const;

    // A null name does nothing; the key is added when absent and a non-null value appended.
    void Append(const char* name, const char* value);
    void Append(const char* name, size_t nameLength, const char* value, size_t valueLength);
    // As Append, but the key's values are removed first; a null value leaves the key without values.
    void Set(const char* name, const char* value);
    void Set(const char* name, size_t nameLength, const char* value, size_t valueLength);

    // One "key=value\n" line per value, "key=\n" for a key without values. False when the file cannot
    // be created or written.
    bool WriteFile(const char* path) const;
    void Clear();

private:
    BootConfigKey* FindKey(const char* name, size_t length) const;
    BootConfigKey* FindOrAddKey(const char* name, size_t length);
    void AppendValue(BootConfigKey* key, const char* value, size_t length);

    BootConfigKey* m_FirstKey = nullptr;
    MemoryLabel m_Label;
};

// The player's one instance (label "Bootstrap"), empty until Init and cleared at process exit.
BootConfigData& GetGlobalBootConfig();

// The operations of the same names on the player's instance.
namespace BootConfig
{
bool Init(const char* path, const char* const* argv, int argc);
bool HasKey(const char* name);
const char* GetValue(const char* name, int index = 0);
void ParseText(const char* text, const char* const* argv, int argc);
void ParseArguments(const char* const* argv, int argc);
} // namespace BootConfig
