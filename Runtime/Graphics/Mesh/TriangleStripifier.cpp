#include "Runtime/Graphics/Mesh/TriangleStripifier.h"

#include "Runtime/Core/Memory/LabelledAllocation.h"

#include <algorithm>
#include <cstring>

namespace
{
// One counting-sort pass: each item to the next place of its key byte's bucket, keeping their order. The
// byte is a template argument so the shift needs no register.
template <uint32_t Shift>
void ScatterFromRanks(const uint32_t* ranks, const uint32_t* keys, uint32_t count, uint32_t* offsets,
                      RadixSort::KeyRank* out)
{
    for (const uint32_t* rank = ranks; rank != ranks + count; ++rank)
    {
        const uint32_t key = keys[*rank];
        out[offsets[(key >> Shift) & 0xFF]++] = {key, *rank};
    }
}

template <uint32_t Shift>
void ScatterPairs(const RadixSort::KeyRank* in, uint32_t count, uint32_t* offsets, RadixSort::KeyRank* out)
{
    for (const RadixSort::KeyRank* item = in; item != in + count; ++item)
        out[offsets[(item->key >> Shift) & 0xFF]++] = *item;
}

// The pass of one key byte, from the ranks (first pass of a call) or from the pairs of the last pass.
void Scatter(uint32_t pass, const uint32_t* ranks, const uint32_t* keys, const RadixSort::KeyRank* in, uint32_t count,
             uint32_t* offsets, RadixSort::KeyRank* out)
{
    using FromRanks = void (*)(const uint32_t*, const uint32_t*, uint32_t, uint32_t*, RadixSort::KeyRank*);
    using FromPairs = void (*)(const RadixSort::KeyRank*, uint32_t, uint32_t*, RadixSort::KeyRank*);
    static constexpr FromRanks kFromRanks[4] = {&ScatterFromRanks<0>, &ScatterFromRanks<8>, &ScatterFromRanks<16>,
                                                &ScatterFromRanks<24>};
    static constexpr FromPairs kFromPairs[4] = {&ScatterPairs<0>, &ScatterPairs<8>, &ScatterPairs<16>,
                                                &ScatterPairs<24>};
    if (in == nullptr)
        kFromRanks[pass](ranks, keys, count, offsets, out);
    else
        kFromPairs[pass](in, count, offsets, out);
}
} // namespace

RadixSort& RadixSort::Sort(const uint32_t* keys, uint32_t count, bool signedKeys)
{
    // Ranks of another count would index past these keys: start again from the identity.
    if (count != m_Count || m_Ranks.size() != count)
    {
        if (!m_Ranks.resize_uninitialized(count))
        {
            m_Ranks.clear();
            m_Count = 0;
            return *this;
        }
        for (uint32_t i = 0; i < count; ++i)
            m_Ranks[i] = i;
        m_Count = count;
    }
    if (count == 0)
        return *this;

    uint32_t* ranks = m_Ranks.data();
    // Already in order in the current ranks: nothing moves. Unsorted keys leave this at the first step
    // down.
    bool sorted = true;
    for (uint32_t i = 1; i < count && sorted; ++i)
    {
        const uint32_t previous = keys[ranks[i - 1]];
        const uint32_t key = keys[ranks[i]];
        sorted = signedKeys ? int32_t(previous) <= int32_t(key) : previous <= key;
    }
    if (sorted)
        return *this;
    // Bytes that every key shares need neither counts nor a pass.
    uint32_t anyBits = 0;
    uint32_t allBits = ~0u;
    for (uint32_t i = 0; i < count; ++i)
    {
        anyBits |= keys[i];
        allBits &= keys[i];
    }
    const uint32_t varying = anyBits ^ allBits;
    // The counts do not depend on the order: read the keys front to back, alternating between two
    // tables so runs of equal bytes do not wait on one counter.
    uint32_t histogram[4][256];
    for (uint32_t pass = 0; pass < 4; ++pass)
    {
        const uint32_t shift = pass * 8;
        if (((varying >> shift) & 0xFF) == 0)
        {
            std::memset(histogram[pass], 0, sizeof(histogram[pass]));
            histogram[pass][(keys[0] >> shift) & 0xFF] = count;
            continue;
        }
        uint32_t even[256];
        uint32_t odd[256];
        std::memset(even, 0, sizeof(even));
        std::memset(odd, 0, sizeof(odd));
        uint32_t i = 0;
        for (; i + 1 < count; i += 2)
        {
            ++even[(keys[i] >> shift) & 0xFF];
            ++odd[(keys[i + 1] >> shift) & 0xFF];
        }
        if (i < count)
            ++even[(keys[i] >> shift) & 0xFF];
        for (uint32_t b = 0; b < 256; ++b)
            histogram[pass][b] = even[b] + odd[b];
    }

    // Keys travel with their ranks after the first pass, so later passes read in sequence.
    if (!m_PairsA.resize_uninitialized(count) || !m_PairsB.resize_uninitialized(count))
        return *this;
    KeyRank* current = nullptr;
    KeyRank* next = m_PairsA.data();
    for (uint32_t pass = 0; pass < 4; ++pass)
    {
        const uint32_t shift = pass * 8;
        const uint32_t* counts = histogram[pass];
        if (counts[(keys[0] >> shift) & 0xFF] == count)
            continue;
        uint32_t offsets[256];
        uint32_t position = 0;
        // In signed mode the negative keys (top byte 128..255) come before the others.
        const uint32_t first = pass == 3 && signedKeys ? 128 : 0;
        for (uint32_t b = 0; b < 256; ++b)
        {
            const uint32_t bucket = (b + first) & 0xFF;
            offsets[bucket] = position;
            position += counts[bucket];
        }
        Scatter(pass, ranks, keys, current, count, offsets, next);
        current = next;
        next = next == m_PairsA.data() ? m_PairsB.data() : m_PairsA.data();
    }
    if (current != nullptr)
        for (uint32_t i = 0; i < count; ++i)
            ranks[i] = current[i].rank;
    return *this;
}

namespace
{
// The edge number of {first, second} in the triangle, either order; -1 when it has no such edge.
int32_t FindEdge(const StripTriangle& triangle, uint32_t first, uint32_t second)
{
    const uint32_t a = triangle.vertices[0];
    const uint32_t b = triangle.vertices[1];
    const uint32_t c = triangle.vertices[2];
    if ((a == first && b == second) || (a == second && b == first))
        return 0;
    if ((a == first && c == second) || (a == second && c == first))
        return 1;
    if ((b == first && c == second) || (b == second && c == first))
        return 2;
    return -1;
}
} // namespace

bool TriangleAdjacency::Build(const uint32_t* indices, uint32_t triangleCount)
{
    if (triangleCount > kMaxStripTriangles || !m_Triangles.resize_uninitialized(triangleCount))
        return false;
    dynamic_array<StripEdge> edges(kLabelTempAlloc);
    if (!edges.resize_uninitialized(triangleCount * 3))
        return false;
    for (uint32_t t = 0; t < triangleCount; ++t)
    {
        StripTriangle& triangle = m_Triangles[t];
        const uint32_t a = indices[t * 3];
        const uint32_t b = indices[t * 3 + 1];
        const uint32_t c = indices[t * 3 + 2];
        triangle = {{a, b, c}, {kNoNeighbour, kNoNeighbour, kNoNeighbour}};
        edges[t * 3] = {std::min(a, b), std::max(a, b), t};
        edges[t * 3 + 1] = {std::min(a, c), std::max(a, c), t};
        edges[t * 3 + 2] = {std::min(b, c), std::max(b, c), t};
    }

    // By triangle, then smaller, then larger vertex: each pass stable over the previous order.
    const uint32_t edgeCount = triangleCount * 3;
    dynamic_array<uint32_t> keys(kLabelTempAlloc);
    if (!keys.resize_uninitialized(edgeCount))
        return false;
    RadixSort sorter;
    for (uint32_t e = 0; e < edgeCount; ++e)
        keys[e] = edges[e].triangle;
    sorter.Sort(keys.data(), edgeCount, true);
    for (uint32_t e = 0; e < edgeCount; ++e)
        keys[e] = edges[e].smaller;
    sorter.Sort(keys.data(), edgeCount, true);
    for (uint32_t e = 0; e < edgeCount; ++e)
        keys[e] = edges[e].larger;
    sorter.Sort(keys.data(), edgeCount, true);
    const uint32_t* order = sorter.GetRanks();
    if (edgeCount != 0 && order == nullptr)
        return false;

    uint32_t run = 0;
    while (run < edgeCount)
    {
        const StripEdge& first = edges[order[run]];
        uint32_t end = run + 1;
        while (end < edgeCount && edges[order[end]].smaller == first.smaller &&
               edges[order[end]].larger == first.larger)
            ++end;
        if (end - run > 2)
            return false;
        if (end - run == 2)
        {
            // Edge k of triangle t was added at position 3t + k, so its place names both; for a triangle
            // without repeated vertices that is the one edge holding the pair.
            const uint32_t t0 = order[run] / 3;
            const uint32_t t1 = order[run + 1] / 3;
            const uint32_t e0 = order[run] - t0 * 3;
            const uint32_t e1 = order[run + 1] - t1 * 3;
            m_Triangles[t0].links[e0] = t1 | (e1 << 30);
            m_Triangles[t1].links[e1] = t0 | (e0 << 30);
        }
        run = end;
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
    bool IsDone(uint32_t triangle) const { return m_Done[triangle] != 0 || m_Trial[triangle] == m_TrialStamp; }

    const TriangleAdjacency& m_Adjacency;
    dynamic_array<uint8_t> m_Done{kLabelTempAlloc};
    // The done flags of one trial strip: a triangle is done in the trial when its stamp is the trial's,
    // which stands for a private copy of the flags without copying them per trial.
    dynamic_array<uint32_t> m_Trial{kLabelTempAlloc};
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

uint32_t TriangleStripifier::TrackStrip(uint32_t start, uint32_t oldest, uint32_t middle, uint32_t* strip,
                                        uint32_t* faces, uint32_t parity)
{
    const StripTriangle* triangles = m_Adjacency.GetTriangles();
    strip[0] = oldest;
    strip[1] = middle;
    uint32_t length = 2;
    uint32_t faceCount = 0;
    uint32_t current = start;
    for (;;)
    {
        const StripTriangle& triangle = triangles[current];
        uint32_t newest = triangle.vertices[0];
        for (uint32_t vertex : triangle.vertices)
            if (vertex != oldest && vertex != middle)
                newest = vertex;
        strip[length++] = newest;
        faces[faceCount++] = current;
        m_Trial[current] = m_TrialStamp;

        const int32_t edge = FindEdge(triangle, middle, newest);
        if (edge < 0)
            break;
        const uint32_t link = triangle.links[edge];
        if (link == kNoNeighbour)
            break;
        parity ^= 1;
        const uint32_t next = link & (kMaxStripTriangles - 1);
        if (IsDone(next))
            break;
        // The neighbour must run the shared edge the way the strip's winding needs at this parity.
        const uint32_t from = parity == 0 ? middle : newest;
        const uint32_t to = parity == 0 ? newest : middle;
        const uint32_t* v = triangles[next].vertices;
        const bool traverses =
            (v[0] == from && v[1] == to) || (v[1] == from && v[2] == to) || (v[2] == from && v[0] == to);
        if (!traverses)
            break;
        oldest = middle;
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
    for (uint32_t i = 0; i + 2 < length; ++i)
        m_Done[faces[i]] = 1;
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
    if (!m_Done.resize(triangleCount, 0) || !m_Trial.resize(triangleCount, 0))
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
    for (uint32_t t = 0; t < triangleCount; ++t)
    {
        uint32_t linked = 0;
        for (uint32_t link : m_Adjacency.GetTriangle(t).links)
            linked += link != kNoNeighbour ? 1 : 0;
        connectivity[t] = linked;
    }
    RadixSort sorter;
    sorter.Sort(connectivity.data(), triangleCount, true);
    const uint32_t* order = sorter.GetRanks();

    uint32_t used = 0;
    for (uint32_t i = 0; i < triangleCount && used < triangleCount; ++i)
    {
        const uint32_t triangle = order[i];
        if (m_Done[triangle])
            continue;
        used += ComputeBestStrip(triangle);
        ++result.stripCount;
    }
    if (m_Failed)
        return false;
    return m_Indices.Flatten(result.indices) && m_Lengths.Flatten(result.lengths);
}

// One strip from all: degenerate joints between strips, keeping every strip's parity.
bool JoinStrips(const StripResult& strips, dynamic_array<uint32_t>& joined)
{
    joined.clear();
    if (strips.stripCount == 0)
        return false;
    // Each joint adds at most three indices.
    if (!joined.resize_uninitialized(strips.indices.size() + 3 * strips.stripCount))
        return false;
    uint32_t* out = joined.data();
    uint32_t total = 0;
    uint32_t start = 0;
    for (uint32_t s = 0; s < strips.stripCount; ++s)
    {
        const uint32_t* strip = strips.indices.data() + start;
        uint32_t length = strips.lengths[s];
        start += length;
        if (s > 0)
        {
            out[total] = out[total - 1];
            out[total + 1] = strip[0];
            total += 2;
            if (total & 1)
            {
                if (strip[0] != strip[1])
                    out[total++] = strip[0];
                else
                {
                    ++strip;
                    --length;
                }
            }
        }
        std::memcpy(out + total, strip, size_t(length) * sizeof(uint32_t));
        total += length;
    }
    joined.resize_uninitialized(total);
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
    dynamic_array<uint32_t> joined(kLabelTempAlloc);
    if (!JoinStrips(strips, joined))
        return false;
    if (!output.reserve(joined.size()))
        return false;
    output.assign(joined.begin(), joined.end());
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
