#pragma once

// The converters a converting read uses when a stored primitive's type name differs from the one the
// code expects, keyed by (stored type name, expected type name) compared by text. The process-wide
// registry is filled on the main thread before any file is read and read without locks afterwards.

#include "Runtime/Core/Containers/LabelledStlAllocator.h"

#include <cstdint>
#include <map>
#include <utility>

class ConvertingReader;

// Reads the stored value of the reader's open field and writes it, converted, to destination.
using TypeConverter = bool (*)(void* destination, ConvertingReader& reader);

class TypeConversionRegistry
{
public:
    // A key already registered gets the new converter.
    void Register(const char* storedTypeName, const char* expectedTypeName, TypeConverter converter);
    // Null when the pair has no converter.
    TypeConverter Find(const char* storedTypeName, const char* expectedTypeName) const;
    uint32_t GetCount() const { return uint32_t(m_Converters.size()); }

private:
    using Key = std::pair<const char*, const char*>;
    struct KeyLess
    {
        bool operator()(const Key& a, const Key& b) const;
    };
    std::map<Key, TypeConverter, KeyLess,
             LabelledStlAllocator<std::pair<const Key, TypeConverter>, kLabelSerialization>>
        m_Converters;
};

// Null outside the runtime's initialize and cleanup passes (and before a test creates it).
TypeConversionRegistry* GetTypeConversionRegistry();
// Called by the runtime's start-up and clean-up; the registry starts empty.
void CreateTypeConversionRegistry();
void DestroyTypeConversionRegistry();

// The standard set of 79 converters: the integer and bool family, three floating-point pairs and the
// class references ("Type*"). Into the process-wide registry, which must exist.
void RegisterStandardConverters();
void RegisterStandardConverters(TypeConversionRegistry& registry);
