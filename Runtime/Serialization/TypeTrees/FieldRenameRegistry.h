#pragma once

// The names under which a serialized field may have been stored before it was renamed: for each
// (class type name, current field name), the set of old names. A reader that cannot find a field under
// its current name accepts a stored field of any of the old names. The process-wide registry is filled
// on the main thread at start-up and read without locks afterwards.

#include "Runtime/Core/Containers/LabelledStlAllocator.h"
#include "Runtime/Core/Memory/MemoryLabel.h"

#include <cstdint>
#include <map>
#include <set>
#include <utility>

class TypeTreeIterator;

class FieldRenameRegistry
{
public:
    // Texts compared byte by byte; the pointers themselves are never compared.
    struct TextLess
    {
        bool operator()(const char* a, const char* b) const;
    };
    struct KeyLess
    {
        bool operator()(const std::pair<const char*, const char*>& a,
                        const std::pair<const char*, const char*>& b) const;
    };
    using OldNameSet = std::set<const char*, TextLess, LabelledStlAllocator<const char*, kLabelSerialization>>;

    // copyStrings: keep copies of the old names (freed with the registry) instead of the caller's pointers,
    // which must otherwise outlive the registry.
    explicit FieldRenameRegistry(bool copyStrings = false) : m_CopyStrings(copyStrings) {}
    ~FieldRenameRegistry();
    FieldRenameRegistry(const FieldRenameRegistry&) = delete;
    FieldRenameRegistry& operator=(const FieldRenameRegistry&) = delete;

    // Adding a triple that is already known changes nothing.
    void Add(const char* typeName, const char* oldName, const char* currentName);
    // The old names of (typeName, fieldName); null for a null registry or an unknown pair.
    static const OldNameSet* Find(const FieldRenameRegistry* registry, const char* typeName, const char* fieldName);

    size_t GetEntryCount() const { return m_Entries.size(); }

private:
    using Key = std::pair<const char*, const char*>;
    using EntryMap =
        std::map<Key, OldNameSet, KeyLess, LabelledStlAllocator<std::pair<const Key, OldNameSet>, kLabelSerialization>>;

    EntryMap m_Entries;
    bool m_CopyStrings;
};

// Null outside the runtime's initialize and cleanup passes (and before a test creates it).
FieldRenameRegistry* GetFieldRenameRegistry();
// Creates the process-wide registry and enters the renames of the classes named by text; destroying it
// frees the registry. Called by the runtime's start-up and clean-up.
void CreateFieldRenameRegistry();
void DestroyFieldRenameRegistry();

void RegisterFieldRename(const char* typeName, const char* oldName, const char* currentName);

// Changes whenever a registry gains a rename or the process-wide one is created or destroyed: what was
// decided from the renames holds while it stays the same.
uint32_t GetFieldRenameGeneration();

// Whether stored lays its bytes out exactly as expected does and a reader looking fields up by name
// with registry's renames finds each expected field at its own place: equal trees but for child names,
// where the stored child bears one of the old names of the expected one and no other stored sibling
// bears that field's name or one of its old names.
bool IsSameLayoutUnderRenames(TypeTreeIterator expected, TypeTreeIterator stored, const FieldRenameRegistry* registry);
// The class named typeName and every non-abstract class derived from it; nothing when no class of that
// name is registered. An abstract typeName itself gets no entry.
void RegisterFieldRenameForDerivedTypes(const char* typeName, const char* oldName, const char* currentName);
