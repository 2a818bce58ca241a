#include "Runtime/Graphics/Formats/TextureFormat.h"

#include <gtest/gtest.h>

TEST(BlitterLayoutRecord, FormatsWithoutARecordConvertAsRGBA32AndSaySo)
{
    struct Case
    {
        int32_t format;
        bool hasOwnRecord;
        int32_t pixelSize;
    };
    const Case cases[] = {
        {kTexFormatRGBA32, true, 4},
        {1, true, 1},
        {3, true, 3},
        {17, true, 8},
        {23, true, 12},
        {62, true, 2},
        {63, true, 1},
        {1000, true, 4},
        {1002, true, 2},
        {22, false, 4},
        {10, false, 4},
        {0, false, 4},
        {-1, false, 4},
        {5000, false, 4},
    };
    for (const Case& c : cases)
    {
        bool hasOwnRecord = !c.hasOwnRecord;
        const TextureFormatLayout& layout = GetBlitterPixelFormat(c.format, hasOwnRecord);
        EXPECT_EQ(hasOwnRecord, c.hasOwnRecord) << c.format;
        EXPECT_EQ(layout.pixelSize, c.pixelSize) << c.format;
        EXPECT_EQ(&layout, &GetBlitterPixelFormat(c.format)) << c.format;
    }
    // Format 22 (two bytes per pixel) is read with the RGBA32 record: rows must be sized from the record.
    bool hasOwnRecord = true;
    const TextureFormatLayout& fallback = GetBlitterPixelFormat(22, hasOwnRecord);
    EXPECT_EQ(fallback.r.shift, 0);
    EXPECT_EQ(fallback.a.shift, 24);
}
