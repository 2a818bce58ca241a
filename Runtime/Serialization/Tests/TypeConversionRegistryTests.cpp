#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Serialization/Tests/StoredObjectFixture.h"
#include "Runtime/Serialization/Transfer/TypeConversionRegistry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace convertingtest;

namespace
{
class TypeConversionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        CreateTypeConversionRegistry();
        RegisterStandardConverters();
    }
    void TearDown() override { DestroyTypeConversionRegistry(); }
};

// Opens a stored object holding one field "v" of storedType with the given bytes, asks for it as
// expectedType and runs the converter the reader offers into an 8-byte slot prefilled with 0xCC.
std::vector<uint8_t> Convert(const char* storedType, const std::vector<uint8_t>& storedBytes, const char* expectedType,
                             uint32_t flags = 0)
{
    StoredObject stored;
    stored.Add(0, "v", storedType);
    stored.PutBytes(storedBytes.data(), uint32_t(storedBytes.size()));
    OpenedReader opened(stored, flags);
    ConvertingReader& reader = opened.reader;

    std::vector<uint8_t> slot(8, 0xCC);
    EXPECT_EQ(reader.BeginField("Base", "TestClass", nullptr, true), kFieldFoundVariable);
    TypeConverter converter = nullptr;
    EXPECT_EQ(reader.BeginField("v", expectedType, &converter, false), kFieldTypeMismatch);
    if (converter == nullptr)
    {
        ADD_FAILURE() << "no converter for " << storedType << " -> " << expectedType;
        return slot;
    }
    EXPECT_TRUE(converter(slot.data(), reader));
    reader.EndField();
    reader.EndField();
    return slot;
}

template <typename T>
std::vector<uint8_t> BytesOf(T value)
{
    std::vector<uint8_t> bytes(sizeof(T));
    std::memcpy(bytes.data(), &value, sizeof(T));
    return bytes;
}

// The value's bytes, then the untouched rest of the 8-byte slot: a converter writes exactly its width.
template <typename T>
std::vector<uint8_t> SlotWith(T value)
{
    std::vector<uint8_t> slot = BytesOf(value);
    slot.resize(8, 0xCC);
    return slot;
}
} // namespace

TEST_F(TypeConversionTest, TheStandardSetHoldsExactlyTheSeventyNinePairs)
{
    const char* const kIntegers[] = {"UInt64", "SInt64", "int",   "unsigned int", "UInt16",
                                     "SInt16", "UInt8",  "SInt8", "bool"};
    std::vector<std::pair<std::string, std::string>> pairs = {
        {"float", "double"}, {"double", "float"}, {"int", "float"}};
    for (const char* source : {"UInt64", "int", "unsigned int", "UInt16", "SInt16", "UInt8", "SInt8", "bool"})
    {
        for (const char* target : kIntegers)
            pairs.emplace_back(source, target);
    }
    for (const char* source : {"SInt16", "UInt16", "int", "unsigned int"})
        pairs.emplace_back(source, "Type*");
    ASSERT_EQ(pairs.size(), 79u);

    const TypeConversionRegistry& registry = *GetTypeConversionRegistry();
    EXPECT_EQ(registry.GetCount(), 79u);
    for (const auto& pair : pairs)
    {
        // Copies of the names: keys compare by text, not by pointer.
        std::string stored = pair.first, expected = pair.second;
        EXPECT_NE(registry.Find(stored.c_str(), expected.c_str()), nullptr) << stored << " -> " << expected;
    }

    const char* const kAbsent[][2] = {{"float", "int"},     {"SInt64", "int"},  {"double", "int"},
                                      {"SInt64", "SInt64"}, {"float", "float"}, {"char", "int"},
                                      {"UInt64", "float"},  {"SInt8", "Type*"}, {"int", "double"}};
    for (const auto& pair : kAbsent)
        EXPECT_EQ(registry.Find(pair[0], pair[1]), nullptr) << pair[0] << " -> " << pair[1];
    EXPECT_EQ(registry.Find(nullptr, "int"), nullptr);

    // Registering the set again replaces converters; it adds no pair.
    RegisterStandardConverters();
    EXPECT_EQ(registry.GetCount(), 79u);
}

TEST_F(TypeConversionTest, ConvertersExtendBySourceSignednessAndTruncateToTheTarget)
{
    struct Case
    {
        const char* stored;
        std::vector<uint8_t> bytes;
        const char* expected;
        std::vector<uint8_t> result;
        uint32_t flags;
    };
    const Case kCases[] = {
        {"UInt8", {200}, "SInt8", SlotWith(int8_t(-56)), 0},
        {"UInt8", {200}, "SInt16", SlotWith(int16_t(200)), 0},
        {"SInt16", BytesOf(int16_t(-2)), "unsigned int", SlotWith(uint32_t(0xFFFFFFFEu)), 0},
        {"int", BytesOf(int32_t(16777217)), "float", SlotWith(16777216.0f), 0},
        {"UInt64", BytesOf(uint64_t(0x100000001ull)), "int", SlotWith(int32_t(1)), 0},
        {"UInt16", BytesOf(uint16_t(256)), "UInt8", SlotWith(uint8_t(0)), 0},
        {"UInt16", BytesOf(uint16_t(256)), "bool", SlotWith(uint8_t(1)), 0},
        {"SInt8", {0xFF}, "UInt16", SlotWith(uint16_t(0xFFFF)), 0},
        {"int", BytesOf(int32_t(-1)), "UInt64", SlotWith(uint64_t(~0ull)), 0},
        {"unsigned int", BytesOf(uint32_t(0xFFFFFFFFu)), "SInt64", SlotWith(int64_t(4294967295ll)), 0},
        {"bool", {1}, "int", SlotWith(int32_t(1)), 0},
        // A stored bool byte other than 0 or 1 is taken as it is.
        {"bool", {7}, "SInt16", SlotWith(int16_t(7)), 0},
        {"int", BytesOf(int32_t(0)), "bool", SlotWith(uint8_t(0)), 0},
        {"float", BytesOf(1.5f), "double", SlotWith(1.5), 0},
        {"double", BytesOf(0.1), "float", SlotWith(0.1f), 0},
        // Under the swap flag the stored value is reversed with its stored width.
        {"UInt16", {0x01, 0x00}, "int", SlotWith(int32_t(256)), 0x200},
        {"UInt64", {0, 0, 0, 1, 0, 0, 0, 2}, "unsigned int", SlotWith(uint32_t(2)), 0x200},
        {"SInt16", {0xFF, 0xFE}, "int", SlotWith(int32_t(-2)), 0x200},
        {"UInt8", {0x80}, "int", SlotWith(int32_t(128)), 0x200},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(Convert(c.stored, c.bytes, c.expected, c.flags), c.result) << c.stored << " -> " << c.expected;
}

TEST_F(TypeConversionTest, StoredClassIdsBecomeTypeRecords)
{
    CreateClassRegistry();
    TypeRecord first{};
    ClassRegistry::RegisterType(MakeTypeRegistration(first, nullptr, "ConvertedClass", 1, nullptr, 32));
    ClassRegistry::BuildRuntimeTypeIndices();

    auto record = [](const std::vector<uint8_t>& slot)
    {
        const TypeRecord* type;
        std::memcpy(&type, slot.data(), sizeof(type));
        return type;
    };
    EXPECT_EQ(record(Convert("int", BytesOf(int32_t(-1)), "Type*")), nullptr);
    EXPECT_EQ(record(Convert("SInt16", BytesOf(int16_t(-1)), "Type*")), nullptr);
    EXPECT_EQ(record(Convert("int", BytesOf(int32_t(1)), "Type*")), &first);
    EXPECT_EQ(record(Convert("UInt16", BytesOf(uint16_t(1)), "Type*")), &first);
    // An id no class registered gives the record that stands for it.
    const TypeRecord* unknown = record(Convert("unsigned int", BytesOf(uint32_t(4321)), "Type*"));
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown, FindTypeByPersistentIdOrUnregistered(4321));
    EXPECT_STREQ(unknown->name, "[UNREGISTERED]");

    DestroyClassRegistry();
}
