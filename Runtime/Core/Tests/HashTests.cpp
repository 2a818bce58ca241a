#include "Runtime/Core/Text/ManagedStringAccess.h"
#include "Runtime/Core/Utility/CityHash.h"
#include "Runtime/Core/Utility/Crc32.h"
#include "Runtime/Core/Utility/SpookyHash.h"
#include "Tests/Support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// The reference files' input: a 1 MiB buffer from a fixed 64-bit generator.
std::vector<uint8_t> CityReferenceInput()
{
    std::vector<uint8_t> data(1u << 20);
    const uint64_t k0 = 0xc3a5c85c97cb3127ull;
    uint64_t a = 9, b = 777;
    for (uint64_t i = 0; i < data.size(); ++i)
    {
        a += b;
        b += a;
        a = (a ^ (a >> 41)) * k0;
        b = (b ^ (b >> 41)) * k0 + i;
        data[i] = static_cast<uint8_t>(b >> 37);
    }
    return data;
}

std::vector<std::string> DataLines(const char* name)
{
    std::ifstream in(SourceTreePath(std::string("Runtime/Core/Tests/Data/") + name));
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#')
            lines.push_back(line);
    return lines;
}

uint64_t Hex(const std::string& s)
{
    return std::strtoull(s.c_str(), nullptr, 16);
}

// A managed string laid out as the runtime lays it out.
struct FakeManagedString
{
    explicit FakeManagedString(const std::u16string& text) : storage(4 + text.size() + 1)
    {
        auto* s = reinterpret_cast<ManagedString*>(storage.data());
        s->length = static_cast<int32_t>(text.size());
        std::copy(text.begin(), text.end(), &s->firstChar);
    }
    const ManagedString* get() const { return reinterpret_cast<const ManagedString*>(storage.data()); }
    std::vector<uint32_t> storage;
};
} // namespace

TEST(CityHash, MatchesEveryReferenceCase)
{
    std::vector<uint8_t> data = CityReferenceInput();
    std::vector<std::string> lines = DataLines("cityhash-v1.1.txt");
    ASSERT_EQ(lines.size(), 150u);
    const uint64_t seed0 = 1234567, seed1 = 0xc3a5c85c97cb3127ull;
    for (const std::string& line : lines)
    {
        std::istringstream in(line);
        std::string index, offset, length, f[8];
        in >> index >> offset >> length;
        for (std::string& field : f)
            in >> field;
        const uint8_t* p = data.data() + std::stoul(offset);
        uint32_t n = static_cast<uint32_t>(std::stoul(length));
        SCOPED_TRACE("case " + index + " length " + length);
        EXPECT_EQ(CityHash64(p, n), Hex(f[0]));
        EXPECT_EQ(CityHash64WithSeed(p, n, seed0), Hex(f[1]));
        EXPECT_EQ(CityHash64WithSeeds(p, n, seed0, seed1), Hex(f[2]));
        CityHash128Value h = CityHash128(p, n);
        EXPECT_EQ(h.low, Hex(f[3]));
        EXPECT_EQ(h.high, Hex(f[4]));
        CityHash128Value hs = CityHash128WithSeed(p, n, {seed0, seed1});
        EXPECT_EQ(hs.low, Hex(f[5]));
        EXPECT_EQ(hs.high, Hex(f[6]));
        EXPECT_EQ(CityHash32(p, n), static_cast<uint32_t>(Hex(f[7])));
    }
}

TEST(SpookyHash, MatchesReferenceOnBothPathsAndStreams)
{
    uint8_t message[256];
    for (int i = 0; i < 256; ++i)
        message[i] = static_cast<uint8_t>(i + 128);
    std::vector<std::string> lines = DataLines("spookyhash-v2.txt");
    ASSERT_EQ(lines.size(), 256u);
    for (const std::string& line : lines)
    {
        std::istringstream in(line);
        uint32_t n;
        std::string expected;
        in >> n >> expected;
        SCOPED_TRACE("length " + std::to_string(n));
        uint64_t h1 = 0, h2 = 0;
        SpookyHash::Hash128(message, n, &h1, &h2);
        EXPECT_EQ(static_cast<uint32_t>(h1), static_cast<uint32_t>(Hex(expected)));

        SpookyHash stream;
        stream.Init(0, 0);
        for (uint32_t i = 0; i < n; ++i)
            stream.Update(message + i, 1);
        uint64_t s1, s2;
        stream.Final(&s1, &s2);
        EXPECT_EQ(s1, h1);
        EXPECT_EQ(s2, h2);
    }
}

TEST(SpookyHash, ShortPathEndsAtTheBufferSize)
{
    uint8_t message[192];
    for (int i = 0; i < 192; ++i)
        message[i] = static_cast<uint8_t>(i * 7);
    for (uint32_t n : {191u, 192u})
    {
        uint64_t a1 = 5, a2 = 6, b1 = 5, b2 = 6;
        SpookyHash::Hash128(message, n, &a1, &a2);
        SpookyHash::Short(message, n, &b1, &b2);
        EXPECT_EQ(a1 == b1 && a2 == b2, n == 191) << n;
    }
    // Unaligned input hashes like the aligned copy.
    std::vector<uint8_t> shifted(300);
    std::copy(message, message + 192, shifted.begin() + 3);
    uint64_t a1 = 0, a2 = 0, b1 = 0, b2 = 0;
    SpookyHash::Hash128(message, 192, &a1, &a2);
    SpookyHash::Hash128(shifted.data() + 3, 192, &b1, &b2);
    EXPECT_EQ(a1, b1);
    EXPECT_EQ(a2, b2);
}

TEST(SpookyHash, Hash128ChainsDependOnOrder)
{
    uint32_t value = 42;
    uint8_t flag = 1;
    Hash128 first, second;
    HashInto(first, &value, sizeof(value));
    HashInto(first, &flag, sizeof(flag));
    HashInto(second, &flag, sizeof(flag));
    HashInto(second, &value, sizeof(value));
    EXPECT_NE(first, second);
    EXPECT_NE(first, Hash128());
}

TEST(Crc32, StandardValues)
{
    EXPECT_EQ(Crc32Finish(Crc32Begin()), 0u);
    EXPECT_EQ(Crc32("123456789", 9), 0xCBF43926u);
    uint32_t running = Crc32Update(Crc32Begin(), "1234", 4);
    EXPECT_EQ(Crc32Finish(Crc32Update(running, "56789", 5)), 0xCBF43926u);
    EXPECT_EQ(Crc32OfCString(nullptr), 0u);
    EXPECT_EQ(Crc32OfCString(""), 0u);
    EXPECT_EQ(Crc32OfCString("123456789"), 0xCBF43926u);
}

TEST(Crc32, ManagedStringsHashTheirUtf8Form)
{
    EXPECT_EQ(Crc32OfManagedString(nullptr), 0u);
    FakeManagedString ascii(u"_MainTex");
    EXPECT_EQ(Crc32OfManagedString(ascii.get()), Crc32OfCString("_MainTex"));
    FakeManagedString accented(u"caf\u00e9 \u20ac");
    EXPECT_EQ(Crc32OfManagedString(accented.get()), Crc32OfCString("caf\xC3\xA9 \xE2\x82\xAC"));
}
