#include "Runtime/Core/Text/Hash128.h"
#include "Runtime/Math/Vector/Vector3f.h"
#include "Runtime/Serialization/Tests/StoredObjectFixture.h"
#include "Runtime/Serialization/Transfer/BitField.h"
#include "Runtime/Serialization/Transfer/ConvertingReader.h"
#include "Runtime/Serialization/Transfer/DirectReader.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace convertingtest;

namespace
{
const char kCorrupted[] = "The file 'MemoryStream' is corrupted!";

struct ThreeInts
{
    int32_t a = -1, b = -1, c = -1;
    static const char* GetSerializedTypeName() { return "TestClass"; }
    // Asks c before a and never b.
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(c, "c");
        transfer.Transfer(a, "a");
    }
};

// One field "value", -1 until read.
template <typename T>
struct OneValue
{
    T value = T(-1);
    static const char* GetSerializedTypeName() { return "TestClass"; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(value, "value");
    }
};
using OneInt = OneValue<int32_t>;
using OneFloat = OneValue<float>;

struct WithMask
{
    BitField mask;
    static const char* GetSerializedTypeName() { return "TestClass"; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(mask, "mask");
    }
};

struct Arrays
{
    dynamic_array<Vector3> points{kLabelTempAlloc};
    dynamic_array<float> weights{kLabelTempAlloc};
    dynamic_array<int32_t> counts{kLabelTempAlloc};
    EngineString text;
    int32_t after = -1;
    static const char* GetSerializedTypeName() { return "TestClass"; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(points, "points");
        transfer.Transfer(weights, "weights");
        transfer.Transfer(counts, "counts");
        transfer.Transfer(text, "text");
        transfer.Transfer(after, "after");
    }
};

struct Weights
{
    dynamic_array<float> weights{kLabelTempAlloc};
    int32_t after = -1;
    static const char* GetSerializedTypeName() { return "TestClass"; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(weights, "weights");
        transfer.Transfer(after, "after");
    }
};

template <typename T>
void Read(const StoredObject& stored, T& value, uint32_t flags = 0)
{
    OpenedReader opened(stored, flags);
    opened.reader.Transfer(value, "Base");
    EXPECT_EQ(opened.reader.GetFieldDepth(), 0u);
    EXPECT_EQ(opened.reader.GetArrayDepth(), 0u);
}

template <typename T>
T BigEndian(T value)
{
    return ReverseBytes(value);
}
} // namespace

TEST(ConvertingReaderTest, FieldsAreFoundInAnyOrderForwardFromTheLastMatchThenFromTheFirstChild)
{
    StoredObject stored;
    stored.AddInts({{"a", 1}, {"b", 2}, {"c", 3}});

    OpenedReader opened(stored);
    ConvertingReader& reader = opened.reader;
    ThreeInts value;
    ASSERT_EQ(reader.BeginField("Base", "TestClass", nullptr, true), kFieldFoundVariable);
    reader.Transfer(value.c, "c");
    // c by the forward search: a and b were stepped over.
    EXPECT_EQ(reader.GetWalkedNodeCount(), 2u);
    EXPECT_TRUE(reader.DidReadLastField());
    reader.Transfer(value.a, "a");
    // a by the full search from the first child: no a lies ahead by name, so nothing was walked there.
    EXPECT_EQ(reader.GetWalkedNodeCount(), 2u);
    reader.Transfer(value.b, "missing");
    EXPECT_FALSE(reader.DidReadLastField());
    reader.EndField();
    EXPECT_EQ(reader.GetFieldDepth(), 0u);
    EXPECT_EQ(value.c, 3);
    EXPECT_EQ(value.a, 1);
    EXPECT_EQ(value.b, -1);
}

TEST(ConvertingReaderTest, OfTwoStoredFieldsWithOneNameTheFirstIsFound)
{
    StoredObject stored;
    stored.AddInts({{"a", 1}, {"a", 2}, {"b", 3}});

    OpenedReader opened(stored);
    ConvertingReader& reader = opened.reader;
    ASSERT_EQ(reader.BeginField("Base", "TestClass", nullptr, true), kFieldFoundVariable);
    int32_t first = 0, again = 0, b = 0;
    reader.Transfer(first, "a");
    reader.Transfer(again, "a");
    reader.Transfer(b, "b");
    EXPECT_EQ(first, 1);
    EXPECT_EQ(again, 1);
    EXPECT_EQ(b, 3);
    // b by the forward search over both a.
    EXPECT_EQ(reader.GetWalkedNodeCount(), 2u);
    reader.EndField();
}

TEST(ConvertingReaderTest, PositionsComeFromTheStoredTreeWithItsAlignmentAndByteOrder)
{
    // A 3-byte field aligned after it: the int sits at the next multiple of 4.
    StoredObject aligned;
    aligned.Add(0, "three", "Triple", 3, kTypeTreeAlignBytes);
    aligned.Add(0, "value", "int");
    aligned.PutBytes("\x09\x09\x09\x00", 4);
    aligned.Put<int32_t>(77);
    OneInt alignedValue;
    Read(aligned, alignedValue);
    EXPECT_EQ(alignedValue.value, 77);

    // Under the swap flag the counts read while walking are reversed too.
    StoredObject swapped;
    swapped.AddArray(0, "skipped", "vector", "int");
    swapped.Add(0, "value", "int");
    swapped.Put<int32_t>(BigEndian<int32_t>(2));
    swapped.Put<int32_t>(5);
    swapped.Put<int32_t>(6);
    swapped.Put<int32_t>(BigEndian<int32_t>(0x01020304));
    OneInt swappedValue;
    Read(swapped, swappedValue, kSerializeSwapByteOrder);
    EXPECT_EQ(swappedValue.value, 0x01020304);

    // A string's length is reversed; its characters are not.
    StoredObject swappedText;
    swappedText.AddString(0, "text");
    swappedText.Add(0, "after", "int");
    swappedText.Put<int32_t>(BigEndian<int32_t>(3));
    swappedText.PutBytes("abc", 3);
    swappedText.Pad4();
    swappedText.Put<int32_t>(BigEndian<int32_t>(9));
    Arrays text;
    Read(swappedText, text, kSerializeSwapByteOrder);
    EXPECT_STREQ(text.text.c_str(), "abc");
    EXPECT_EQ(text.after, 9);
}

TEST(ConvertingReaderTest, DifferingScalarTypesGoThroughTheRegisteredConverters)
{
    CreateTypeConversionRegistry();
    RegisterStandardConverters();
    struct Case
    {
        const char* storedType;
        uint32_t storedBits;
        bool asFloat;
        uint32_t expectedBits;
    };
    const auto floatBits = [](float f)
    {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        return bits;
    };
    const Case kCases[] = {
        {"int", 16777217u, true, floatBits(16777216.0f)},
        {"UInt8", 200u, false, 200u},
        // No converter: the field keeps its value.
        {"float", floatBits(3.0f), false, uint32_t(-1)},
        {"SInt64", 5u, false, uint32_t(-1)},
    };
    for (const Case& c : kCases)
    {
        StoredObject stored;
        stored.Add(0, "value", c.storedType);
        int32_t size = PrimitiveSize(c.storedType);
        uint64_t bits = c.storedBits;
        stored.PutBytes(&bits, uint32_t(size));
        uint32_t result;
        if (c.asFloat)
        {
            OneFloat value;
            Read(stored, value);
            std::memcpy(&result, &value.value, 4);
        }
        else
        {
            OneInt value;
            Read(stored, value);
            result = uint32_t(value.value);
        }
        EXPECT_EQ(result, c.expectedBits) << c.storedType;
    }
    DestroyTypeConversionRegistry();
}

TEST(ConvertingReaderTest, ArraysOfRegularElementsAreReadByMultiplication)
{
    StoredObject stored;
    uint32_t point = stored.AddArray(0, "points", "vector", "Vector3f", 12);
    stored.Add(point, "x", "float");
    stored.Add(point, "y", "float");
    stored.Add(point, "z", "float");
    stored.AddArray(0, "weights", "vector", "float");
    // Stored as "UInt16", read as "int".
    stored.AddArray(0, "counts", "vector", "UInt16");
    stored.AddString(0, "text");
    stored.Add(0, "after", "int");
    stored.Put<int32_t>(2);
    for (float f : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f})
        stored.Put(f);
    stored.Put<int32_t>(3);
    for (float f : {0.5f, 0.25f, 0.125f})
        stored.Put(f);
    stored.Put<int32_t>(3);
    for (uint16_t u : {7, 8, 65535})
        stored.Put(u);
    stored.Pad4();
    stored.PutString("hello");
    stored.Put<int32_t>(99);

    CreateTypeConversionRegistry();
    RegisterStandardConverters();
    Arrays value;
    {
        OpenedReader opened(stored);
        ConvertingReader& reader = opened.reader;
        ASSERT_EQ(reader.BeginField("Base", "TestClass", nullptr, true), kFieldFoundVariable);
        // The probe of a matching fixed-size element takes the multiplication path.
        ASSERT_EQ(reader.BeginField("points", "vector", nullptr, true), kFieldFoundVariable);
        int32_t count = 0;
        ASSERT_TRUE(reader.BeginArray("Array", "Array", &count));
        EXPECT_EQ(count, 2);
        EXPECT_EQ(reader.BeginField("data", "Vector3f", nullptr, true), kFieldFoundFixed);
        reader.EndField();
        reader.EndArray();
        reader.EndField();
        reader.EndField();

        OpenedReader whole(stored);
        whole.reader.Transfer(value, "Base");
        EXPECT_FALSE(whole.reader.HasError());
        EXPECT_EQ(whole.reader.GetFieldDepth(), 0u);
        EXPECT_EQ(whole.reader.GetArrayDepth(), 0u);
    }
    DestroyTypeConversionRegistry();

    ASSERT_EQ(value.points.size(), 2u);
    EXPECT_EQ(value.points[0].x, 1.0f);
    EXPECT_EQ(value.points[1].y, 5.0f);
    EXPECT_EQ(value.points[1].z, 6.0f);
    ASSERT_EQ(value.weights.size(), 3u);
    EXPECT_EQ(value.weights[2], 0.125f);
    ASSERT_EQ(value.counts.size(), 3u);
    EXPECT_EQ(value.counts[0], 7);
    EXPECT_EQ(value.counts[2], 65535);
    EXPECT_STREQ(value.text.c_str(), "hello");
    EXPECT_EQ(value.after, 99);
}

TEST(ConvertingReaderTest, IrregularElementsInOrderAreEachWalkedOnceAndABackwardStepRestarts)
{
    StoredObject stored;
    uint32_t element = stored.AddArray(0, "names", "vector", "string", -1, kTypeTreeAnyChildAligns);
    uint32_t characters = stored.Add(element, "Array", "Array", -1, kTypeTreeAlignBytes, true);
    stored.Add(characters, "size", "int");
    stored.Add(characters, "data", "char");
    const char* const kNames[] = {"zero", "one", "two", "three"};
    stored.Put<int32_t>(4);
    for (const char* name : kNames)
        stored.PutString(name);

    OpenedReader opened(stored);
    ConvertingReader& reader = opened.reader;
    ASSERT_EQ(reader.BeginField("Base", "TestClass", nullptr, true), kFieldFoundVariable);
    ASSERT_EQ(reader.BeginField("names", "vector", nullptr, true), kFieldFoundVariable);
    int32_t count = 0;
    ASSERT_TRUE(reader.BeginArray("Array", "Array", &count));
    ASSERT_EQ(count, 4);

    auto readElement = [&](int32_t index)
    {
        reader.GetCurrentArray()->elementIndex = index;
        EngineString text;
        uint64_t before = reader.GetWalkedNodeCount();
        reader.Transfer(text, "data");
        return std::make_pair(std::string(text.c_str()), reader.GetWalkedNodeCount() - before);
    };
    // Each string read steps over its own "size" once; each element stepped over is 2 nodes.
    auto first = readElement(0);
    EXPECT_EQ(first.first, "zero");
    for (int32_t i = 1; i < 4; ++i)
    {
        auto next = readElement(i);
        EXPECT_EQ(next.first, kNames[i]);
        EXPECT_EQ(next.second, 3u) << i;
    }
    // Backwards restarts from element 0: element 2 after 3 steps over elements 0 and 1.
    auto back = readElement(2);
    EXPECT_EQ(back.first, "two");
    EXPECT_EQ(back.second, 5u);
    auto again = readElement(1);
    EXPECT_EQ(again.first, "one");
    EXPECT_EQ(reader.GetCurrentArray()->cachedIndex, 1);
    reader.EndArray();
    reader.EndField();
    reader.EndField();
    EXPECT_EQ(reader.GetFieldDepth(), 0u);
}

TEST(ConvertingReaderTest, AbsentArrayPartsKeepTheCallersCountAndTheResizedCharacters)
{
    // An "Array" without "size": the count stays what the container held.
    StoredObject noSize;
    uint32_t container = noSize.Add(0, "counts", "vector", -1, kTypeTreeAnyChildAligns);
    uint32_t array = noSize.Add(container, "Array", "Array", -1, kTypeTreeAlignBytes, true);
    noSize.Add(array, "data", "int");
    noSize.Put<int32_t>(41);
    noSize.Put<int32_t>(42);
    Arrays withCounts;
    withCounts.counts.resize(2, 5);
    Read(noSize, withCounts);
    EXPECT_EQ(withCounts.counts.size(), 2u);

    // A string whose stored "Array" has no "data": the new characters keep the byte 1.
    StoredObject noData;
    uint32_t text = noData.Add(0, "text", "string", -1, kTypeTreeAnyChildAligns);
    uint32_t characters = noData.Add(text, "Array", "Array", -1, kTypeTreeAlignBytes, true);
    noData.Add(characters, "size", "int");
    noData.Put<int32_t>(3);
    Arrays withText;
    Read(noData, withText);
    EXPECT_EQ(std::string(withText.text.c_str()), std::string("\x01\x01\x01"));
}

TEST(ConvertingReaderTest, ClassVersionsAndTheFoundFlagReachSerialize)
{
    struct Case
    {
        uint16_t storedVersion;
        uint32_t stored;
        uint32_t expected;
    };
    const Case kCases[] = {{1, 0x21, 0xFFFF0021u}, {1, 0x1, 0x1}, {2, 0x21, 0x21}};
    for (const Case& c : kCases)
    {
        StoredObject stored;
        uint32_t mask = stored.Add(0, "mask", "BitField", 4, 0, false, c.storedVersion);
        stored.Add(mask, "m_Bits", "unsigned int", 4, 0x400001);
        stored.Put(c.stored);
        WithMask value;
        Read(stored, value);
        EXPECT_EQ(value.mask.m_Bits, c.expected) << c.storedVersion << " " << c.stored;
    }

    StoredObject stored;
    uint32_t mask = stored.Add(0, "mask", "BitField", 4, 0, false, 1);
    stored.Add(mask, "m_Bits", "unsigned int");
    stored.Put<uint32_t>(3);
    OpenedReader opened(stored);
    ConvertingReader& reader = opened.reader;
    ASSERT_EQ(reader.BeginField("Base", "TestClass", nullptr, true), kFieldFoundVariable);
    ASSERT_EQ(reader.BeginField("mask", "BitField", nullptr, true), kFieldFoundFixed);
    reader.SetVersion(2);
    EXPECT_FALSE(reader.IsCurrentVersion());
    EXPECT_TRUE(reader.IsOldVersion(1));
    EXPECT_FALSE(reader.IsOldVersion(0));
    reader.EndField();
    EXPECT_TRUE(reader.DidReadLastField());
    EXPECT_EQ(reader.BeginField("absent", "BitField", nullptr, true), kFieldNotFound);
    EXPECT_FALSE(reader.DidReadLastField());
    reader.EndField();
}

TEST(ConvertingReaderTest, ARootNotNamedBaseIsReportedOnceAndStillRead)
{
    StoredObject stored("Other");
    stored.AddInts({{"value", 12}});
    CoreLogCapture capture;
    OneInt value;
    Read(stored, value);
    EXPECT_EQ(value.value, 12);
    EXPECT_EQ(capture.Count("name != m_OldBaseType.Name()"), 1u);
}

TEST(ConvertingReaderTest, DamagedTreesAndCountsFailTheReaderInsteadOfWalkingOn)
{
    struct Case
    {
        const char* what;
        int32_t skippedSize;
        int32_t skippedCount;
    };
    // The skipped field stands before "value": a plain node of skippedSize, or (size -1) a string
    // array of skippedCount elements.
    const Case kCases[] = {
        {"negative count", -1, -3},
        {"count beyond the object", -1, 0x7FFFFFFF},
        {"size below -1", -5, 0},
        {"size past the end", 0x7FFFFFF0, 0},
    };
    for (const Case& c : kCases)
    {
        StoredObject stored;
        if (c.skippedSize == -1)
        {
            uint32_t element = stored.AddArray(0, "skipped", "vector", "string", -1, kTypeTreeAnyChildAligns);
            uint32_t characters = stored.Add(element, "Array", "Array", -1, kTypeTreeAlignBytes, true);
            stored.Add(characters, "size", "int");
            stored.Add(characters, "data", "char");
            stored.Put(c.skippedCount);
        }
        else
        {
            stored.Add(0, "skipped", "Blob", c.skippedSize);
        }
        stored.AddInts({{"value", 5}, {"later", 6}});

        CoreLogCapture capture;
        OpenedReader opened(stored);
        ConvertingReader& reader = opened.reader;
        ThreeInts value;
        ASSERT_EQ(reader.BeginField("Base", "TestClass", nullptr, true), kFieldFoundVariable);
        reader.Transfer(value.a, "value");
        reader.Transfer(value.b, "later");
        reader.EndField();
        EXPECT_TRUE(reader.HasFailed()) << c.what;
        EXPECT_EQ(value.a, -1) << c.what;
        EXPECT_EQ(value.b, -1) << c.what;
        EXPECT_EQ(capture.Count(kCorrupted), 1u) << c.what;
        EXPECT_EQ(reader.GetFieldDepth(), 0u);
    }
}

namespace
{
// Two classes of one stored type name: "a", "text", "b" in this order, or the other way round.
template <bool kReversed>
struct Pair
{
    int32_t a = -1, b = -1;
    EngineString text;
    static const char* GetSerializedTypeName() { return "Pair"; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(kReversed ? b : a, kReversed ? "b" : "a");
        transfer.Transfer(text, "text");
        transfer.Transfer(kReversed ? a : b, kReversed ? "a" : "b");
    }
};

template <class P>
struct HoldsPair
{
    P pair;
    int32_t after = -1;
    static const char* GetSerializedTypeName() { return "TestClass"; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(pair, "pair");
        transfer.Transfer(after, "after");
    }
};

// The stored form of HoldsPair<Pair<false>> {1, "one", 2} and after 3, with a field "unused" more at the
// end (so the object's own layout is not the stored one, only the pair's is); big-endian on request.
StoredObject StoredPair(bool bigEndian, uint32_t textLength = 3)
{
    StoredObject stored;
    HoldsPair<Pair<false>> value;
    StoredObject::Store(stored, value);
    stored.Add(0, "unused", "int");
    stored.bytes.resize_uninitialized(0);
    auto put = [&](uint32_t word) { stored.Put(bigEndian ? ReverseBytes(word) : word); };
    put(1);
    put(textLength);
    stored.PutBytes("one", 3);
    stored.Pad4();
    put(2);
    put(3);
    put(4);
    return stored;
}
} // namespace

TEST(ConvertingReaderTest, AClassStoredInItsOwnLayoutIsReadInOnePieceInEitherByteOrder)
{
    for (bool bigEndian : {false, true})
    {
        StoredObject stored = StoredPair(bigEndian);
        uint32_t flags = bigEndian ? kSerializeSwapByteOrder : 0;
        HoldsPair<Pair<false>> same;
        {
            OpenedReader opened(stored, flags);
            opened.reader.Transfer(same, "Base");
            // Only the step over the pair to "after" walks nodes (its five): nothing inside it was
            // searched, which would have walked three more.
            EXPECT_EQ(opened.reader.GetWalkedNodeCount(), 5u) << bigEndian;
        }
        EXPECT_EQ(same.pair.a, 1) << bigEndian;
        EXPECT_STREQ(same.pair.text.c_str(), "one") << bigEndian;
        EXPECT_EQ(same.pair.b, 2) << bigEndian;
        EXPECT_EQ(same.after, 3) << bigEndian;

        // The same stored node, now for a class of that type name laid out otherwise: read by name.
        HoldsPair<Pair<true>> reversed;
        Read(stored, reversed, flags);
        EXPECT_EQ(reversed.pair.a, 1) << bigEndian;
        EXPECT_STREQ(reversed.pair.text.c_str(), "one") << bigEndian;
        EXPECT_EQ(reversed.pair.b, 2) << bigEndian;
        EXPECT_EQ(reversed.after, 3) << bigEndian;
    }
}

TEST(ConvertingReaderTest, DamageInsideAClassStoredInItsOwnLayoutLeavesTheFieldsAfterItUntouched)
{
    // The text claims more characters than the object holds.
    StoredObject stored = StoredPair(false, 1000);
    CoreLogCapture capture;
    HoldsPair<Pair<false>> value;
    OpenedReader opened(stored);
    opened.reader.Transfer(value, "Base");
    EXPECT_TRUE(opened.reader.HasFailed());
    EXPECT_EQ(value.pair.a, 1);
    EXPECT_TRUE(value.pair.text.empty());
    EXPECT_EQ(value.pair.b, -1);
    EXPECT_EQ(value.after, -1);
    EXPECT_EQ(capture.Count(kCorrupted), 1u);
}

TEST(ConvertingReaderTest, ContainerCountsBeyondTheObjectLeaveTheContainerEmpty)
{
    // 0x40000001 floats take 2^32 + 4 bytes: in 32 bits they would seem to fit in the one float stored.
    for (int32_t count : {1000, 0x40000001})
    {
        SCOPED_TRACE(count);
        StoredObject stored;
        stored.AddArray(0, "weights", "vector", "float");
        stored.Add(0, "after", "int");
        stored.Put<int32_t>(count);
        stored.Put(1.0f);
        stored.Put<int32_t>(3);

        CoreLogCapture capture;
        Weights value;
        value.weights.resize(2, 9.0f);
        Read(stored, value);
        EXPECT_TRUE(value.weights.empty());
        EXPECT_EQ(value.after, -1);
        EXPECT_EQ(capture.Count(kCorrupted), 1u);
    }

    // The same count with the bytes present reads.
    StoredObject whole;
    whole.AddArray(0, "weights", "vector", "float");
    whole.Put<int32_t>(1000);
    for (int i = 0; i < 1000; ++i)
        whole.Put(float(i));
    Weights full;
    Read(whole, full);
    ASSERT_EQ(full.weights.size(), 1000u);
    EXPECT_EQ(full.weights[999], 999.0f);
}

namespace
{
// Fields of most kinds, with a short run aligned in the middle; the renamed twin stores "oldWidth".
template <bool kOldNames>
struct Mixed
{
    int32_t id = 0;
    uint8_t flag = 0;
    bool on = false;
    EngineString name;
    dynamic_array<float> weights{kLabelTempAlloc};
    dynamic_array<Vector3> points{kLabelTempAlloc};
    Vector3 centre;
    int16_t small = 0;
    uint64_t big = 0;
    int32_t width = 0;
    dynamic_array<uint8_t> bytes{kLabelTempAlloc};
    double ratio = 0;
    static const char* GetSerializedTypeName() { return "MixedClass"; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(id, "id");
        transfer.Transfer(flag, "flag");
        transfer.Transfer(on, "on");
        transfer.Align();
        transfer.Transfer(name, "name");
        transfer.Transfer(weights, "weights");
        transfer.Transfer(points, "points");
        transfer.Transfer(centre, "centre");
        transfer.Transfer(small, "small");
        transfer.Align();
        transfer.Transfer(big, "big");
        transfer.Transfer(width, kOldNames ? "oldWidth" : "width");
        transfer.Transfer(bytes, "bytes");
        transfer.Transfer(ratio, "ratio");
    }
};
} // namespace

TEST(ConvertingReaderTest, ObjectsWrittenByThisBuildReadBackThroughTheirBuiltTreeAndARename)
{
    Mixed<true> written;
    written.id = 7;
    written.flag = 200;
    written.on = true;
    written.name = EngineString("seven");
    for (float f : {1.5f, 2.5f})
        written.weights.push_back(f);
    written.points.push_back(Vector3{1, 2, 3});
    written.points.push_back(Vector3{4, 5, 6});
    written.centre = Vector3{7, 8, 9};
    written.small = -3;
    written.big = 0x123456789ull;
    written.width = 640;
    for (uint8_t b : {1, 2, 3})
        written.bytes.push_back(b);
    written.ratio = 0.75;
    StoredObject stored;
    StoredObject::Store(stored, written);

    CreateFieldRenameRegistry();
    RegisterFieldRename("MixedClass", "oldWidth", "width");
    Mixed<false> read;
    {
        OpenedReader opened(stored);
        opened.reader.Transfer(read, "Base");
        EXPECT_FALSE(opened.reader.HasError());
    }
    DestroyFieldRenameRegistry();

    EXPECT_EQ(read.id, 7);
    EXPECT_EQ(read.flag, 200);
    EXPECT_TRUE(read.on);
    EXPECT_STREQ(read.name.c_str(), "seven");
    ASSERT_EQ(read.weights.size(), 2u);
    EXPECT_EQ(read.weights[1], 2.5f);
    ASSERT_EQ(read.points.size(), 2u);
    EXPECT_EQ(read.points[1].x, 4.0f);
    EXPECT_EQ(read.points[1].z, 6.0f);
    EXPECT_EQ(read.centre.y, 8.0f);
    EXPECT_EQ(read.small, -3);
    EXPECT_EQ(read.big, 0x123456789ull);
    EXPECT_EQ(read.width, 640);
    ASSERT_EQ(read.bytes.size(), 3u);
    EXPECT_EQ(read.bytes[2], 3);
    EXPECT_EQ(read.ratio, 0.75);
}

namespace
{
// What a read of stored into Mixed<false> gave: the value as this build writes it, and how the reader
// ended.
struct MixedRead
{
    std::vector<uint8_t> bytes;
    bool failed = false;
    uint64_t walked = 0;
    uint32_t corrupted = 0;
    uint32_t position = 0;
};

// The memory source's blocks without its contiguous memory: readers then lock each block they read.
class BlockByBlockSource : public CacheReaderBase
{
public:
    explicit BlockByBlockSource(const dynamic_array<uint8_t>* bytes) : m_Inner(bytes) {}
    bool DirectRead(void* destination, uint32_t position, uint32_t size) override
    {
        return m_Inner.DirectRead(destination, position, size);
    }
    void LockCacheBlock(uint32_t blockIndex, uint8_t** begin, uint8_t** end) override
    {
        m_Inner.LockCacheBlock(blockIndex, begin, end);
    }
    void UnlockCacheBlock(uint32_t blockIndex) override { m_Inner.UnlockCacheBlock(blockIndex); }
    uint32_t GetCacheSize() const override { return m_Inner.GetCacheSize(); }
    EngineString GetPathName() const override { return m_Inner.GetPathName(); }
    uint32_t GetFileSize() const override { return m_Inner.GetFileSize(); }

private:
    MemoryBlockSource m_Inner;
};

// Reads the stored object into value, whose fields a failed read leaves alone, and stores what
// it holds afterwards.
template <typename T>
MixedRead ReadInto(T& value, const StoredObject& stored, const FieldRenameRegistry* ownRenames, uint32_t lead,
                   bool contiguous)
{
    MixedRead result;
    CoreLogCapture capture;
    {
        dynamic_array<uint8_t> stream(kLabelTempAlloc);
        stream.resize(lead + stored.bytes.size(), 0);
        std::memcpy(stream.data() + lead, stored.bytes.data(), stored.bytes.size());
        MemoryBlockSource memory(&stream);
        BlockByBlockSource blocks(&stream);
        CacheReaderBase* source = contiguous ? static_cast<CacheReaderBase*>(&memory) : &blocks;
        ConvertingReader reader;
        reader.Init(stored.tree.Root(), lead, stored.bytes.size(), 0, kLabelTempAlloc);
        reader.GetCache().Init(source, lead, stored.bytes.size());
        reader.SetRenameRegistry(ownRenames);
        reader.Transfer(value, "Base");
        result.failed = reader.HasError();
        result.walked = reader.GetWalkedNodeCount();
        result.position = reader.GetCache().End();
    }
    result.corrupted = uint32_t(capture.Count(kCorrupted));
    StoredObject written;
    StoredObject::Store(written, value);
    result.bytes.assign(written.bytes.begin(), written.bytes.end());
    return result;
}

// lead bytes before the object in the stream put its counts in other blocks than its first.
MixedRead ReadMixed(const StoredObject& stored, const FieldRenameRegistry* ownRenames, uint32_t lead = 0,
                    bool contiguous = true)
{
    // Fields a failed read leaves alone keep values no read gives.
    Mixed<false> value;
    value.id = -5;
    value.flag = 9;
    value.name = EngineString("unread");
    value.weights.push_back(-1.0f);
    value.points.push_back(Vector3{-1, -1, -1});
    value.centre = Vector3{-2, -2, -2};
    value.small = -9;
    value.big = 99;
    value.width = -7;
    value.bytes.push_back(9);
    value.ratio = -2;
    return ReadInto(value, stored, ownRenames, lead, contiguous);
}

template <bool kOldNames>
StoredObject StoredMixed()
{
    Mixed<kOldNames> written;
    written.id = 7;
    written.flag = 200;
    written.on = true;
    written.name = EngineString("seven");
    for (float f : {1.5f, 2.5f, 3.5f})
        written.weights.push_back(f);
    written.points.push_back(Vector3{1, 2, 3});
    written.points.push_back(Vector3{4, 5, 6});
    written.centre = Vector3{7, 8, 9};
    written.small = -3;
    written.big = 0x123456789ull;
    written.width = 640;
    for (uint8_t b : {1, 2, 3, 4, 5})
        written.bytes.push_back(b);
    written.ratio = 0.75;
    StoredObject stored;
    StoredObject::Store(stored, written);
    return stored;
}
} // namespace

// A class stored as this build lays it out, or so but for a field under its registered old name, is
// read in one piece; with the renames only the reader's own, field by field. Both must give the same
// bytes, also when any word of the stored object is damaged (counts beyond the object, negative ones).
TEST(ConvertingReaderTest, ObjectsReadInOnePieceGiveTheBytesOfTheFieldByFieldRead)
{
    StoredObject current = StoredMixed<false>();
    StoredObject renamed = StoredMixed<true>();
    FieldRenameRegistry ownRenames;
    ownRenames.Add("MixedClass", "oldWidth", "width");
    CreateFieldRenameRegistry();
    RegisterFieldRename("MixedClass", "oldWidth", "width");

    std::vector<uint8_t> expected(current.bytes.begin(), current.bytes.end());
    MixedRead fromCurrent = ReadMixed(current, nullptr);
    MixedRead inOnePiece = ReadMixed(renamed, nullptr);
    MixedRead byField = ReadMixed(renamed, &ownRenames);
    EXPECT_TRUE(fromCurrent.bytes == expected);
    EXPECT_TRUE(inOnePiece.bytes == expected);
    EXPECT_TRUE(byField.bytes == expected);
    EXPECT_FALSE(inOnePiece.failed || byField.failed);
    // Nothing was searched for in one piece; the rename search by field walks the fields before it.
    EXPECT_EQ(inOnePiece.walked, 0u);
    EXPECT_GT(byField.walked, 0u);

    // The last two are counts of 4- and 12-byte elements whose byte sizes pass 2^32 by a few bytes.
    const uint32_t kDamage[] = {0x7FFFFFFFu, 0xFFFFFFFFu, 0x00000100u, 0x00000004u, 0x40000001u, 0x15555556u};
    for (uint32_t offset = 0; offset + 4 <= renamed.bytes.size(); offset += 4)
    {
        for (uint32_t damage : kDamage)
        {
            StoredObject damaged = StoredMixed<true>();
            std::memcpy(damaged.bytes.data() + offset, &damage, 4);
            // In memory and block by block, with the object in the first block and across the first two.
            for (uint32_t lead : {0u, 200u})
            {
                for (bool contiguous : {true, false})
                {
                    MixedRead fast = ReadMixed(damaged, nullptr, lead, contiguous);
                    MixedRead plain = ReadMixed(damaged, &ownRenames, lead, contiguous);
                    ASSERT_TRUE(fast.bytes == plain.bytes)
                        << "offset " << offset << " word " << damage << " lead " << lead << " " << contiguous;
                    ASSERT_EQ(fast.failed, plain.failed)
                        << "offset " << offset << " word " << damage << " lead " << lead;
                    ASSERT_EQ(fast.corrupted, plain.corrupted)
                        << "offset " << offset << " word " << damage << " lead " << lead;
                    ASSERT_EQ(fast.position, plain.position)
                        << "offset " << offset << " word " << damage << " lead " << lead;
                }
            }
        }
    }

    // Without the process-wide rename the field keeps its value, in one piece or not.
    DestroyFieldRenameRegistry();
    MixedRead unrenamed = ReadMixed(renamed, nullptr);
    EXPECT_NE(unrenamed.bytes, expected);
    EXPECT_FALSE(unrenamed.failed);
    CreateFieldRenameRegistry();
    RegisterFieldRename("MixedClass", "oldWidth", "width");
    EXPECT_TRUE(ReadMixed(renamed, nullptr).bytes == expected);
    DestroyFieldRenameRegistry();
}

namespace
{
struct Payload
{
    dynamic_array<uint8_t> payload{kLabelTempAlloc};
    int32_t after = -1;
    static const char* GetSerializedTypeName() { return "Payload"; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        TransferTypelessBytes(transfer, payload, "payload");
        transfer.Transfer(after, "after");
    }
};
} // namespace

TEST(ConvertingReaderTest, TypelessPayloadsAreReadAtTheirStoredCountAndRefusedBeyondTheObject)
{
    Payload written;
    for (uint8_t b : {1, 2, 3, 4, 5})
        written.payload.push_back(b);
    written.after = 8;
    StoredObject stored;
    StoredObject::Store(stored, written);
    Payload read;
    Read(stored, read);
    ASSERT_EQ(read.payload.size(), 5u);
    EXPECT_EQ(read.payload[4], 5);
    EXPECT_EQ(read.after, 8);

    // A damaged count: nothing is allocated for it and the reader fails.
    std::memset(stored.bytes.data(), 0x7F, 4);
    CoreLogCapture capture;
    Payload damaged;
    Read(stored, damaged);
    EXPECT_TRUE(damaged.payload.empty());
    EXPECT_EQ(damaged.after, -1);
    EXPECT_EQ(capture.Count(kCorrupted), 1u);
}

namespace
{
struct Points
{
    dynamic_array<Vector3f> points{kLabelTempAlloc};
    static const char* GetSerializedTypeName() { return "Points"; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(points, "points");
    }
};
} // namespace

TEST(ConvertingReaderTest, ValueClassElementsStoredAsThisBuildLaysThemOutReadAsOneBlockAndOthersByName)
{
    Points written;
    written.points.push_back(Vector3f(1, 2, 3));
    written.points.push_back(Vector3f(4, 5, 6));
    StoredObject same;
    StoredObject::Store(same, written);
    Points read;
    Read(same, read);
    ASSERT_EQ(read.points.size(), 2u);
    EXPECT_EQ(read.points[1].x, 4.0f);
    EXPECT_EQ(read.points[1].z, 6.0f);

    // The same size with the fields in another order: each element is read by name.
    StoredObject reordered;
    uint32_t element = reordered.AddArray(0, "points", "vector", "Vector3f", 12);
    reordered.Add(element, "z", "float");
    reordered.Add(element, "y", "float");
    reordered.Add(element, "x", "float");
    reordered.Put<int32_t>(2);
    for (float f : {3.0f, 2.0f, 1.0f, 6.0f, 5.0f, 4.0f})
        reordered.Put(f);
    Points byName;
    Read(reordered, byName);
    ASSERT_EQ(byName.points.size(), 2u);
    EXPECT_EQ(byName.points[0].x, 1.0f);
    EXPECT_EQ(byName.points[0].z, 3.0f);
    EXPECT_EQ(byName.points[1].x, 4.0f);
    EXPECT_EQ(byName.points[1].y, 5.0f);
}

namespace
{
struct WithHash
{
    Hash128 hash;
    static const char* GetSerializedTypeName() { return "TestClass"; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(hash, "m_Hash");
    }
};
} // namespace

TEST(ConvertingReaderTest, AStoredHashWithOnlyItsFirstEightBytesLeavesTheOthersAsTheyWere)
{
    StoredObject stored;
    uint32_t hash = stored.Add(0, "m_Hash", "Hash128", 8);
    for (int i = 0; i < 8; ++i)
    {
        std::string name = "bytes[" + std::to_string(i) + "]";
        stored.Add(hash, name.c_str(), "UInt8");
        stored.Put(uint8_t(0x10 + i));
    }
    WithHash value;
    for (int i = 0; i < 16; ++i)
        value.hash.u.bytes[i] = uint8_t(0xA0 + i);
    Read(stored, value);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(value.hash.u.bytes[i], 0x10 + i) << i;
    for (int i = 8; i < 16; ++i)
        EXPECT_EQ(value.hash.u.bytes[i], 0xA0 + i) << i;
}

namespace
{
// A value class with a count of its own inside, one padded after its two bytes, and one that holds
// them, padded ones and short integers in containers: the one-piece check steps through nested
// classes and walks irregular elements. The renamed twin stores "oldLast".
struct Holder
{
    int32_t x = 0;
    EngineString text;
    uint8_t flag = 0;
    static const char* GetSerializedTypeName() { return "Holder"; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(text, "text");
        transfer.Transfer(flag, "flag");
        transfer.Align();
    }
};

struct Padded
{
    uint8_t a = 0, b = 0;
    static const char* GetSerializedTypeName() { return "Padded"; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(a, "a");
        transfer.Transfer(b, "b");
        transfer.Align();
    }
};

template <bool kOldNames>
struct Outer
{
    int32_t first = 0;
    Holder holder;
    dynamic_array<uint16_t> shorts{kLabelTempAlloc};
    dynamic_array<Padded> padded{kLabelTempAlloc};
    Vector3 centre;
    int32_t last = 0;
    static const char* GetSerializedTypeName() { return "OuterClass"; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(holder, "holder");
        transfer.Transfer(shorts, "shorts");
        transfer.Transfer(padded, "padded");
        transfer.Transfer(centre, "centre");
        transfer.Transfer(last, kOldNames ? "oldLast" : "last");
    }
};

template <bool kOldNames>
StoredObject StoredOuter()
{
    Outer<kOldNames> written;
    written.first = 11;
    written.holder.x = 12;
    written.holder.text = EngineString("held");
    written.holder.flag = 13;
    for (uint16_t s : {1, 2, 3})
        written.shorts.push_back(s);
    for (uint8_t b : {4, 5})
        written.padded.push_back(Padded{b, uint8_t(b + 1)});
    written.centre = Vector3{1, 2, 3};
    written.last = 15;
    StoredObject stored;
    StoredObject::Store(stored, written);
    return stored;
}

MixedRead ReadOuter(const StoredObject& stored, const FieldRenameRegistry* ownRenames, uint32_t lead, bool contiguous)
{
    // Fields a failed read leaves alone keep values no read gives.
    Outer<false> value;
    value.first = -1;
    value.holder.x = -2;
    value.holder.text = EngineString("unread");
    value.shorts.push_back(99);
    value.padded.push_back(Padded{9, 9});
    value.centre = Vector3{-3, -3, -3};
    value.last = -4;
    return ReadInto(value, stored, ownRenames, lead, contiguous);
}
} // namespace

// The check before a one-piece read steps through nested classes and walks irregular elements; a read
// it lets through and the field-by-field read agree on every byte, damaged or not.
TEST(ConvertingReaderTest, OnePieceChecksOfNestedAndIrregularLayoutsAgreeWithTheFieldByFieldRead)
{
    FieldRenameRegistry ownRenames;
    ownRenames.Add("OuterClass", "oldLast", "last");
    CreateFieldRenameRegistry();
    RegisterFieldRename("OuterClass", "oldLast", "last");

    StoredObject current = StoredOuter<false>();
    std::vector<uint8_t> expected(current.bytes.begin(), current.bytes.end());
    MixedRead inOnePiece = ReadOuter(StoredOuter<true>(), nullptr, 0, true);
    MixedRead byField = ReadOuter(StoredOuter<true>(), &ownRenames, 0, true);
    EXPECT_TRUE(inOnePiece.bytes == expected);
    EXPECT_TRUE(byField.bytes == expected);
    EXPECT_FALSE(inOnePiece.failed || byField.failed);
    EXPECT_EQ(inOnePiece.walked, 0u);
    EXPECT_GT(byField.walked, 0u);

    const uint32_t kDamage[] = {0x7FFFFFFFu, 0xFFFFFFFFu, 0x00000100u, 0x00000003u, 0x40000001u, 0x15555556u};
    const uint32_t size = StoredOuter<true>().bytes.size();
    for (uint32_t offset = 0; offset + 4 <= size; offset += 4)
    {
        for (uint32_t damage : kDamage)
        {
            StoredObject damaged = StoredOuter<true>();
            std::memcpy(damaged.bytes.data() + offset, &damage, 4);
            for (uint32_t lead : {0u, 200u})
            {
                for (bool contiguous : {true, false})
                {
                    MixedRead fast = ReadOuter(damaged, nullptr, lead, contiguous);
                    MixedRead plain = ReadOuter(damaged, &ownRenames, lead, contiguous);
                    SCOPED_TRACE(testing::Message() << "offset " << offset << " word " << damage << " lead " << lead
                                                    << " contiguous " << contiguous);
                    ASSERT_TRUE(fast.bytes == plain.bytes);
                    ASSERT_EQ(fast.failed, plain.failed);
                    ASSERT_EQ(fast.corrupted, plain.corrupted);
                    ASSERT_EQ(fast.position, plain.position);
                }
            }
        }
    }
    DestroyFieldRenameRegistry();
}

namespace
{
// Stored exactly as this build lays it out: the last count's elements and one integer fill the object
// (after a last count the field-by-field read leaves the cache before the padding, the one-piece read
// after it, so the object does not end there). The twin
// describes one field more than it reads: its own layout is another, so the same fields are read field
// by field.
template <bool kDescribesMore>
struct CountNearTheEnd
{
    int32_t first = -1;
    bool on = false;
    Holder holder;
    dynamic_array<Padded> padded{kLabelTempAlloc};
    SharedString shared;
    dynamic_array<uint8_t> payload{kLabelTempAlloc};
    dynamic_array<uint16_t> shorts{kLabelTempAlloc};
    int32_t last = -1;
    int32_t missing = -1;
    static const char* GetSerializedTypeName() { return "CountNearTheEnd"; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(on, "on");
        transfer.Align();
        transfer.Transfer(holder, "holder");
        transfer.Transfer(padded, "padded");
        transfer.Transfer(shared, "shared");
        TransferTypelessBytes(transfer, payload, "payload");
        transfer.Transfer(shorts, "shorts");
        transfer.Transfer(last, "last");
        if constexpr (kDescribesMore && TransferFunction::kIsBuildingTypeTree)
            transfer.Transfer(missing, "missing");
    }
};

StoredObject StoredCountNearTheEnd()
{
    CountNearTheEnd<false> written;
    written.first = 3;
    written.on = true;
    written.holder.x = 4;
    written.holder.text = EngineString("inner");
    written.holder.flag = 5;
    written.padded.push_back(Padded{6, 7});
    written.shared.Assign("shared", kLabelTempAlloc);
    for (uint8_t b : {8, 9, 10})
        written.payload.push_back(b);
    // Four shorts need no padding.
    for (uint16_t s : {11, 12, 13, 14})
        written.shorts.push_back(s);
    written.last = 15;
    StoredObject stored;
    StoredObject::Store(stored, written);
    return stored;
}

template <bool kDescribesMore>
MixedRead ReadCountNearTheEnd(const StoredObject& stored, uint32_t lead, bool contiguous)
{
    // Fields a failed read leaves alone keep values no read gives.
    CountNearTheEnd<kDescribesMore> value;
    value.on = true;
    value.holder.text = EngineString("unread");
    value.padded.push_back(Padded{9, 9});
    value.shared.Assign("unread", kLabelTempAlloc);
    value.payload.push_back(99);
    value.shorts.push_back(99);
    return ReadInto(value, stored, nullptr, lead, contiguous);
}
} // namespace

// A class stored in its own layout is read in one piece, its counts checked as they come: wherever a
// word is damaged or the object cut short, that read gives every byte, message and end position that
// reading it field by field gives. The counts are set around the bytes left as well (one more element
// than fits, or exactly as many).
TEST(ConvertingReaderTest, AClassStoredInItsOwnLayoutReadsInOnePieceWhatItsFieldByFieldReadGivesWhereverDamaged)
{
    const StoredObject intact = StoredCountNearTheEnd();
    MixedRead inOnePiece = ReadCountNearTheEnd<false>(intact, 0, true);
    MixedRead byField = ReadCountNearTheEnd<true>(intact, 0, true);
    std::vector<uint8_t> expected(intact.bytes.begin(), intact.bytes.end());
    EXPECT_TRUE(inOnePiece.bytes == expected);
    EXPECT_TRUE(byField.bytes == expected);
    EXPECT_EQ(inOnePiece.walked, 0u);
    EXPECT_GT(byField.walked, 0u);
    EXPECT_FALSE(inOnePiece.failed || byField.failed);

    auto expectSame = [](const StoredObject& damaged, const char* what)
    {
        for (uint32_t lead : {0u, 1u, 200u})
        {
            for (bool contiguous : {true, false})
            {
                SCOPED_TRACE(testing::Message() << what << " lead " << lead << " contiguous " << contiguous);
                MixedRead fast = ReadCountNearTheEnd<false>(damaged, lead, contiguous);
                MixedRead plain = ReadCountNearTheEnd<true>(damaged, lead, contiguous);
                ASSERT_TRUE(fast.bytes == plain.bytes);
                ASSERT_EQ(fast.failed, plain.failed);
                ASSERT_EQ(fast.corrupted, plain.corrupted);
                ASSERT_EQ(fast.position, plain.position);
            }
        }
    };
    for (uint32_t offset = 0; offset + 4 <= intact.bytes.size(); offset += 4)
    {
        uint32_t word = 0;
        std::memcpy(&word, intact.bytes.data() + offset, 4);
        for (uint32_t damage : {0u, 0x7FFFFFFFu, 0xFFFFFFFFu, 0x40000001u, word + 1, word + 2, word - 1})
        {
            StoredObject damaged = StoredCountNearTheEnd();
            std::memcpy(damaged.bytes.data() + offset, &damage, 4);
            expectSame(damaged, (std::to_string(offset) + " " + std::to_string(damage)).c_str());
        }
    }
    for (uint32_t cut = 1; cut <= 12; ++cut)
    {
        StoredObject shorter = StoredCountNearTheEnd();
        shorter.bytes.resize_uninitialized(shorter.bytes.size() - cut);
        expectSame(shorter, ("cut " + std::to_string(cut)).c_str());
    }
}

namespace
{
// Two layouts of one stored type name, for one tree object reused.
struct TwoInts
{
    int32_t x = -1, y = -1;
    static const char* GetSerializedTypeName() { return "TestClass"; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }
};

struct TextThenInt
{
    EngineString x;
    int32_t y = -1;
    static const char* GetSerializedTypeName() { return "TestClass"; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }
};

// Stores "owner" between its two fields unless read or written without owner references.
struct OwnerBetween
{
    int32_t a = -1, owner = -1, b = -1;
    static const char* GetSerializedTypeName() { return "TestClass"; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(a, "a");
        if (!transfer.IsFlagSet(kSerializeWithoutOwnerReference))
            transfer.Transfer(owner, "owner");
        transfer.Transfer(b, "b");
    }
};
} // namespace

// What readers keep of a stored tree goes with the tree's contents: a tree object stored anew for
// another layout is checked by that layout's counts.
TEST(ConvertingReaderTest, ATreeObjectStoredAnewIsCheckedAndReadByItsNewLayout)
{
    StoredObject stored;
    TwoInts ints;
    ints.x = 1;
    ints.y = 2;
    StoredObject::Store(stored, ints);
    TwoInts readInts;
    Read(stored, readInts);
    EXPECT_EQ(readInts.x, 1);
    EXPECT_EQ(readInts.y, 2);

    // The same tree object, now a text whose count passes the object's end.
    TextThenInt text;
    text.x = EngineString("abc");
    text.y = 3;
    StoredObject::Store(stored, text);
    int32_t tooMany = 1000;
    std::memcpy(stored.bytes.data(), &tooMany, 4);
    CoreLogCapture capture;
    TextThenInt readText;
    readText.x = EngineString("kept");
    OpenedReader opened(stored);
    opened.reader.Transfer(readText, "Base");
    // Read field by field: the text is refused and the field after it left alone.
    EXPECT_TRUE(opened.reader.HasFailed());
    EXPECT_TRUE(readText.x.empty());
    EXPECT_EQ(readText.y, -1);
    EXPECT_EQ(capture.Count(kCorrupted), 1u);
}

// A class may lay its fields out by the flags: a layout found to be its own under some flags is decided
// again under others, and both reads take the fields at their stored places.
TEST(ConvertingReaderTest, ALayoutFoundUnderSomeFlagsIsDecidedAgainUnderOthers)
{
    StoredObject stored;
    OwnerBetween written;
    written.a = 1;
    written.owner = 2;
    written.b = 3;
    StoredObject::Store(stored, written);
    for (uint32_t flags : {0u, uint32_t(kSerializeWithoutOwnerReference), 0u})
    {
        SCOPED_TRACE(flags);
        OwnerBetween value;
        OpenedReader opened(stored, flags);
        opened.reader.Transfer(value, "Base");
        EXPECT_FALSE(opened.reader.HasError());
        EXPECT_EQ(value.a, 1);
        EXPECT_EQ(value.owner, flags == 0 ? 2 : -1);
        EXPECT_EQ(value.b, 3);
        // In one piece only where the stored layout is the class's own under these flags.
        EXPECT_EQ(opened.reader.GetWalkedNodeCount() == 0, flags == 0);
    }
}

namespace
{
// Classes nested Depth deep, each with a field before its inner one; the deepest stores "oldV".
template <int Depth, bool kOldNames>
struct Nest
{
    int32_t v = -1;
    Nest<Depth - 1, kOldNames> inner;
    static const char* GetSerializedTypeName() { return "Nest"; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(v, "v");
        transfer.Transfer(inner, "inner");
    }
};
template <bool kOldNames>
struct Nest<0, kOldNames>
{
    int32_t v = -1;
    static const char* GetSerializedTypeName() { return "Nest"; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(v, kOldNames ? "oldV" : "v");
    }
};

template <int Depth, bool kOldNames>
void Number(Nest<Depth, kOldNames>& nest, int32_t from)
{
    nest.v = from;
    if constexpr (Depth > 0)
        Number(nest.inner, from + 1);
}
template <int Depth, bool kOldNames>
int32_t Deepest(const Nest<Depth, kOldNames>& nest)
{
    if constexpr (Depth > 0)
        return Deepest(nest.inner);
    else
        return nest.v;
}
} // namespace

// Fields opened deeper than the reader keeps in place are still read and closed in order.
TEST(ConvertingReaderTest, FieldsNestedDeeperThanTheReadersOwnStorageAreReadAndClosed)
{
    constexpr int kDepth = 40;
    Nest<kDepth, true> written;
    Number(written, 100);
    StoredObject stored;
    StoredObject::Store(stored, written);
    // Under the reader's own rename every level is searched by name, each one opened on the stacks.
    FieldRenameRegistry renames;
    renames.Add("Nest", "oldV", "v");
    Nest<kDepth, false> value;
    OpenedReader opened(stored);
    opened.reader.SetRenameRegistry(&renames);
    opened.reader.Transfer(value, "Base");
    EXPECT_FALSE(opened.reader.HasError());
    EXPECT_EQ(opened.reader.GetFieldDepth(), 0u);
    EXPECT_EQ(value.v, 100);
    EXPECT_EQ(value.inner.inner.v, 102);
    EXPECT_EQ(Deepest(value), 100 + kDepth);
}
