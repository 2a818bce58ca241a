#include "Runtime/Core/Memory/PaddedBlockHeader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

TEST(PaddedBlockHeader, LayoutAndRecoveryOverAlignmentsAndBufferOffsets)
{
    const size_t size = 40;
    const size_t offsets[] = {0, 4, 8, 12, 20, 60, 124, 4092};
    for (size_t alignment = 16; alignment <= 4096; alignment *= 2)
    {
        for (size_t offset : offsets)
        {
            size_t rawSize = 0;
            ASSERT_TRUE(PaddedBlockHeader::RawSize(size, alignment, &rawSize));
            EXPECT_EQ(rawSize, size + alignment + 3);
            std::vector<uint8_t> storage(rawSize + 8192);
            uintptr_t base = (reinterpret_cast<uintptr_t>(storage.data()) + 4095) & ~uintptr_t(4095);
            uint8_t* raw = reinterpret_cast<uint8_t*>(base + offset);
            std::memset(raw, 0x11, rawSize);

            uint32_t pad = uint32_t(alignment - 1 - ((base + offset + 3) % alignment));
            EXPECT_EQ(PaddedBlockHeader::PadFor(raw, alignment), pad);
            void* p = PaddedBlockHeader::Layout(raw, size, alignment);
            SCOPED_TRACE(testing::Message() << "alignment " << alignment << " offset " << offset);
            EXPECT_EQ(p, raw + pad + 4);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u);
            if (pad != 0)
            {
                for (uint32_t i = 0; i + 4 < pad; ++i)
                    ASSERT_EQ(raw[i], PaddedBlockHeader::kPadFill) << i;
                uint32_t stored;
                std::memcpy(&stored, raw + pad - 4, 4);
                EXPECT_EQ(stored, pad);
            }
            uint32_t header;
            std::memcpy(&header, raw + pad, 4);
            EXPECT_EQ(header, uint32_t(size << 1) | (pad != 0 ? 1u : 0u));
            EXPECT_EQ(PaddedBlockHeader::GetSize(p), size);
            EXPECT_EQ(PaddedBlockHeader::GetPad(p), pad);
            EXPECT_EQ(PaddedBlockHeader::GetRawBuffer(p), raw);
            // The caller's bytes start untouched.
            EXPECT_EQ(static_cast<uint8_t*>(p)[0], 0x11);
        }
    }
}

TEST(PaddedBlockHeader, SizesThatWrapOrOutgrowTheHeaderWordAreRefused)
{
    struct Case
    {
        size_t size;
        size_t alignment;
        bool fits;
    };
    const Case cases[] = {
        {0, 16, true},
        {PaddedBlockHeader::kMaxSize, 16, true},
        {PaddedBlockHeader::kMaxSize + 1, 16, false},
        {SIZE_MAX - 18, 16, false},
        {SIZE_MAX - 2, 1, false},
        {1000, SIZE_MAX - 1000, false},
    };
    for (const Case& c : cases)
    {
        size_t raw = 0;
        EXPECT_EQ(PaddedBlockHeader::RawSize(c.size, c.alignment, &raw), c.fits) << c.size << " " << c.alignment;
    }
}
