// Triangle mesh of the outlines through the tessellator, with vertices closer than 1e-5 merged.

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Math/Outline/SpriteOutlineGenerator.h"
#include "Runtime/Math/Outline/Tessellator.h"

#include <cmath>
#include <vector>

namespace
{
constexpr float kMergeDistance = 1e-5f;
// 16-bit indices address this many vertices.
constexpr uint32_t kMaxMeshVertices = 65536;

// Finds, for each tessellator vertex, the first earlier output vertex within 1e-5 in both coordinates,
// as a scan of the output from its start would, but through a hashed grid of cells so large outlines
// do not cost a scan per corner. Cells are 1/1024 wide; a query looks at every cell its tolerance box
// (widened twice over for rounding) touches and keeps the smallest matching index.
class VertexMerger
{
public:
    // expected: about how many vertices will be added; the table grows past it.
    VertexMerger(const dynamic_array<Vector2f>& vertices, size_t expected) : m_Vertices(vertices)
    {
        size_t capacity = 64;
        while (capacity < expected * 2)
            capacity *= 2;
        m_Slots.assign(capacity, Slot{0, kEnd});
    }

    int64_t Find(const Vector2f& p) const
    {
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return -1;
        int64_t found = -1;
        const int64_t x0 = Cell(p.x - 2.0f * kMergeDistance), x1 = Cell(p.x + 2.0f * kMergeDistance);
        const int64_t y0 = Cell(p.y - 2.0f * kMergeDistance), y1 = Cell(p.y + 2.0f * kMergeDistance);
        for (int64_t cy = y0; cy <= y1; ++cy)
            for (int64_t cx = x0; cx <= x1; ++cx)
            {
                const Slot& slot = m_Slots[Probe(Key(cx, cy))];
                for (uint32_t k = slot.head; k != kEnd; k = m_Next[k])
                {
                    const Vector2f& v = m_Vertices[k];
                    if (std::fabs(v.x - p.x) <= kMergeDistance && std::fabs(v.y - p.y) <= kMergeDistance &&
                        (found < 0 || int64_t(k) < found))
                        found = int64_t(k);
                }
            }
        return found;
    }

    // The vertex just appended to the output.
    void Add(uint32_t index)
    {
        m_Next.push_back(kEnd);
        const Vector2f& v = m_Vertices[index];
        // A non-finite vertex matches nothing, so it is never looked up.
        if (!std::isfinite(v.x) || !std::isfinite(v.y))
            return;
        if ((m_Used + 1) * 2 > m_Slots.size())
            Grow();
        Insert(Key(Cell(v.x), Cell(v.y)), index);
    }

private:
    static constexpr uint32_t kEnd = 0xFFFFFFFFu;
    struct Slot
    {
        uint64_t key;
        uint32_t head; // kEnd: empty
    };

    static int64_t Cell(float value)
    {
        // Clamped so the integer conversion is defined; values past it still compare exactly.
        const double scaled = std::floor(double(value) * 1024.0);
        return int64_t(scaled < -9e15 ? -9e15 : (scaled > 9e15 ? 9e15 : scaled));
    }
    static uint64_t Key(int64_t x, int64_t y)
    {
        return uint64_t(x) * 0x9E3779B97F4A7C15ull ^ uint64_t(y) * 0xC2B2AE3D27D4EB4Full;
    }

    // The slot holding the key, or the empty slot where it would go.
    size_t Probe(uint64_t key) const
    {
        const size_t mask = m_Slots.size() - 1;
        size_t i = size_t(key ^ (key >> 29)) & mask;
        while (m_Slots[i].head != kEnd && m_Slots[i].key != key)
            i = (i + 1) & mask;
        return i;
    }
    void Insert(uint64_t key, uint32_t index)
    {
        Slot& slot = m_Slots[Probe(key)];
        if (slot.head == kEnd)
        {
            slot.key = key;
            ++m_Used;
        }
        m_Next[index] = slot.head;
        slot.head = index;
    }
    void Grow()
    {
        std::vector<Slot> old(m_Slots.size() * 2, Slot{0, kEnd});
        old.swap(m_Slots);
        for (const Slot& slot : old)
            if (slot.head != kEnd)
                m_Slots[Probe(slot.key)] = slot;
    }

    const dynamic_array<Vector2f>& m_Vertices;
    std::vector<Slot> m_Slots;
    std::vector<uint32_t> m_Next;
    size_t m_Used = 0;
};
} // namespace

bool SpriteOutlineGenerator::Triangulate(dynamic_array<Vector2f>& outVertices, dynamic_array<uint16_t>& outIndices,
                                         bool snapToWholeNumbers) const
{
    if (m_Paths.empty())
        return true;
    outVertices.clear();
    outIndices.clear();

    TessellatorHandle* tess = tessNewTess(nullptr);
    if (tess == nullptr)
    {
        LogMessage("Sprite outline triangulation failed - the tessellator could not be created.", 0, __FILE__, __LINE__,
                   kLogModeError);
        return false;
    }
    OutlineVertexArray contour;
    for (const OutlinePath& path : m_Paths)
    {
        contour = path.vertices;
        OutlinePath::RemoveCollinearVertices(contour);
        if (!contour.empty())
            tessAddContour(tess, 2, contour.data(), int(sizeof(OutlineVertex)), int(contour.size()));
    }
    if (tessTesselate(tess, kTessWindingNonZero, kTessElementPolygons, 3, 2, nullptr) == 0)
    {
        tessDeleteTess(tess);
        LogMessage("Sprite outline triangulation failed - the outlines could not be tessellated.", 0, __FILE__,
                   __LINE__, kLogModeError);
        return false;
    }

    const int triangleCount = tessGetElementCount(tess);
    const int* elements = tessGetElements(tess);
    const float* positions = tessGetVertices(tess);
    // The first match of a point never changes once found (later vertices only append), so each
    // tessellator vertex is looked up once and its corners reuse the answer.
    int maxElement = -1;
    bool complete = true;
    for (int c = 0; c < triangleCount * 3; ++c)
    {
        maxElement = elements[c] > maxElement ? elements[c] : maxElement;
        complete = complete && elements[c] >= 0;
    }
    // Triangles always have three corners; an unused corner would mean the library broke that promise.
    if (!complete)
    {
        tessDeleteTess(tess);
        LogMessage("Sprite outline triangulation failed - the tessellator returned an incomplete triangle.", 0,
                   __FILE__, __LINE__, kLogModeError);
        return false;
    }
    std::vector<int32_t> merged(size_t(maxElement + 1), -1);
    VertexMerger merger(outVertices, merged.size());
    bool fits = true;
    for (int t = 0; t < triangleCount && fits; ++t)
        for (int corner = 0; corner < 3; ++corner)
        {
            const int element = elements[t * 3 + corner];
            int32_t index = merged[size_t(element)];
            if (index < 0)
            {
                const Vector2f p(positions[element * 2], positions[element * 2 + 1]);
                int64_t found = merger.Find(p);
                if (found < 0)
                {
                    // Refused rather than wrapped: a wrapped index would join unrelated corners.
                    if (outVertices.size() >= kMaxMeshVertices)
                    {
                        fits = false;
                        break;
                    }
                    found = outVertices.size();
                    outVertices.push_back(p);
                    merger.Add(uint32_t(found));
                }
                index = int32_t(found);
                merged[size_t(element)] = index;
            }
            outIndices.push_back(uint16_t(index));
        }
    tessDeleteTess(tess);

    if (!fits)
    {
        outVertices.clear();
        outIndices.clear();
        LogMessage("Sprite outline triangulation failed - the mesh needs more than 65536 vertices.", 0, __FILE__,
                   __LINE__, kLogModeError);
        return false;
    }
    if (snapToWholeNumbers)
        for (Vector2f& v : outVertices)
            v = Vector2f(std::floor(v.x + 0.5f), std::floor(v.y + 0.5f));
    return true;
}
