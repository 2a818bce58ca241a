#include "Runtime/Core/Utility/FourWideBoxes.h"

#include <emmintrin.h>

WideRecord9 ExtractWideRecord(const WideBlock9* blocks, uint32_t element)
{
    const WideBlock9& block = blocks[element / 4];
    uint32_t lane = element % 4;
    WideRecord9 record;
    for (int field = 0; field < 8; ++field)
        record.values[field] = block.fields[field][lane].asFloat;
    record.flag = block.fields[8][lane].asWord != 0;
    return record;
}

std::pair<bool, uint32_t> FindFirstOverlappingBox(const FourWideVector3& centers, const FourWideVector3& extents,
                                                  const BoxListEntry* boxes, uint32_t count)
{
    const __m128 signless = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 cx = _mm_loadu_ps(centers.x), cy = _mm_loadu_ps(centers.y), cz = _mm_loadu_ps(centers.z);
    const __m128 ex = _mm_loadu_ps(extents.x), ey = _mm_loadu_ps(extents.y), ez = _mm_loadu_ps(extents.z);
    for (uint32_t i = 0; i < count; ++i)
    {
        const BoxListEntry& box = boxes[i];
        // Most listed boxes miss on the first axis: the other two are tested only when it passes.
        __m128 dx = _mm_and_ps(_mm_sub_ps(cx, _mm_set1_ps(box.centerX)), signless);
        __m128 inX = _mm_cmple_ps(dx, _mm_add_ps(ex, _mm_set1_ps(box.extentX)));
        if (_mm_movemask_ps(inX) == 0)
            continue;
        __m128 dy = _mm_and_ps(_mm_sub_ps(cy, _mm_set1_ps(box.centerY)), signless);
        __m128 dz = _mm_and_ps(_mm_sub_ps(cz, _mm_set1_ps(box.centerZ)), signless);
        __m128 inY = _mm_cmple_ps(dy, _mm_add_ps(ey, _mm_set1_ps(box.extentY)));
        __m128 inZ = _mm_cmple_ps(dz, _mm_add_ps(ez, _mm_set1_ps(box.extentZ)));
        if (_mm_movemask_ps(_mm_and_ps(_mm_and_ps(inX, inY), inZ)) != 0)
            return {true, i};
    }
    return {false, 0};
}
