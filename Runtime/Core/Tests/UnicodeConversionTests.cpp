#include "Runtime/Core/Text/ManagedStringAccess.h"
#include "Runtime/Core/Text/UTF16String.h"
#include "Runtime/Core/Text/UnicodeConversion.h"
#include "Tests/Support/CoreLogCapture.h"
#include "Tests/Support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<uint16_t> ToUTF16(const std::string& text, bool* ok = nullptr)
{
    std::vector<uint16_t> units(text.size() + 1);
    uint32_t count = 0;
    bool result = ConvertUTF8ToUTF16(text.data(), static_cast<uint32_t>(text.size()), units.data(), count);
    if (ok != nullptr)
        *ok = result;
    units.resize(count);
    return units;
}

std::string ToUTF8(const std::vector<uint16_t>& units)
{
    EngineString text;
    EXPECT_TRUE(ConvertUTF16ToUTF8(units.data(), static_cast<uint32_t>(units.size()), text));
    return std::string(text.data(), text.size());
}
} // namespace

TEST(UnicodeConversion, DecodesLegalAndRejectsIllegalUTF8)
{
    bool ok = false;
    EXPECT_EQ(ToUTF16("\xE2\x82\xAC", &ok), std::vector<uint16_t>{0x20AC});
    EXPECT_TRUE(ok);
    for (const char* illegal : {"a\xED\xA0\x80", "\xF4\x90\x80\x80", "\xC0\xAF", "\x80", "\xF8\x88\x80\x80\x80"})
    {
        EXPECT_TRUE(ToUTF16(illegal, &ok).empty()) << illegal;
        EXPECT_FALSE(ok);
    }
    // A text cut inside a sequence converts up to it.
    EXPECT_EQ(ToUTF16("ab\xC3", &ok), (std::vector<uint16_t>{'a', 'b'}));
    EXPECT_TRUE(ok);
    // Beyond the 16-bit range: U+FFFD without surrogates.
    EXPECT_EQ(ToUTF16("\xF0\x9F\x98\x80"), std::vector<uint16_t>{0xFFFD});
}

TEST(UnicodeConversion, CheckedDecodingStrictAndLenient)
{
    const uint8_t surrogate[] = {0xED, 0xA0, 0x80};
    uint16_t out[4];
    for (int strictness : {0, 1})
    {
        const uint8_t* s = surrogate;
        uint16_t* t = out;
        ConversionResult r = DecodeUTF8ToUTF16Checked(&s, surrogate + 3, &t, strictness);
        // The legality test already rejects the surrogate's encoding in both modes.
        EXPECT_EQ(r, kSourceIllegal);
        EXPECT_EQ(s, surrogate);
    }
}

TEST(UnicodeConversion, DecodesFullCodePointsTo32Bits)
{
    const char text[] = "a\xF0\x9F\x98\x80";
    uint32_t units[8];
    uint32_t count = 0;
    ASSERT_TRUE(ConvertUTF8ToUTF32(text, 5, units, count));
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(units[1], 0x1F600u);

    dynamic_array<uint32_t> values;
    values.push_back(0x41);
    values.push_back(0x1F600);
    values.push_back(0x200000);
    EngineString back;
    ASSERT_TRUE(ConvertUTF32ToUTF8(values, back));
    EXPECT_EQ(std::string(back.c_str()), "A\xF0\x9F\x98\x80\xEF\xBF\xBD");
}

TEST(UnicodeConversion, EncodesUnpairedSurrogatesLeniently)
{
    EXPECT_EQ(ToUTF8({0xD83D, 0x0041}), "\xED\xA0\xBD\x41");
    EXPECT_EQ(ToUTF8({0xDE00}), "\xED\xB8\x80");
    EXPECT_EQ(ToUTF8({0xD83D, 0xDE00}), "\xF0\x9F\x98\x80");
    EXPECT_EQ(ToUTF8({0xD83D}), "\xED\xA0\xBD");

    const uint16_t pairless[] = {0xD83D, 0x0041};
    const uint16_t* s = pairless;
    uint8_t out[16];
    uint8_t* t = out;
    EXPECT_EQ(EncodeUTF16ToUTF8Checked(&s, pairless + 2, &t, out + 16, 0), kSourceIllegal);
    EXPECT_EQ(s, pairless);

    // A full target stops before the character.
    const uint16_t euro[] = {'a', 0x20AC};
    s = euro;
    t = out;
    EXPECT_EQ(EncodeUTF16ToUTF8(&s, euro + 2, &t, out + 3), kTargetExhausted);
    EXPECT_EQ(s, euro + 1);
    EXPECT_EQ(t, out + 1);
}

TEST(UnicodeConversion, ValidatesUTF8Forms)
{
    EXPECT_TRUE(IsValidUTF8("a\xC3\xA9\xE2\x82\xAC\xED\xA0\x80", 9));
    EXPECT_FALSE(IsValidUTF8("\xC0\x80", 2));
    EXPECT_FALSE(IsValidUTF8("\xE0\x80\x80", 3));
    EXPECT_FALSE(IsValidUTF8("\xE2\x82", 2));
    EXPECT_FALSE(IsValidUTF8("\xBF", 1));
}

TEST(UTF16String, OwnsConvertedTextAndViewsManagedStrings)
{
    UTF16String empty("");
    EXPECT_EQ(empty.text, nullptr);
    EXPECT_FALSE(empty.owned);

    UTF16String abc("abc");
    EXPECT_TRUE(abc.owned);
    ASSERT_EQ(abc.length, 3);
    EXPECT_EQ(abc.text[2], 'c');

    std::vector<uint32_t> storage(8);
    auto* managed = reinterpret_cast<ManagedString*>(storage.data());
    managed->length = 5;
    uint16_t* chars = &managed->firstChar;
    for (int i = 0; i < 5; ++i)
        chars[i] = static_cast<uint16_t>('v' + i);
    UTF16String view(managed, kLabelUTF16String);
    EXPECT_FALSE(view.owned);
    EXPECT_EQ(view.length, 5);
    EXPECT_EQ(view.text, chars);

    UTF16String copy(view);
    EXPECT_TRUE(copy.owned);
    EXPECT_NE(copy.text, chars);
    EXPECT_EQ(copy.text[4], 'z');

    copy = "\xE2\x82\xAC!";
    ASSERT_EQ(copy.length, 2);
    EXPECT_EQ(copy.text[0], 0x20AC);
    copy = static_cast<const ManagedString*>(nullptr);
    EXPECT_EQ(copy.text, nullptr);
    EXPECT_EQ(copy.ToManagedString(), nullptr);
}

TEST(UTF16String, TheManagedCopyIsMadeUnderTheLabelAndNotWhenMemoryIsRefused)
{
    static std::vector<uint16_t> handedOver;
    static int calls;
    handedOver.clear();
    calls = 0;
    alignas(4) static uint8_t made[16];
    SetManagedStringHooks(nullptr,
                          [](const uint16_t* units) -> ManagedString*
                          {
                              ++calls;
                              for (const uint16_t* unit = units; *unit != 0; ++unit)
                                  handedOver.push_back(*unit);
                              return reinterpret_cast<ManagedString*>(made);
                          });

    CountingAllocator counting;
    UTF16String abc("abc", counting.Label());
    counting.ResetCounts();
    EXPECT_EQ(abc.ToManagedString(), reinterpret_cast<ManagedString*>(made));
    EXPECT_EQ(handedOver, (std::vector<uint16_t>{'a', 'b', 'c'}));
    // The terminated copy: one request of four units under the string's label, freed again.
    EXPECT_EQ(counting.allocations, 1u);
    EXPECT_EQ(counting.lastSize, 8u);
    EXPECT_EQ(counting.frees, 1u);
    EXPECT_EQ(counting.LiveBlocks(), 1u);

    counting.refuse = true;
    {
        CoreLogCapture capture;
        EXPECT_EQ(abc.ToManagedString(), nullptr);
    }
    EXPECT_EQ(calls, 1);
    counting.refuse = false;
    SetManagedStringHooks(nullptr, nullptr);
}
