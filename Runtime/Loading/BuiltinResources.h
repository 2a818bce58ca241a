#pragma once

// The engine's own assets (error and clear shaders, the default font with its material and texture,
// the primitive meshes, the default GUI skin's textures, splash images) live in one serialized file.
// This table turns an entry's name and class into that file's object, so engine code asks for
// ("Arial.ttf", Font) and never handles a file identifier. The table is built when the graphics side
// starts; objects load on their first request and stay until DestroyAllResources. Written on the main
// thread only, read without a lock in between.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Objects/InstanceID.h"

#include <cstdint>

class Object;
struct TypeRecord;

struct BuiltinResourceEntry
{
    const char* name;
    const TypeRecord* type;
    int64_t localIdentifierInFile;
    InstanceID instanceID;
};

class BuiltinResources
{
public:
    BuiltinResources();
    ~BuiltinResources();

    // Reserves every row's id in the resource file (nothing loads) and sorts the table.
    void InitializeResources();
    InstanceID RegisterResource(int64_t localIdentifier, const char* name, const TypeRecord& type);
    // The id of the entry with exactly this name and class (no base-class match), or 0; loads nothing.
    InstanceID FindInstanceID(const TypeRecord& type, const char* name) const;
    // The object, loaded on first use, or null with the error logged.
    Object* GetResource(const TypeRecord& type, const EngineString& name);
    void LoadAllResources(dynamic_array<Object*>& objects);
    // Destroys the loaded objects and empties the table; later requests fail with the message.
    void DestroyAllResources();

    const dynamic_array<BuiltinResourceEntry>& GetEntries() const { return m_Resources; }
    const EngineString& GetResourceFile() const { return m_ResourceFile; }
    bool IsTableBuilt() const { return m_TableBuilt; }

private:
    dynamic_array<BuiltinResourceEntry> m_Resources;
    EngineString m_ResourceFile;
    bool m_TableBuilt = false;
};

// The pair of the start-up and shut-down table (order 0); Destroy frees the table's storage.
void CreateBuiltinResources();
void DestroyBuiltinResources();
BuiltinResources* GetBuiltinResources();
// The graphics start-up's call, once, before the first built-in shader is asked for.
void InitializeBuiltinResources();

// The rows of the table: (local identifier, name, class name). Classes not registered in this build
// are left out when the table is built.
struct BuiltinResourceRow
{
    int64_t localIdentifier;
    const char* name;
    const char* className;
};
const BuiltinResourceRow* GetBuiltinResourceRows(uint32_t& count);
