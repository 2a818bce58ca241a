#include "Runtime/Serialization/Transfer/TypeConversionRegistry.h"

#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Registries/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Text/CommonStringTable.h"
#include "Runtime/Core/Text/StringUtility.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Serialization/Transfer/ConvertingReader.h"

#include <cstring>
#include <type_traits>

namespace
{
TypeConversionRegistry* s_Registry = nullptr;

void InitializeConversionRegistry(void*)
{
    CreateTypeConversionRegistry();
}

void CleanupConversionRegistry(void*)
{
    DestroyTypeConversionRegistry();
}

RegisterRuntimeInitializeAndCleanup s_RegistryRegistration(&InitializeConversionRegistry, &CleanupConversionRegistry);

template <typename T>
struct StorageOf
{
    using Type = T;
};
// A stored bool byte is taken as it is, like a "UInt8".
template <>
struct StorageOf<bool>
{
    using Type = uint8_t;
};

// The stored value widened to 64 bits by the signedness of its stored type.
template <typename Source>
int64_t ReadExtended(ConvertingReader& reader)
{
    typename StorageOf<Source>::Type stored;
    reader.ReadCurrentValue(&stored, sizeof(stored));
    return int64_t(stored);
}

template <typename Target>
void StoreTruncated(void* destination, int64_t value)
{
    if constexpr (std::is_same_v<Target, bool>)
    {
        uint8_t flag = value != 0 ? 1 : 0;
        std::memcpy(destination, &flag, 1);
    }
    else
    {
        // Two's-complement truncation to the target's width: no clamping.
        Target narrowed = Target(value);
        std::memcpy(destination, &narrowed, sizeof(narrowed));
    }
}

template <typename Source, typename Target>
bool ConvertInteger(void* destination, ConvertingReader& reader)
{
    StoreTruncated<Target>(destination, ReadExtended<Source>(reader));
    return true;
}

template <typename Source, typename Target>
bool ConvertFloating(void* destination, ConvertingReader& reader)
{
    Source stored;
    reader.ReadCurrentValue(&stored, sizeof(stored));
    Target converted = Target(stored);
    std::memcpy(destination, &converted, sizeof(converted));
    return true;
}

template <typename Source>
bool ConvertToTypeRecord(void* destination, ConvertingReader& reader)
{
    int64_t id = ReadExtended<Source>(reader);
    const TypeRecord* type = nullptr;
    if (id != -1)
    {
        type = FindTypeByPersistentId(int32_t(id));
        if (type == nullptr)
            type = FindTypeByPersistentIdOrUnregistered(int32_t(id));
    }
    std::memcpy(destination, &type, sizeof(type));
    return true;
}

// The keys are the common table's own copies of the names.
const char* Common(const char* name)
{
    return FindCommonString(name);
}

template <typename Source>
void RegisterIntegerSource(TypeConversionRegistry& registry, const char* storedName)
{
    const char* stored = Common(storedName);
    registry.Register(stored, Common("UInt64"), &ConvertInteger<Source, uint64_t>);
    registry.Register(stored, Common("SInt64"), &ConvertInteger<Source, int64_t>);
    registry.Register(stored, Common("int"), &ConvertInteger<Source, int32_t>);
    registry.Register(stored, Common("unsigned int"), &ConvertInteger<Source, uint32_t>);
    registry.Register(stored, Common("UInt16"), &ConvertInteger<Source, uint16_t>);
    registry.Register(stored, Common("SInt16"), &ConvertInteger<Source, int16_t>);
    registry.Register(stored, Common("UInt8"), &ConvertInteger<Source, uint8_t>);
    registry.Register(stored, Common("SInt8"), &ConvertInteger<Source, int8_t>);
    registry.Register(stored, Common("bool"), &ConvertInteger<Source, bool>);
}
} // namespace

bool TypeConversionRegistry::KeyLess::operator()(const Key& a, const Key& b) const
{
    int byStored = CompareBytes(a.first, b.first);
    if (byStored != 0)
        return byStored < 0;
    return CompareBytes(a.second, b.second) < 0;
}

void TypeConversionRegistry::Register(const char* storedTypeName, const char* expectedTypeName, TypeConverter converter)
{
    m_Converters[Key(storedTypeName, expectedTypeName)] = converter;
}

TypeConverter TypeConversionRegistry::Find(const char* storedTypeName, const char* expectedTypeName) const
{
    if (storedTypeName == nullptr || expectedTypeName == nullptr)
        return nullptr;
    auto found = m_Converters.find(Key(storedTypeName, expectedTypeName));
    return found != m_Converters.end() ? found->second : nullptr;
}

TypeConversionRegistry* GetTypeConversionRegistry()
{
    return s_Registry;
}

void CreateTypeConversionRegistry()
{
    if (s_Registry == nullptr)
        s_Registry = VELTO_NEW(TypeConversionRegistry, kLabelSerialization)();
}

void DestroyTypeConversionRegistry()
{
    VELTO_DELETE(s_Registry, kLabelSerialization);
    s_Registry = nullptr;
}

void RegisterStandardConverters()
{
    if (s_Registry != nullptr)
        RegisterStandardConverters(*s_Registry);
}

void RegisterStandardConverters(TypeConversionRegistry& registry)
{
    registry.Register(Common("float"), Common("double"), &ConvertFloating<float, double>);
    registry.Register(Common("double"), Common("float"), &ConvertFloating<double, float>);
    registry.Register(Common("int"), Common("float"), &ConvertFloating<int32_t, float>);

    RegisterIntegerSource<uint64_t>(registry, "UInt64");
    RegisterIntegerSource<int32_t>(registry, "int");
    RegisterIntegerSource<uint32_t>(registry, "unsigned int");
    RegisterIntegerSource<uint16_t>(registry, "UInt16");
    RegisterIntegerSource<int16_t>(registry, "SInt16");
    RegisterIntegerSource<uint8_t>(registry, "UInt8");
    RegisterIntegerSource<int8_t>(registry, "SInt8");
    RegisterIntegerSource<bool>(registry, "bool");

    registry.Register(Common("SInt16"), Common("Type*"), &ConvertToTypeRecord<int16_t>);
    registry.Register(Common("UInt16"), Common("Type*"), &ConvertToTypeRecord<uint16_t>);
    registry.Register(Common("int"), Common("Type*"), &ConvertToTypeRecord<int32_t>);
    registry.Register(Common("unsigned int"), Common("Type*"), &ConvertToTypeRecord<uint32_t>);
}
