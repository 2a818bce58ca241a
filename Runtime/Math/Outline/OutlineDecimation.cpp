// Reduction of an outline to a vertex budget: cheapest-first removal that only ever adds opaque area and
// never lets the outline cross itself, or refinement from the two most distant vertices outwards.

#include "Runtime/Math/MathUtility.h"
#include "Runtime/Math/Outline/OutlinePath.h"

#include <cmath>

namespace
{
constexpr float kLargestFloat = 3.4028235e38f;

bool IsNegativeZero(float value)
{
    return FloatAsBits(value) == 0x80000000u;
}

// Both values non-negative, their bit patterns at most ten apart.
bool WithinTenUlps(float value, float reference)
{
    const int64_t a = int64_t(FloatAsBits(value));
    const int64_t b = int64_t(FloatAsBits(reference));
    return !(value < 0.0f) && !std::isnan(value) && (a > b ? a - b : b - a) <= 10;
}

float Cross(const Vector2f& u, const Vector2f& v)
{
    return u.x * v.y - u.y * v.x;
}

Vector2f Normal(const OutlineVertex& v)
{
    return Vector2f(v.nx, v.ny);
}

// Twice the signed area the outline gains when Q is dropped between P and N.
float ChordSide(const OutlineVertex& p, const OutlineVertex& q, const OutlineVertex& n)
{
    return (n.x - p.x) * (q.y - p.y) - (n.y - p.y) * (q.x - p.x);
}

OutlineVertex VertexAt(const Vector2f& position)
{
    return OutlineVertex{position.x, position.y, 0.0f, 0.0f, 0, 0.0f, 0.0f, 0.0f};
}

// Max-heap of refinement entries by span, in an array.
class RefinementHeap
{
public:
    using Entry = OutlinePath::RefinementEntry;

    bool Empty() const { return m_Entries.empty(); }
    void Push(const Entry& entry)
    {
        m_Entries.push_back(entry);
        size_t child = m_Entries.size() - 1;
        while (child > 0)
        {
            size_t parent = (child - 1) / 2;
            if (!(m_Entries[parent].span < m_Entries[child].span))
                break;
            std::swap(m_Entries[parent], m_Entries[child]);
            child = parent;
        }
    }
    Entry Pop()
    {
        Entry top = m_Entries.front();
        m_Entries.front() = m_Entries.back();
        m_Entries.pop_back();
        size_t node = 0;
        for (;;)
        {
            size_t left = node * 2 + 1;
            size_t right = left + 1;
            if (left >= m_Entries.size())
                break;
            size_t child = right < m_Entries.size() && m_Entries[right].span >= m_Entries[left].span ? right : left;
            if (!(m_Entries[node].span < m_Entries[child].span))
                break;
            std::swap(m_Entries[node], m_Entries[child]);
            node = child;
        }
        return top;
    }

private:
    std::vector<Entry> m_Entries;
};
} // namespace

void OutlinePath::Decimate(float detail, int32_t mode)
{
    vertices = saved;
    // NaN counts as no reduction: it would otherwise reach the integer conversion of the target.
    if (!(detail >= 0.0f))
        detail = 0.0f;
    if (detail > 1.0f)
        detail = 1.0f;
    const int32_t n = VertexCount();
    if (n > 4)
    {
        int32_t target = int32_t(float(n) * (1.0f - detail));
        if (mode != 1)
        {
            DecimateByRefinement(target);
            return;
        }
        DecimateByCost(target);
    }
    if (mode == 1 && kind == kOutlineIsland)
        ClipToBounds();
}

void OutlinePath::DecimateByCost(int32_t target)
{
    if (target <= 4)
        target = 5;
    const int32_t n = VertexCount();
    candidates.clear();
    for (int32_t k = 0; k < n; ++k)
        candidates.push_back(k);
    int32_t count;
    do
    {
        count = VertexCount();
        for (int32_t k : candidates)
        {
            ComputeNormal(k);
            ComputeTurn(k);
        }
        for (int32_t k : candidates)
        {
            if (Vertex(k).turn == 1)
                ComputeRemovalCost(k);
            else
                ComputeCollapseCost(k);
        }
        candidates.clear();
        if (!RemoveCheapestVertex())
            break;
    } while (target < count);
}

void OutlinePath::DecimateByRefinement(int32_t target)
{
    if (target <= 3)
        target = 4;
    const int32_t n = VertexCount();
    const int32_t first = FindFarthestVertex(0);
    const int32_t second = FindFarthestVertex(first);
    RefinementHeap heap;
    RefinementEntry entry;
    if (FindFarthestFromChord(entry, first, second) >= 0)
        heap.Push(entry);
    if (FindFarthestFromChord(entry, second, first) >= 0)
        heap.Push(entry);
    std::vector<bool> selected(size_t(n), false);
    selected[size_t(first)] = true;
    selected[size_t(second)] = true;
    int32_t count = 2;
    while (!heap.Empty())
    {
        const RefinementEntry top = heap.Pop();
        selected[size_t(top.split)] = true;
        if (++count == target)
            break;
        if (FindFarthestFromChord(entry, top.from, top.split) >= 0)
            heap.Push(entry);
        if (FindFarthestFromChord(entry, top.split, top.to) >= 0)
            heap.Push(entry);
    }
    vertices.clear();
    for (int32_t k = 0; k < n; ++k)
        if (selected[size_t(k)])
            vertices.push_back(saved[size_t(k)]);
}

bool OutlinePath::ComputeTurn(int32_t index)
{
    if (VertexCount() < 3)
        return false;
    const OutlineVertex& p = Vertex(index - 1);
    OutlineVertex& q = Vertex(index);
    const OutlineVertex& n = Vertex(index + 1);
    const float s = ChordSide(p, q, n);
    if (s > 0.0f)
        q.turn = 1;
    else if (s < 0.0f || std::isnan(s))
        q.turn = -1;
    else
        q.turn = (p.y < n.y || (p.y == n.y && n.x < p.x)) ? 1 : -1;
    return true;
}

bool OutlinePath::ComputeRemovalCost(int32_t index)
{
    if (VertexCount() < 3)
        return false;
    OutlineVertex& q = Vertex(index);
    const float s = ChordSide(Vertex(index - 1), q, Vertex(index + 1));
    q.offset = 0.0f;
    if (s > 0.0f || IsNegativeZero(s) || WithinTenUlps(s, 0.0f))
    {
        q.cost = s;
        return true;
    }
    q.cost = -1.0f;
    return false;
}

void OutlinePath::ComputeCollapseCost(int32_t index)
{
    if (VertexCount() < 5)
        return;
    OutlineVertex& q = Vertex(index);
    const OutlineVertex& p = Vertex(index - 1);
    const OutlineVertex& n = Vertex(index + 1);
    const Vector2f K = OutlinePosition(Vertex(index - 2));
    const Vector2f R = OutlinePosition(Vertex(index + 2));
    const Vector2f P = OutlinePosition(p), Q = OutlinePosition(q), N = OutlinePosition(n);
    const Vector2f np = Normal(p), nn = Normal(n);
    auto refuse = [&q]()
    {
        q.cost = -1.0f;
        q.offset = 0.0f;
    };

    // Normals pointing apart, at right angles or parallel give no usable collapse.
    const float t = Dot(np, nn);
    if (t < 0.0f || IsNegativeZero(t) || WithinTenUlps(t, 0.0f) || WithinTenUlps(t, 1.0f))
        return refuse();

    // E J^2 - F J + G = 0 exactly when P + J np, Q and N + J nn are collinear.
    const float E = np.y * nn.x - np.x * nn.y;
    const float F = (nn.x - np.x) * (Q.y - P.y) - (nn.y - np.y) * (Q.x - P.x) + (P.x - N.x) * np.y - np.x * (P.y - N.y);
    const float G = (P.x - N.x) * (Q.y - P.y) - (P.y - N.y) * (Q.x - P.x);
    float H, I;
    if (std::fabs(E) < 1e-5f)
    {
        if (std::fabs(F) <= 1e-5f)
            return refuse();
        H = G / F;
        I = -1.0f;
    }
    else
    {
        const float d = F * F - 4.0f * E * G;
        if (d < 0.0f)
            return refuse();
        const float r = std::sqrt(d);
        I = (F - r) * (0.5f / E);
        H = (F + r) * (0.5f / E);
    }
    const float J = (H > 0.0f && I > 0.0f) ? (H < I ? H : I) : (H > I ? H : I);
    if (J < 0.0f)
        return refuse();

    q.offset = J;
    const Vector2f P2 = P + np * J;
    const Vector2f N2 = N + nn * J;
    q.cost = Cross(P2 - K, P - K) + Cross(Q - P2, P - P2) + Cross(N2 - Q, N - Q) + Cross(R - N2, N - N2);
}

int32_t OutlinePath::FindCheapestVertex() const
{
    float best = kLargestFloat;
    int32_t found = -1;
    for (int32_t k = 0; k < VertexCount(); ++k)
    {
        const OutlineVertex& v = vertices[size_t(k)];
        if (v.cost >= 0.0f && v.cost + v.error < best)
        {
            best = v.cost + v.error;
            found = k;
        }
    }
    return found;
}

bool OutlinePath::RemoveCheapestVertex()
{
    const int32_t c = VertexCount();
    if (c < 5)
        return false;
    for (int32_t attempt = 0; attempt <= c; ++attempt)
    {
        const int32_t i = FindCheapestVertex();
        if (i < 0)
            return false;
        OutlineVertex& q = Vertex(i);
        OutlineVertex& p = Vertex(i - 1);
        OutlineVertex& n = Vertex(i + 1);
        bool removed = false;
        if (q.turn == 1)
        {
            if (!IntersectsSegment(OutlinePosition(p), OutlinePosition(n)))
            {
                p.error += q.cost;
                n.error += q.cost;
                candidates.push_back(i);
                candidates.push_back((i + 1) % c);
                removed = true;
            }
        }
        else
        {
            const Vector2f P2 = OutlinePosition(p) + Normal(p) * q.offset;
            const Vector2f N2 = OutlinePosition(n) + Normal(n) * q.offset;
            if (!IntersectsSegment(OutlinePosition(Vertex(i - 2)), P2) && !IntersectsSegment(P2, N2) &&
                !IntersectsSegment(N2, OutlinePosition(Vertex(i + 2))))
            {
                p.x = P2.x;
                p.y = P2.y;
                n.x = N2.x;
                n.y = N2.y;
                p.error += q.cost;
                n.error += q.cost;
                for (int32_t k : {i - 2, i - 1, i + 1, i + 2})
                    candidates.push_back(WrapIndex(k));
                removed = true;
            }
        }
        if (!removed)
        {
            q.cost = -1.0f;
            continue;
        }
        vertices.erase(vertices.begin() + i);
        for (int32_t& k : candidates)
            if (k > i)
                --k;
        return true;
    }
    return false;
}

int32_t OutlinePath::FindFarthestVertex(int32_t index) const
{
    if (vertices.empty())
        return -1;
    const Vector2f from = OutlinePosition(Vertex(index));
    float best = -1.0f;
    int32_t found = -1;
    for (int32_t k = 0; k < VertexCount(); ++k)
    {
        const float d = Magnitude(OutlinePosition(vertices[size_t(k)]) - from);
        if (d >= best)
        {
            best = d;
            found = k;
        }
    }
    return found;
}

int32_t OutlinePath::FindFarthestFromChord(RefinementEntry& entry, int32_t from, int32_t to) const
{
    entry = RefinementEntry{from, to, -1, 0};
    if (from == to || vertices.empty())
        return -1;
    const Vector2f start = OutlinePosition(Vertex(from));
    const Vector2f end = OutlinePosition(Vertex(to));
    float best = -1.0f;
    for (int32_t k = WrapIndex(from); k != WrapIndex(to); k = (k + 1) % VertexCount())
    {
        const float d = PointSegmentDistance2D(OutlinePosition(vertices[size_t(k)]), start, end);
        if (d >= best)
        {
            best = d;
            entry.split = k;
        }
        ++entry.span;
    }
    return entry.split;
}

void OutlinePath::ClipToSide(int32_t side)
{
    const size_t n = vertices.size();
    OutlineVertexArray clipped;
    clipped.reserve(n + 1);
    for (size_t k = 0; k < n; ++k)
    {
        const Vector2f S = OutlinePosition(vertices[k]);
        const Vector2f E = OutlinePosition(vertices[(k + 1) % n]);
        const bool keepS = ClipSideContains(bounds, S, side);
        if (ClipSideContains(bounds, E, side))
        {
            if (!keepS)
                clipped.push_back(VertexAt(ClipSideIntersection(bounds, E, S, side)));
            clipped.push_back(VertexAt(E));
        }
        else if (keepS)
            clipped.push_back(VertexAt(ClipSideIntersection(bounds, S, E, side)));
    }
    vertices.swap(clipped);
}

void OutlinePath::ClipToBounds()
{
    ClipToSide(kClipKeepAboveMinX);
    ClipToSide(kClipKeepBelowMaxX);
    ClipToSide(kClipKeepAboveMinY);
    ClipToSide(kClipKeepBelowMaxY);
}

bool OutlinePath::IntersectsSegment(const Vector2f& start, const Vector2f& end) const
{
    const size_t n = vertices.size();
    for (size_t c = 0; c < n; ++c)
    {
        const Vector2f U = OutlinePosition(vertices[c]);
        const Vector2f W = OutlinePosition(vertices[(c + 1) % n]);
        if (U == start || W == end || U == end || W == start)
            continue;
        if (SegmentsIntersect2D(start, end, U, W))
            return true;
    }
    return false;
}
