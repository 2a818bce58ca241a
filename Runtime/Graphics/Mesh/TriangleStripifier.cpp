#include "Runtime/Graphics/Mesh/TriangleStripifier.h"

#include "Runtime/Core/Memory/LabelledAllocation.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <emmintrin.h>

namespace
{
// One counting-sort pass over a key byte: each item to the next place of its byte's bucket, keeping
// their order. Consecutive items often share a byte, and one running counter would make each store wait
// on the last; so the input is cut into four runs, each counted and placed with counters of its own
// (run r's part of a bucket follows runs 0 to r - 1's), which keeps the order and four chains apart.
// In signed mode the top byte's negative keys (128..255) come first.
constexpr uint32_t kRuns = 4;

template <uint32_t Shift, typename Read, typename Write>
void RadixPass(uint32_t count, bool negativeFirst, Read read, Write write)
{
    const uint32_t run = count / kRuns;
    const uint32_t last = (kRuns - 1) * run;
    uint32_t counts[kRuns][256];
    std::memset(counts, 0, sizeof(counts));
    for (uint32_t i = 0; i < run; ++i)
    {
#pragma GCC unroll 4
        for (uint32_t r = 0; r < kRuns; ++r)
            ++counts[r][(read.Key(r * run + i) >> Shift) & 0xFF];
    }
    for (uint32_t i = last + run; i < count; ++i)
        ++counts[kRuns - 1][(read.Key(i) >> Shift) & 0xFF];

    uint32_t offsets[kRuns][256];
    const uint32_t first = negativeFirst ? 128 : 0;
    uint32_t position = 0;
    for (uint32_t b = 0; b < 256; ++b)
    {
        const uint32_t bucket = (b + first) & 0xFF;
        for (uint32_t r = 0; r < kRuns; ++r)
        {
            offsets[r][bucket] = position;
            position += counts[r][bucket];
        }
    }

    for (uint32_t i = 0; i < run; ++i)
    {
#pragma GCC unroll 4
        for (uint32_t r = 0; r < kRuns; ++r)
        {
            const uint32_t key = read.Key(r * run + i);
            write(offsets[r][(key >> Shift) & 0xFF]++, key, read.Rank(r * run + i));
        }
    }
    for (uint32_t i = last + run; i < count; ++i)
    {
        const uint32_t key = read.Key(i);
        write(offsets[kRuns - 1][(key >> Shift) & 0xFF]++, key, read.Rank(i));
    }
}

// The first pass reads the keys through the ranks; later ones read the pairs the last pass wrote.
struct ReadThroughRanks
{
    const uint32_t* __restrict ranks;
    const uint32_t* __restrict keys;
    uint32_t Key(uint32_t i) const { return keys[ranks[i]]; }
    uint32_t Rank(uint32_t i) const { return ranks[i]; }
};

// Ranks still 0, 1, ..., count - 1 name the keys' own places.
struct ReadInPlace
{
    const uint32_t* __restrict keys;
    uint32_t Key(uint32_t i) const { return keys[i]; }
    uint32_t Rank(uint32_t i) const { return i; }
};

struct ReadPairs
{
    const RadixSort::KeyRank* __restrict pairs;
    uint32_t Key(uint32_t i) const { return pairs[i].key; }
    uint32_t Rank(uint32_t i) const { return pairs[i].rank; }
};

struct WritePairs
{
    RadixSort::KeyRank* __restrict pairs;
    void operator()(uint32_t at, uint32_t key, uint32_t rank) const { pairs[at] = {key, rank}; }
};

// The last pass needs only the ranks.
struct WriteRanks
{
    uint32_t* __restrict ranks;
    void operator()(uint32_t at, uint32_t, uint32_t rank) const { ranks[at] = rank; }
};

template <typename Read, typename Write>
void RadixPassOfByte(uint32_t byte, uint32_t count, bool signedKeys, Read read, Write write)
{
    switch (byte)
    {
    case 0:
        RadixPass<0>(count, false, read, write);
        break;
    case 1:
        RadixPass<8>(count, false, read, write);
        break;
    case 2:
        RadixPass<16>(count, false, read, write);
        break;
    default:
        RadixPass<24>(count, signedKeys, read, write);
        break;
    }
}

// The bits in which some keys differ, four keys at a time.
uint32_t VaryingBits(const uint32_t* keys, uint32_t count)
{
    __m128i any = _mm_setzero_si128();
    __m128i all = _mm_set1_epi32(-1);
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4)
    {
        const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(keys + i));
        any = _mm_or_si128(any, four);
        all = _mm_and_si128(all, four);
    }
    uint32_t anyLanes[4];
    uint32_t allLanes[4];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(anyLanes), any);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(allLanes), all);
    uint32_t anyBits = anyLanes[0] | anyLanes[1] | anyLanes[2] | anyLanes[3];
    uint32_t allBits = allLanes[0] & allLanes[1] & allLanes[2] & allLanes[3];
    for (; i < count; ++i)
    {
        anyBits |= keys[i];
        allBits &= keys[i];
    }
    return anyBits ^ allBits;
}

// Keys in place, four neighbour pairs at a time; flip is the sign bit for unsigned keys, which SSE2
// compares only as signed.
bool IsNonDecreasing(const uint32_t* keys, uint32_t count, uint32_t flip)
{
    const __m128i bias = _mm_set1_epi32(int32_t(flip));
    uint32_t i = 1;
    for (; i + 4 <= count; i += 4)
    {
        const __m128i previous = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(keys + i - 1)), bias);
        const __m128i key = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(keys + i)), bias);
        if (_mm_movemask_epi8(_mm_cmpgt_epi32(previous, key)) != 0)
            return false;
    }
    for (; i < count; ++i)
        if (int32_t(keys[i] ^ flip) < int32_t(keys[i - 1] ^ flip))
            return false;
    return true;
}

template <typename Key>
bool IsNonDecreasingThrough(const uint32_t* ranks, const uint32_t* keys, uint32_t count)
{
    for (uint32_t i = 1; i < count; ++i)
        if (Key(keys[ranks[i]]) < Key(keys[ranks[i - 1]]))
            return false;
    return true;
}
} // namespace

RadixSort& RadixSort::Sort(const uint32_t* keys, uint32_t count, bool signedKeys)
{
    // Ranks of another count would index past these keys: start again from the identity.
    if (count != m_Count || m_Ranks[m_Current].size() != count)
    {
        m_Current = 0;
        if (!m_Ranks[0].resize_uninitialized(count))
        {
            m_Ranks[0].clear();
            m_Count = 0;
            return *this;
        }
        m_Count = count;
        m_Identity = true;
    }
    if (count == 0)
        return *this;
    // The identity is written out only when the ranks are left as it: a first pass reads the keys in
    // place and overwrites them all.
    const auto keepIdentity = [this, count]() -> RadixSort&
    {
        if (m_Identity)
        {
            uint32_t* identity = m_Ranks[m_Current].data();
            for (uint32_t i = 0; i < count; ++i)
                identity[i] = i;
        }
        return *this;
    };

    uint32_t* ranks = m_Ranks[m_Current].data();
    // Already in order in the current ranks: nothing moves. Unsorted keys leave this at the first step
    // down.
    const bool sorted = m_Identity ? IsNonDecreasing(keys, count, signedKeys ? 0 : 0x80000000u)
                                   : (signedKeys ? IsNonDecreasingThrough<int32_t>(ranks, keys, count)
                                                 : IsNonDecreasingThrough<uint32_t>(ranks, keys, count));
    if (sorted)
        return keepIdentity();
    // Bytes that every key shares need neither counts nor a pass.
    const uint32_t varying = VaryingBits(keys, count);
    uint32_t passes[4];
    uint32_t passCount = 0;
    for (uint32_t pass = 0; pass < 4; ++pass)
        if (((varying >> (pass * 8)) & 0xFF) != 0)
            passes[passCount++] = pass;

    const bool identity = m_Identity;
    if (passCount == 1)
    {
        dynamic_array<uint32_t>& spare = m_Ranks[m_Current ^ 1];
        if (!spare.resize_uninitialized(count))
            return keepIdentity();
        m_Identity = false;
        if (identity)
            RadixPassOfByte(passes[0], count, signedKeys, ReadInPlace{keys}, WriteRanks{spare.data()});
        else
            RadixPassOfByte(passes[0], count, signedKeys, ReadThroughRanks{ranks, keys}, WriteRanks{spare.data()});
        m_Current ^= 1;
        return *this;
    }
    // Keys travel with their ranks after the first pass, so later passes read in sequence.
    if (!m_PairsA.resize_uninitialized(count) || (passCount > 2 && !m_PairsB.resize_uninitialized(count)))
        return keepIdentity();
    m_Identity = false;
    KeyRank* current = m_PairsA.data();
    KeyRank* next = m_PairsB.data();
    if (identity)
        RadixPassOfByte(passes[0], count, signedKeys, ReadInPlace{keys}, WritePairs{current});
    else
        RadixPassOfByte(passes[0], count, signedKeys, ReadThroughRanks{ranks, keys}, WritePairs{current});
    for (uint32_t p = 1; p + 1 < passCount; ++p)
    {
        RadixPassOfByte(passes[p], count, signedKeys, ReadPairs{current}, WritePairs{next});
        std::swap(current, next);
    }
    RadixPassOfByte(passes[passCount - 1], count, signedKeys, ReadPairs{current}, WriteRanks{ranks});
    return *this;
}

bool TriangleAdjacency::Build(const uint32_t* indices, uint32_t triangleCount)
{
    if (triangleCount > kMaxStripTriangles || !m_Triangles.resize_uninitialized(triangleCount))
        return false;
    // The edges, three per triangle in the order {a, b}, {a, c}, {b, c}, are kept as two key columns
    // (smaller vertex, larger vertex) that the sorter reads in place; an edge's place 3t + k names its
    // triangle t.
    const uint32_t edgeCount = triangleCount * 3;
    dynamic_array<uint32_t> columns(kLabelTempAlloc);
    if (!columns.resize_uninitialized(edgeCount * 2))
        return false;
    uint32_t* const smaller = columns.data();
    uint32_t* const larger = smaller + edgeCount;
    StripTriangle* __restrict triangles = m_Triangles.data();
    uint32_t* __restrict smallerOut = smaller;
    uint32_t* __restrict largerOut = larger;
    for (uint32_t t = 0; t < triangleCount; ++t, indices += 3, smallerOut += 3, largerOut += 3)
    {
        const uint32_t a = indices[0];
        const uint32_t b = indices[1];
        const uint32_t c = indices[2];
        triangles[t] = {{a, b, c}, {kNoNeighbour, kNoNeighbour, kNoNeighbour}};
        smallerOut[0] = std::min(a, b);
        smallerOut[1] = std::min(a, c);
        smallerOut[2] = std::min(b, c);
        largerOut[0] = std::max(a, b);
        largerOut[1] = std::max(a, c);
        largerOut[2] = std::max(b, c);
    }

    // By triangle, then smaller, then larger vertex: each sort stable over the previous order. The edges
    // were added in triangle order, so sorting them by triangle leaves a fresh sorter's identity as it
    // is: the sorts by vertex start from there.
    RadixSort sorter;
    sorter.Sort(smaller, edgeCount, true);
    sorter.Sort(larger, edgeCount, true);
    const uint32_t* order = sorter.GetRanks();
    if (edgeCount != 0 && order == nullptr)
        return false;

    // Equal pairs are neighbours in the order: each edge is compared with the one before it, a run of two
    // links its triangles and a third makes the mesh non-manifold.
    static_assert(sizeof(StripTriangle) == 6 * sizeof(uint32_t) &&
                  offsetof(StripTriangle, links) == 3 * sizeof(uint32_t));
    uint32_t* const values = reinterpret_cast<uint32_t*>(m_Triangles.data());
    uint32_t previous = edgeCount != 0 ? order[0] : 0;
    uint32_t previousSmaller = edgeCount != 0 ? smaller[previous] : 0;
    uint32_t previousLarger = edgeCount != 0 ? larger[previous] : 0;
    uint32_t runLength = 1;
    for (uint32_t i = 1; i < edgeCount; ++i)
    {
        const uint32_t e = order[i];
        const uint32_t edgeSmaller = smaller[e];
        const uint32_t edgeLarger = larger[e];
        if (edgeSmaller != previousSmaller || edgeLarger != previousLarger)
        {
            previous = e;
            previousSmaller = edgeSmaller;
            previousLarger = edgeLarger;
            runLength = 1;
            continue;
        }
        if (++runLength > 2)
            return false;
        // Edge k of triangle t was added at position 3t + k, so its place names both; for a triangle
        // without repeated vertices that is the one edge holding the pair. The links lie in the
        // triangles' records as six values per triangle, links after vertices: edge 3t + k's link is
        // value 6t + 3 + k.
        const uint32_t t0 = previous / 3;
        const uint32_t t1 = e / 3;
        const uint32_t k0 = previous - t0 * 3;
        const uint32_t k1 = e - t1 * 3;
        values[previous + t0 * 3 + 3] = t1 | (k1 << 30);
        values[e + t1 * 3 + 3] = t0 | (k0 << 30);
    }
    return true;
}

namespace
{
// Append-only 32-bit values in linked blocks, the first of 4096 bytes and each further one twice the
// last, so growing never copies what is already written.
class BlockBuffer
{
public:
    BlockBuffer() = default;
    BlockBuffer(const BlockBuffer&) = delete;
    BlockBuffer& operator=(const BlockBuffer&) = delete;
    ~BlockBuffer()
    {
        for (Block& block : m_Blocks)
            FreeWithLabel(block.values, kLabelTempAlloc);
    }

    bool Append(const uint32_t* values, uint32_t count)
    {
        while (count > 0)
        {
            if (m_Blocks.size() == 0 || m_Blocks.back().used == m_Blocks.back().capacity)
            {
                const uint32_t capacity = m_Blocks.size() == 0 ? 1024 : m_Blocks.back().capacity * 2;
                auto* memory =
                    static_cast<uint32_t*>(MallocWithLabel(size_t(capacity) * sizeof(uint32_t), 16, kLabelTempAlloc));
                if (memory == nullptr || !m_Blocks.push_back(Block{memory, capacity, 0}))
                {
                    FreeWithLabel(memory, kLabelTempAlloc);
                    return false;
                }
            }
            Block& block = m_Blocks.back();
            const uint32_t room = std::min(count, block.capacity - block.used);
            std::memcpy(block.values + block.used, values, size_t(room) * sizeof(uint32_t));
            block.used += room;
            values += room;
            count -= room;
            m_Total += room;
        }
        return true;
    }
    bool Append(uint32_t value) { return Append(&value, 1); }
    uint32_t GetSize() const { return m_Total; }

    bool Flatten(dynamic_array<uint32_t>& out) const
    {
        if (!out.resize_uninitialized(m_Total))
            return false;
        uint32_t position = 0;
        for (const Block& block : m_Blocks)
        {
            std::memcpy(out.data() + position, block.values, size_t(block.used) * sizeof(uint32_t));
            position += block.used;
        }
        return true;
    }

private:
    struct Block
    {
        uint32_t* values;
        uint32_t capacity;
        uint32_t used;
    };
    dynamic_array<Block> m_Blocks{kLabelTempAlloc};
    uint32_t m_Total = 0;
};

struct StripResult
{
    uint32_t stripCount = 0;
    dynamic_array<uint32_t> lengths{kLabelTempAlloc};
    dynamic_array<uint32_t> indices{kLabelTempAlloc};
};

class TriangleStripifier
{
public:
    explicit TriangleStripifier(const TriangleAdjacency& adjacency) : m_Adjacency(adjacency) {}

    bool Compute(StripResult& result);

private:
    // Grows a strip from the start triangle over oldest, middle; returns its index count.
    uint32_t TrackStrip(uint32_t start, uint32_t oldest, uint32_t middle, uint32_t* strip, uint32_t* faces,
                        uint32_t parity);
    uint32_t ComputeBestStrip(uint32_t start);

    const TriangleAdjacency& m_Adjacency;
    // One mark per triangle stands for the done flags and each trial's private copy of them: kDone for a
    // triangle of a chosen strip, else the stamp of the last trial that took it. Stamps only grow, so a
    // triangle is done in the current trial exactly when its mark is at least the trial's stamp.
    static constexpr uint32_t kDone = 0xFFFFFFFFu;
    dynamic_array<uint32_t> m_Marks{kLabelTempAlloc};
    uint32_t m_TrialStamp = 0;
    dynamic_array<uint32_t> m_Strips[3] = {dynamic_array<uint32_t>(kLabelTempAlloc),
                                           dynamic_array<uint32_t>(kLabelTempAlloc),
                                           dynamic_array<uint32_t>(kLabelTempAlloc)};
    dynamic_array<uint32_t> m_Faces[3] = {dynamic_array<uint32_t>(kLabelTempAlloc),
                                          dynamic_array<uint32_t>(kLabelTempAlloc),
                                          dynamic_array<uint32_t>(kLabelTempAlloc)};
    BlockBuffer m_Indices;
    BlockBuffer m_Lengths;
    bool m_Failed = false;
};
// Each best strip uses a triangle and takes three trial stamps, which stay below kDone.
static_assert(uint64_t(kMaxStripTriangles) * 3 < 0xFFFFFFFFull);

// Where the strip's middle and newest vertices lie in a neighbour that continues it, by the parity after
// the step and the neighbour's edge number. Edge 0 {A, B} runs A -> B in the winding, edge 1 {A, C}
// runs C -> A and edge 2 {B, C} runs B -> C; at parity 0 the neighbour must run middle -> newest, at
// parity 1 newest -> middle. The shared edge holds both, so one look at the middle's place tells.
constexpr uint32_t kMiddleAt[2][3] = {{0, 2, 1}, {1, 0, 2}};
constexpr uint32_t kNewestAt[2][3] = {{1, 0, 2}, {0, 2, 1}};

uint32_t PositionOf(const uint32_t* vertices, uint32_t vertex)
{
    return vertices[0] == vertex ? 0 : vertices[1] == vertex ? 1 : 2;
}

// The tracking follows the positions of oldest and middle in the current triangle: the newest vertex is
// the third one, the edge {middle, newest} is the one without oldest (edge 2 - its position), and the
// link names the neighbour's edge, whose own ends give the next positions.
uint32_t TriangleStripifier::TrackStrip(uint32_t start, uint32_t oldest, uint32_t middle, uint32_t* strip,
                                        uint32_t* faces, uint32_t parity)
{
    const StripTriangle* triangles = m_Adjacency.GetTriangles();
    uint32_t* marks = m_Marks.data();
    const uint32_t stamp = m_TrialStamp;
    strip[0] = oldest;
    strip[1] = middle;
    uint32_t length = 2;
    uint32_t current = start;
    uint32_t oldestAt = PositionOf(triangles[start].vertices, oldest);
    uint32_t middleAt = PositionOf(triangles[start].vertices, middle);
    for (;;)
    {
        const StripTriangle& triangle = triangles[current];
        const uint32_t newest = triangle.vertices[3 - oldestAt - middleAt];
        faces[length - 2] = current;
        strip[length++] = newest;
        marks[current] = stamp;

        const uint32_t link = triangle.links[2 - oldestAt];
        if (link == kNoNeighbour)
            break;
        parity ^= 1;
        const uint32_t next = link & (kMaxStripTriangles - 1);
        if (marks[next] >= stamp)
            break;
        const uint32_t edge = link >> 30;
        const uint32_t nextMiddleAt = kMiddleAt[parity][edge];
        if (triangles[next].vertices[nextMiddleAt] != middle)
            break;
        oldestAt = nextMiddleAt;
        middleAt = kNewestAt[parity][edge];
        middle = newest;
        current = next;
    }
    return length;
}

uint32_t TriangleStripifier::ComputeBestStrip(uint32_t start)
{
    const uint32_t* v = m_Adjacency.GetTriangle(start).vertices;
    const uint32_t pairs[3][2] = {{v[0], v[1]}, {v[2], v[0]}, {v[1], v[2]}};
    uint32_t lengths[3];
    uint32_t firstParts[3];
    for (uint32_t k = 0; k < 3; ++k)
    {
        uint32_t* strip = m_Strips[k].data() + 1;
        uint32_t* faces = m_Faces[k].data();
        ++m_TrialStamp;
        const uint32_t first = TrackStrip(start, pairs[k][0], pairs[k][1], strip, faces, 0);
        std::reverse(strip, strip + first);
        std::reverse(faces, faces + (first - 2));
        const uint32_t extra =
            TrackStrip(start, strip[first - 3], strip[first - 2], strip + (first - 3), faces + (first - 3), 1);
        lengths[k] = first + extra - 3;
        firstParts[k] = first;
    }
    uint32_t best = 0;
    for (uint32_t k = 1; k < 3; ++k)
        if (lengths[k] > lengths[best])
            best = k;

    uint32_t length = lengths[best];
    uint32_t* strip = m_Strips[best].data() + 1;
    const uint32_t* faces = m_Faces[best].data();
    uint32_t* marks = m_Marks.data();
    for (uint32_t i = 0; i + 2 < length; ++i)
        marks[faces[i]] = kDone;
    const uint32_t used = length - 2;

    // Orientation: the strip must start with the winding of its triangles.
    const uint32_t firstPart = firstParts[best];
    uint32_t* begin = strip;
    if (firstPart & 1)
    {
        if (length == 3 || length == 4)
            std::swap(strip[1], strip[2]);
        else
        {
            std::reverse(strip, strip + length);
            if ((length - firstPart) & 1)
            {
                // The buffer keeps a spare slot in front for this.
                begin = strip - 1;
                begin[0] = strip[0];
                ++length;
            }
        }
    }
    if (!m_Indices.Append(begin, length) || !m_Lengths.Append(length))
        m_Failed = true;
    return used;
}

bool TriangleStripifier::Compute(StripResult& result)
{
    const uint32_t triangleCount = m_Adjacency.GetTriangleCount();
    if (!m_Marks.resize(triangleCount, 0))
        return false;
    for (uint32_t k = 0; k < 3; ++k)
    {
        // One spare slot in front of each strip buffer for the orientation's extra index.
        if (!m_Strips[k].resize_uninitialized(triangleCount + 6) || !m_Faces[k].resize_uninitialized(triangleCount + 2))
            return false;
    }
    dynamic_array<uint32_t> connectivity(kLabelTempAlloc);
    if (!connectivity.resize_uninitialized(triangleCount))
        return false;
    const StripTriangle* triangles = m_Adjacency.GetTriangles();
    for (uint32_t t = 0; t < triangleCount; ++t)
    {
        const uint32_t* links = triangles[t].links;
        connectivity[t] = uint32_t(links[0] != kNoNeighbour) + uint32_t(links[1] != kNoNeighbour) +
                          uint32_t(links[2] != kNoNeighbour);
    }
    RadixSort sorter;
    sorter.Sort(connectivity.data(), triangleCount, true);
    const uint32_t* order = sorter.GetRanks();

    const uint32_t* marks = m_Marks.data();
    uint32_t used = 0;
    for (uint32_t i = 0; i < triangleCount && used < triangleCount; ++i)
    {
        const uint32_t triangle = order[i];
        if (marks[triangle] == kDone)
            continue;
        used += ComputeBestStrip(triangle);
        ++result.stripCount;
    }
    if (m_Failed)
        return false;
    return m_Indices.Flatten(result.indices) && m_Lengths.Flatten(result.lengths);
}

// One strip from all: degenerate joints between strips, keeping every strip's parity. The joined length
// is worked out first so the output is sized once, exactly.
bool JoinStrips(const StripResult& strips, dynamic_array<uint32_t>& joined)
{
    joined.clear();
    if (strips.stripCount == 0)
        return false;
    const uint32_t* indices = strips.indices.data();
    const uint32_t* lengths = strips.lengths.data();
    uint32_t total = lengths[0];
    uint32_t start = lengths[0];
    for (uint32_t s = 1; s < strips.stripCount; ++s)
    {
        const uint32_t* strip = indices + start;
        total += 2;
        // An odd joint takes the strip's first index once more, or drops it where the second repeats it.
        if (total & 1)
            total = strip[0] != strip[1] ? total + 1 : total - 1;
        total += lengths[s];
        start += lengths[s];
    }
    if (!joined.reserve(total) || !joined.resize_uninitialized(total))
        return false;

    uint32_t* out = joined.data();
    std::memcpy(out, indices, size_t(lengths[0]) * sizeof(uint32_t));
    uint32_t written = lengths[0];
    start = lengths[0];
    for (uint32_t s = 1; s < strips.stripCount; ++s)
    {
        const uint32_t* strip = indices + start;
        uint32_t length = lengths[s];
        start += length;
        out[written] = out[written - 1];
        out[written + 1] = strip[0];
        written += 2;
        if (written & 1)
        {
            if (strip[0] != strip[1])
                out[written++] = strip[0];
            else
            {
                ++strip;
                --length;
            }
        }
        std::memcpy(out + written, strip, size_t(length) * sizeof(uint32_t));
        written += length;
    }
    return true;
}

template <typename Index>
bool IsDegenerate(Index a, Index b, Index c)
{
    return a == b || b == c || a == c;
}

template <typename Index>
uint32_t CountTriangles(const Index* strip, uint32_t count)
{
    uint32_t triangles = 0;
    for (uint32_t i = 0; i + 2 < count; ++i)
        triangles += IsDegenerate(strip[i], strip[i + 1], strip[i + 2]) ? 0 : 1;
    return triangles;
}

template <typename Source, typename Destination>
uint32_t ExpandStrip(const Source* strip, uint32_t count, Destination* destination)
{
    uint32_t written = 0;
    for (uint32_t i = 0; i + 2 < count; ++i)
    {
        const Source a = strip[i];
        const Source b = strip[i + 1];
        const Source c = strip[i + 2];
        if (IsDegenerate(a, b, c))
            continue;
        // Odd positions run the other way round: swapping the first two restores the strip's winding.
        destination[written++] = Destination(i & 1 ? b : a);
        destination[written++] = Destination(i & 1 ? a : b);
        destination[written++] = Destination(c);
    }
    return written;
}

template <typename Source, typename Destination>
void AppendExpanded(const Source* strip, uint32_t count, dynamic_array<Destination>& list)
{
    const uint32_t before = list.size();
    const uint32_t added = CountTriangles(strip, count) * 3;
    if (!list.resize_uninitialized(before + added))
        return;
    ExpandStrip(strip, count, list.data() + before);
}
} // namespace

bool Stripify(const uint32_t* indices, uint32_t indexCount, dynamic_array<uint32_t>& output)
{
    output.clear();
    const uint32_t triangleCount = indexCount / 3;
    if (triangleCount == 0 || triangleCount > kMaxStripTriangles)
        return false;

    // Degenerate triangles draw nothing, and their inner edge would link a triangle to itself.
    uint32_t degenerate = 0;
    for (uint32_t t = 0; t < triangleCount; ++t)
        degenerate += IsDegenerate(indices[t * 3], indices[t * 3 + 1], indices[t * 3 + 2]) ? 1 : 0;
    dynamic_array<uint32_t> kept(kLabelTempAlloc);
    const uint32_t* triangles = indices;
    if (degenerate != 0)
    {
        if (!kept.reserve((triangleCount - degenerate) * 3))
            return false;
        for (uint32_t t = 0; t < triangleCount; ++t)
        {
            if (IsDegenerate(indices[t * 3], indices[t * 3 + 1], indices[t * 3 + 2]))
                continue;
            for (uint32_t k = 0; k < 3; ++k)
                kept.push_back(indices[t * 3 + k]);
        }
        triangles = kept.data();
    }

    TriangleAdjacency adjacency;
    if (!adjacency.Build(triangles, triangleCount - degenerate))
        return false;
    StripResult strips;
    {
        TriangleStripifier stripifier(adjacency);
        if (!stripifier.Compute(strips))
            return false;
    }
    if (!JoinStrips(strips, output))
    {
        output.clear();
        return false;
    }
    return true;
}

uint32_t CountStripTriangles(const uint16_t* strip, uint32_t count)
{
    return CountTriangles(strip, count);
}

uint32_t CountStripTriangles32(const uint32_t* strip, uint32_t count)
{
    return CountTriangles(strip, count);
}

uint32_t StripToTriangleList(const uint16_t* strip, uint32_t count, uint16_t* destination)
{
    return ExpandStrip(strip, count, destination);
}

uint32_t StripToTriangleList32(const uint32_t* strip, uint32_t count, uint32_t* destination)
{
    return ExpandStrip(strip, count, destination);
}

uint32_t StripToTriangleList16To32(const uint16_t* strip, uint32_t count, uint32_t* destination)
{
    return ExpandStrip(strip, count, destination);
}

void AppendStripAsTriangleList(const uint16_t* strip, uint32_t count, dynamic_array<uint16_t>& list)
{
    AppendExpanded(strip, count, list);
}

void AppendStripAsTriangleList(const uint16_t* strip, uint32_t count, dynamic_array<uint32_t>& list)
{
    AppendExpanded(strip, count, list);
}

void AppendStripAsTriangleList(const uint32_t* strip, uint32_t count, dynamic_array<uint32_t>& list)
{
    AppendExpanded(strip, count, list);
}
