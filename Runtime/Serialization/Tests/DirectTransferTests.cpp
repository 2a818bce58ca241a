#include "Runtime/Core/Text/Hash128.h"
#include "Runtime/Serialization/Tests/TransferTestSupport.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

using namespace transfertest;

namespace
{
const char kCorrupted[] = "The file 'MemoryStream' is corrupted!";

struct TextThenInt
{
    EngineString text;
    int32_t value = 0;
    static const char* GetSerializedTypeName() { return "TextThenInt"; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(text, "text");
        transfer.Transfer(value, "value");
    }
};

struct IntThenBytes
{
    int32_t value = 0;
    dynamic_array<uint8_t> bytes{kLabelTempAlloc};
    int32_t after = 0;
    static const char* GetSerializedTypeName() { return "IntThenBytes"; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(value, "value");
        transfer.Transfer(bytes, "bytes");
        transfer.Transfer(after, "after");
    }
};

struct Element
{
    int16_t a = 0;
    uint8_t b = 0;
    static const char* GetSerializedTypeName() { return "Element"; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(a, "a");
        transfer.Transfer(b, "b");
    }
};

struct Typeless
{
    dynamic_array<uint8_t> payload{kLabelTempAlloc};
    int32_t after = 0;
    static const char* GetSerializedTypeName() { return "Typeless"; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        TransferTypelessBytes(transfer, payload, "payload");
        transfer.Transfer(after, "after");
    }
};

// One field of every kind the direct visitors move.
struct EveryKind
{
    bool flag = false;
    char letter = 0;
    uint8_t u8 = 0;
    int8_t s8 = 0;
    uint16_t u16 = 0;
    int16_t s16 = 0;
    int32_t s32 = 0;
    uint32_t u32 = 0;
    float f = 0;
    int64_t s64 = 0;
    uint64_t u64 = 0;
    double d = 0;
    EngineString text;
    EngineString emptyText;
    dynamic_array<int32_t> ints{kLabelTempAlloc};
    dynamic_array<int32_t> noInts{kLabelTempAlloc};
    dynamic_array<Element> elements{kLabelTempAlloc};
    dynamic_array<bool> flags{kLabelTempAlloc};
    PPtr<Object> reference;
    dynamic_array<uint8_t> blob{kLabelTempAlloc};
    StreamingInfo streamed;
    Hash128 hash;
    Element nested;

    static const char* GetSerializedTypeName() { return "EveryKind"; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(flag, "flag");
        transfer.Transfer(letter, "letter");
        transfer.Transfer(u8, "u8");
        transfer.Transfer(s8, "s8");
        transfer.Align();
        transfer.Transfer(u16, "u16");
        transfer.Transfer(s16, "s16");
        transfer.Transfer(s32, "s32");
        transfer.Transfer(u32, "u32");
        transfer.Transfer(f, "f");
        transfer.Transfer(s64, "s64");
        transfer.Transfer(u64, "u64");
        transfer.Transfer(d, "d");
        transfer.Transfer(text, "text");
        transfer.Transfer(emptyText, "emptyText");
        transfer.Transfer(ints, "ints");
        transfer.Transfer(noInts, "noInts");
        transfer.Transfer(elements, "elements");
        transfer.Transfer(flags, "flags");
        transfer.Transfer(reference, "reference");
        TransferTypelessBytes(transfer, blob, "blob");
        transfer.TransferStreamingInfo(0, "streamed", streamed);
        transfer.Transfer(hash, "hash");
        transfer.Transfer(nested, "nested");
        transfer.Align();
    }

    void Fill()
    {
        flag = true;
        letter = 'q';
        u8 = 0xFE;
        s8 = -5;
        u16 = 0xBEEF;
        s16 = -1234;
        s32 = -70000;
        u32 = 0xDEADBEEF;
        f = 1.5f;
        s64 = -(int64_t(1) << 40);
        u64 = 0x0123456789ABCDEFull;
        d = -2.25;
        text.assign("seventeen letters");
        for (int32_t i : {1, -2, 300000})
            ints.push_back(i);
        elements.push_back(Element{-3, 7});
        elements.push_back(Element{1000, 200});
        flags.push_back(true);
        flags.push_back(false);
        flags.push_back(true);
        reference.SetInstanceID(-42);
        for (uint8_t b : {9, 8, 7, 6, 5})
            blob.push_back(b);
        streamed.offset = 128;
        streamed.size = 4096;
        streamed.path.assign("archive:/cab/file.resS");
        for (int i = 0; i < 16; ++i)
            hash.u.bytes[i] = uint8_t(i * 17);
        nested = Element{-1, 1};
    }
};

struct ByteThenPad
{
    uint8_t byte = 0;
    static const char* GetSerializedTypeName() { return "ByteThenPad"; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(byte, "byte");
        transfer.Align();
    }
};

std::vector<uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<uint8_t> bytes;
    for (int v : values)
        bytes.push_back(uint8_t(v));
    return bytes;
}
} // namespace

TEST(DirectTransfer, AStringThenAnIntIsLengthCharactersPaddingThenTheInt)
{
    TextThenInt value;
    value.text.assign("abc");
    value.value = 7;
    EXPECT_EQ(WriteBytes(value), Bytes({3, 0, 0, 0, 0x61, 0x62, 0x63, 0, 7, 0, 0, 0}));
}

TEST(DirectTransfer, StringsArePaddedToFourBytes)
{
    struct Case
    {
        const char* text;
        size_t size;
    };
    for (Case c : {Case{"", 4}, Case{"abcd", 8}, Case{"abcde", 12}, Case{"a", 8}})
    {
        EngineString text(c.text);
        std::vector<uint8_t> bytes = WriteBytes(text);
        ASSERT_EQ(bytes.size(), c.size) << c.text;
        EXPECT_EQ(bytes[0], std::strlen(c.text));
        for (size_t i = 4 + std::strlen(c.text); i < bytes.size(); ++i)
            EXPECT_EQ(bytes[i], 0) << c.text;
        EngineString back("previous longer text");
        EXPECT_EQ(ReadBytes(bytes, back), int64_t(c.size));
        EXPECT_STREQ(back.c_str(), c.text);
    }
}

TEST(DirectTransfer, AByteArrayIsPackedAndPaddedOnceAfterTheWhole)
{
    IntThenBytes value;
    value.value = 1;
    for (uint8_t b : {0xA, 0xB, 0xC})
        value.bytes.push_back(b);
    value.after = 2;
    EXPECT_EQ(WriteBytes(value), Bytes({1, 0, 0, 0, 3, 0, 0, 0, 0xA, 0xB, 0xC, 0, 2, 0, 0, 0}));
}

TEST(DirectTransfer, AReferenceWithoutPersistentReferencesIsTheIdAndEightZeroBytes)
{
    PPtr<Object> reference = PPtr<Object>::FromInstanceID(-6);
    std::vector<uint8_t> bytes = WriteBytes(reference);
    EXPECT_EQ(bytes, Bytes({0xFA, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}));
    // The reader takes the id from the file-id slot and skips the path id, whatever it holds.
    bytes[4] = 0x55;
    PPtr<Object> back;
    EXPECT_EQ(ReadBytes(bytes, back), 12);
    EXPECT_EQ(back.GetInstanceID(), -6);
}

TEST(DirectTransfer, WriteThenReadReproducesEveryFieldKind)
{
    EveryKind written;
    written.Fill();
    std::vector<uint8_t> bytes = WriteBytes(written);
    EXPECT_EQ(bytes.size() % 4, 0u);

    EveryKind read;
    read.noInts.push_back(99);
    read.emptyText.assign("not empty before");
    EXPECT_EQ(ReadBytes(bytes, read), int64_t(bytes.size()));
    EXPECT_EQ(read.flag, true);
    EXPECT_EQ(read.letter, 'q');
    EXPECT_EQ(read.u8, 0xFE);
    EXPECT_EQ(read.s8, -5);
    EXPECT_EQ(read.u16, 0xBEEF);
    EXPECT_EQ(read.s16, -1234);
    EXPECT_EQ(read.s32, -70000);
    EXPECT_EQ(read.u32, 0xDEADBEEFu);
    EXPECT_EQ(read.f, 1.5f);
    EXPECT_EQ(read.s64, written.s64);
    EXPECT_EQ(read.u64, written.u64);
    EXPECT_EQ(read.d, -2.25);
    EXPECT_STREQ(read.text.c_str(), "seventeen letters");
    EXPECT_TRUE(read.emptyText.empty());
    ASSERT_EQ(read.ints.size(), 3u);
    EXPECT_EQ(read.ints[2], 300000);
    EXPECT_TRUE(read.noInts.empty());
    ASSERT_EQ(read.elements.size(), 2u);
    EXPECT_EQ(read.elements[1].a, 1000);
    EXPECT_EQ(read.elements[1].b, 200);
    ASSERT_EQ(read.flags.size(), 3u);
    EXPECT_TRUE(read.flags[0] && !read.flags[1] && read.flags[2]);
    EXPECT_EQ(read.reference.GetInstanceID(), -42);
    ASSERT_EQ(read.blob.size(), 5u);
    EXPECT_EQ(read.blob[4], 5);
    EXPECT_EQ(read.streamed.offset, 128u);
    EXPECT_EQ(read.streamed.size, 4096u);
    EXPECT_STREQ(read.streamed.path.c_str(), "archive:/cab/file.resS");
    EXPECT_EQ(read.hash, written.hash);
    EXPECT_EQ(read.nested.a, -1);
    // The same bytes again: nothing was left out or added.
    EXPECT_EQ(WriteBytes(read), bytes);
}

TEST(DirectTransfer, TypelessDataOfNothingIsOnlyItsCount)
{
    Typeless value;
    value.after = 9;
    EXPECT_EQ(WriteBytes(value), Bytes({0, 0, 0, 0, 9, 0, 0, 0}));
}

TEST(DirectTransfer, TypelessDataWithoutDestinationSkipsThePayloadAndItsPadding)
{
    std::vector<uint8_t> bytes = Bytes({5, 0, 0, 0, 1, 2, 3, 4, 5, 0, 0, 0, 9, 0, 0, 0});
    dynamic_array<uint8_t> buffer(kLabelTempAlloc);
    buffer.assign(bytes.data(), bytes.data() + bytes.size());
    MemoryBlockSource source(&buffer);
    DirectReader reader;
    reader.Init(&source, 0, buffer.size());
    uint32_t count = 0;
    reader.TypelessData(&count, "payload");
    EXPECT_EQ(count, 5u);
    reader.ReadTypelessData(count, nullptr);
    int32_t after = 0;
    reader.Transfer(after);
    EXPECT_EQ(after, 9);
    EXPECT_EQ(reader.End(), 16u);
}

TEST(SwappingDirectReader, ReversesMultiByteScalarsButNotBytes)
{
    int32_t value = 0;
    EXPECT_EQ(ReadBytesWith<SwappingDirectReader>(Bytes({0, 0, 0, 5}), value), 4);
    EXPECT_EQ(value, 5);

    ByteThenPad padded;
    EXPECT_EQ(ReadBytesWith<SwappingDirectReader>(Bytes({5, 0, 0, 0}), padded), 4);
    EXPECT_EQ(padded.byte, 5);
}

TEST(SwappingDirectReader, ReadsTheBigEndianFormOfEveryFieldKind)
{
    EveryKind written;
    written.Fill();
    // The big-endian form, built field by field from the little-endian one.
    std::vector<uint8_t> little = WriteBytes(written);
    std::vector<uint8_t> big = little;
    size_t at = 0;
    auto swap = [&](size_t n)
    {
        std::reverse(big.begin() + long(at), big.begin() + long(at + n));
        at += n;
    };
    auto skip = [&](size_t n) { at += n; };
    skip(4);                            // bool, char, UInt8, SInt8
    swap(2);                            // u16
    swap(2);                            // s16
    swap(4);                            // s32
    swap(4);                            // u32
    swap(4);                            // f
    swap(8);                            // s64
    swap(8);                            // u64
    swap(8);                            // d
    swap(4), skip(20);                  // "seventeen letters" and padding
    swap(4);                            // empty text
    swap(4), swap(4), swap(4), swap(4); // ints
    swap(4);                            // no ints
    swap(4);                            // elements
    swap(2), skip(1), swap(2), skip(1), skip(2);
    swap(4), skip(3), skip(1);  // flags
    swap(4), skip(8);           // reference: id, path id skipped
    swap(4), skip(5), skip(3);  // blob
    swap(4), swap(4);           // streaming offset and size
    swap(4), skip(22), skip(2); // path
    skip(16);                   // hash
    swap(2), skip(1), skip(1);  // nested and the final Align
    ASSERT_EQ(at, big.size());

    EveryKind read;
    EXPECT_EQ(ReadBytesWith<SwappingDirectReader>(big, read), int64_t(big.size()));
    EXPECT_EQ(WriteBytes(read), little);
}

TEST(DirectReader, RefusesCountsTheRangeCannotHold)
{
    // A count followed by eight bytes; -1 marks a refused read, which leaves its container empty.
    struct Case
    {
        std::vector<uint8_t> bytes;
        int64_t intsEnd, textEnd, typelessEnd;
        size_t messages;
    };
    for (const Case& c : {Case{Bytes({3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}), -1, 8, 12, 1},
                          Case{Bytes({8, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}), -1, 12, -1, 3},
                          Case{Bytes({9, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}), -1, -1, -1, 3},
                          Case{Bytes({0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3, 4, 5, 6, 7, 8}), -1, -1, -1, 3},
                          Case{Bytes({2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}), 12, 8, 12, 0}})
    {
        SCOPED_TRACE(testing::Message() << "count " << int(c.bytes[0]));
        CoreLogCapture log;
        dynamic_array<int32_t> ints(kLabelTempAlloc);
        ints.push_back(77);
        EngineString text("kept?");
        Typeless typeless;
        EXPECT_EQ(ReadBytes(c.bytes, ints), c.intsEnd);
        EXPECT_EQ(ints.empty(), c.intsEnd < 0);
        if (c.intsEnd < 0)
        {
            EXPECT_EQ(ints.capacity(), 0u);
        }
        EXPECT_EQ(ReadBytes(c.bytes, text), c.textEnd);
        EXPECT_EQ(text.empty(), c.textEnd < 0);
        EXPECT_EQ(ReadBytes(c.bytes, typeless), c.typelessEnd);
        EXPECT_EQ(log.Count(kCorrupted), c.messages);
    }
}

TEST(DirectReader, ReadingPastTheEndDeliversZerosAndFails)
{
    CoreLogCapture log;
    EveryKind read;
    read.Fill();
    std::vector<uint8_t> bytes = WriteBytes(read);
    bytes.resize(40);
    EveryKind truncated;
    EXPECT_EQ(ReadBytes(bytes, truncated), -1);
    EXPECT_TRUE(truncated.text.empty());
    EXPECT_TRUE(truncated.ints.empty());
    EXPECT_EQ(truncated.reference.GetInstanceID(), 0);
    EXPECT_GE(log.Count(kCorrupted), 1u);
}
