#pragma once

// The script-field tests' world: the runtime of this program with the engine assembly and the test
// scripts (ScriptFieldCases) loaded, the handler tables built and the transfer installed; and the
// transfers of one managed instance through each visitor over bytes in memory.

#include "Runtime/Mono/ManagedClassAccess.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Serialization/ScriptFields/ScriptFieldCommands.h"
#include "Runtime/Serialization/ScriptFields/Tests/ScriptFieldWorld.h"
#include "Runtime/Serialization/Transfer/ReferenceRemapper.h"
#include "Runtime/Serialization/TypeTrees/TypeTree.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace scriptfieldtest
{
MonoClass* CaseClass(const char* name);
// A new constructed instance of the case class.
MonoObject* NewCase(const char* name);

// The field's data inside an instance (or its class's field offset).
int32_t FieldOffset(MonoClass* klass, const char* name);
template <typename T>
T& FieldOf(MonoObject* object, const char* name)
{
    return *reinterpret_cast<T*>(reinterpret_cast<char*>(object) + FieldOffset(mono_object_get_class(object), name));
}
inline MonoObject*& ReferenceOf(MonoObject* object, const char* name)
{
    return FieldOf<MonoObject*>(object, name);
}

// A script cache of the class, destroyed (with its field lists) at the end of the scope.
class ScopedCache
{
public:
    explicit ScopedCache(MonoClass* klass) : m_Cache(AllocateMonoScriptCache(klass, 0)) {}
    ~ScopedCache() { DestroyMonoScriptCache(m_Cache); }
    ScopedCache(const ScopedCache&) = delete;
    ScopedCache& operator=(const ScopedCache&) = delete;
    MonoScriptCache* get() const { return m_Cache; }

private:
    MonoScriptCache* m_Cache;
};

// The list built for a class and key (through a fresh record) as field names, nested ones included.
std::vector<std::string> CommandNames(const ScriptFieldCommandArray& commands);

using Bytes = std::vector<uint8_t>;

// The instance's script fields through one visitor; cache may be null (a list for the call).
Bytes WriteFields(MonoObject* instance, MonoScriptCache* cache = nullptr, uint32_t flags = 0);
// Returns false when the reader failed.
bool ReadFields(const Bytes& bytes, MonoObject* instance, MonoScriptCache* cache = nullptr, uint32_t flags = 0);
bool ReadFieldsSwapped(const Bytes& bytes, MonoObject* instance, MonoScriptCache* cache = nullptr);
// The type tree of the fields under a root "Base" of type "MonoBehaviour".
void DescribeFields(MonoObject* instance, TypeTree& tree, MonoScriptCache* cache = nullptr);
// The stored tree and bytes, read through the converting reader (stored byte order with flags 0x200).
bool ConvertFields(const TypeTree& stored, const Bytes& bytes, MonoObject* instance, uint32_t flags = 0,
                   MonoScriptCache* cache = nullptr);

// The fields through a remapper (every reference goes through functor, which may be null).
void RemapFields(MonoObject* instance, uint32_t flags, bool writeBack, RemapFunctor* functor,
                 MonoScriptCache* cache = nullptr);

// The test scripts' CallLog: what the told classes logged, comma-separated.
std::string CallLogText();
void ClearCallLog();
void AddToCallLog(const char* entry);

// Bytes as they lie in memory.
template <typename T>
void Put(Bytes& bytes, const T& value)
{
    const auto* raw = reinterpret_cast<const uint8_t*>(&value);
    bytes.insert(bytes.end(), raw, raw + sizeof(T));
}
template <typename T>
T At(const Bytes& bytes, size_t offset)
{
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

class ScriptFieldTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
};
} // namespace scriptfieldtest
