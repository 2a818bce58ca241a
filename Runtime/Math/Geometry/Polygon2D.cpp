#include "Runtime/Math/Geometry/Polygon2D.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Math/Geometry/SpriteOutlineProvider.h"
#include "Runtime/Math/MathUtility.h"

#include <cmath>
#include <new>

namespace
{
constexpr float kLargestFloat = 3.4028235e38f;

// Infinity or NaN of either sign: all eight exponent bits set.
bool IsNonFinite(float value)
{
    return (FloatAsBits(value) & 0x7F800000u) == 0x7F800000u;
}
} // namespace

Polygon2D::Polygon2D(MemoryLabel label) : m_Label(label) {}

Polygon2D::~Polygon2D()
{
    FreeAllPaths();
}

bool Polygon2D::ReservePaths(uint32_t count)
{
    // Paths hold no pointers into themselves, so the path array moves them by byte copy like any
    // dynamic_array moves its elements.
    void* data = m_Paths;
    bool done = detail::DynamicArrayReserve(data, m_PathCapacity, m_PathCount, count, sizeof(Polygon2DPath),
                                            alignof(Polygon2DPath), m_Label);
    m_Paths = static_cast<Polygon2DPath*>(data);
    return done;
}

void Polygon2D::FreeAllPaths()
{
    for (uint32_t i = 0; i < m_PathCount; ++i)
        m_Paths[i].~Polygon2DPath();
    detail::DynamicArrayFree(m_Paths, m_PathCapacity, m_Label);
    m_Paths = nullptr;
    m_PathCount = 0;
    m_PathCapacity = 0;
}

void Polygon2D::AppendEmptyPath()
{
    new (&m_Paths[m_PathCount]) Polygon2DPath(m_Label);
    ++m_PathCount;
}

void Polygon2D::ResetPath(Polygon2DPath& path, const Vector2f* points, uint32_t count)
{
    path.clear();
    path.SetLabel(m_Label);
    if (count == 0 || !path.reserve(count))
        return;
    path.assign(points, points + count);
}

uint32_t Polygon2D::GetTotalPointCount() const
{
    uint32_t total = 0;
    for (uint32_t i = 0; i < m_PathCount; ++i)
        total += m_Paths[i].size();
    return total;
}

void Polygon2D::SetPoints(const Vector2f* points, uint32_t count)
{
    if (!ReservePaths(1))
        return;
    if (m_PathCount == 0)
        AppendEmptyPath();
    while (m_PathCount > 1)
        m_Paths[--m_PathCount].~Polygon2DPath();
    // The points may be this polygon's own: copy them out before path 0 lets its memory go.
    if (count != 0 && points >= m_Paths[0].begin() && points < m_Paths[0].end())
    {
        Polygon2DPath copy(m_Paths[0]);
        ResetPath(m_Paths[0], copy.data() + (points - m_Paths[0].begin()), count);
        return;
    }
    ResetPath(m_Paths[0], points, count);
}

void Polygon2D::SetPathCount(uint32_t count)
{
    if (count > m_PathCapacity && !ReservePaths(count))
        return;
    while (m_PathCount < count)
        AppendEmptyPath();
    while (m_PathCount > count)
        m_Paths[--m_PathCount].~Polygon2DPath();
}

void Polygon2D::SetPath(int32_t index, const Polygon2DPath& path)
{
    if (index == 0 && m_PathCount == 0)
    {
        if (!ReservePaths(1))
            return;
        AppendEmptyPath();
    }
    else if (index < 0 || uint32_t(index) >= m_PathCount)
    {
        LogMessage("Failed setting path. Index is out of bounds.", 0, __FILE__, __LINE__, kLogModeError);
        return;
    }
    Polygon2DPath& target = m_Paths[index];
    if (&path == &target)
        return;
    if (path.data() != nullptr && path.data() == target.data())
    {
        // A view of the target's own points: keep a copy while the target's memory is released.
        Polygon2DPath copy(path);
        ResetPath(target, copy.data(), copy.size());
        return;
    }
    ResetPath(target, path.data(), path.size());
}

void Polygon2D::CopyFrom(const Polygon2D& other)
{
    if (&other == this)
        return;
    if (other.m_PathCount == 0)
    {
        FreeAllPaths();
        return;
    }
    SetPathCount(other.m_PathCount);
    if (m_PathCount != other.m_PathCount)
        return;
    for (uint32_t i = 0; i < m_PathCount; ++i)
    {
        const Polygon2DPath& source = other.m_Paths[i];
        Polygon2DPath& target = m_Paths[i];
        if (source.data() == target.data())
            continue;
        if (target.reserve(source.size()))
            target.assign(source.begin(), source.end());
    }
}

void Polygon2D::GenerateFromSprite(const Sprite& sprite, const Vector2f& offset, float detail, uint8_t alphaTolerance,
                                   bool holeDetection)
{
    FreeAllPaths();
    ISpriteOutlineProvider* provider = InterfaceSlot<ISpriteOutlineProvider>::Get();
    if (provider == nullptr)
        return;

    const SpriteOutlineList& custom = provider->GetPhysicsShape(sprite);
    if (!custom.empty())
    {
        if (!ReservePaths(uint32_t(custom.size())))
            return;
        for (const dynamic_array<Vector2f>& outline : custom)
        {
            AppendEmptyPath();
            ResetPath(m_Paths[m_PathCount - 1], outline.data(), outline.size());
        }
    }
    else
    {
        SpriteOutlineList generated;
        provider->GenerateOutline(sprite, detail, alphaTolerance, holeDetection, generated, 0);
        SetPathCount(uint32_t(generated.size()));
        for (uint32_t i = 0; i < m_PathCount; ++i)
            ResetPath(m_Paths[i], generated[i].data(), generated[i].size());
    }

    if (offset.x != 0.0f || offset.y != 0.0f)
        for (uint32_t i = 0; i < m_PathCount; ++i)
            for (Vector2f& p : m_Paths[i])
                p += offset;
}

void Polygon2D::CreatePrimitive(int32_t sides, const Vector2f& scale, const Vector2f& offset)
{
    FreeAllPaths();
    if (!ReservePaths(1))
        return;
    AppendEmptyPath();
    if (sides <= 0)
        return;
    Polygon2DPath& path = m_Paths[0];
    if (!path.reserve(uint32_t(sides)))
        return;
    // The angle is accumulated, not i times the step: stored shapes were made this way, bit for bit.
    const float step = 6.2831855f / float(sides);
    float angle = 0.0f;
    for (int32_t i = 0; i < sides; ++i)
    {
        path.push_back(Vector2f(offset.x - std::sin(angle) * scale.x, offset.y + std::cos(angle) * scale.y));
        angle += step;
    }
}

void Polygon2D::CreateUnitSquare()
{
    if (!ReservePaths(1))
        return;
    if (m_PathCount == 0)
        AppendEmptyPath();
    while (m_PathCount > 1)
        m_Paths[--m_PathCount].~Polygon2DPath();
    static const Vector2f kCorners[4] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
    Polygon2DPath& path = m_Paths[0];
    if (path.reserve(4))
        path.assign(kCorners, kCorners + 4);
}

void Polygon2D::ZeroNonFinitePoints()
{
    for (uint32_t i = 0; i < m_PathCount; ++i)
        for (Vector2f& p : m_Paths[i])
            if (IsNonFinite(p.x) || IsNonFinite(p.y))
                p = Vector2f(0.0f, 0.0f);
}

bool Polygon2D::FindClosestPoint(const Vector2f& point, int32_t& pathIndex, int32_t& pointIndex, float& distance) const
{
    float best = kLargestFloat;
    bool found = false;
    for (uint32_t i = 0; i < m_PathCount; ++i)
    {
        const Polygon2DPath& path = m_Paths[i];
        for (uint32_t j = 0; j < path.size(); ++j)
        {
            float d = SqrMagnitude(path[j] - point);
            if (d < best)
            {
                best = d;
                pathIndex = int32_t(i);
                pointIndex = int32_t(j);
                found = true;
            }
        }
    }
    if (found)
        distance = std::sqrt(best);
    return found;
}

bool Polygon2D::FindClosestEdge(const Vector2f& point, int32_t& pathIndex, int32_t& startIndex, int32_t& endIndex,
                                float& distance, bool closed) const
{
    float best = kLargestFloat;
    bool found = false;
    for (uint32_t i = 0; i < m_PathCount; ++i)
    {
        const Polygon2DPath& path = m_Paths[i];
        const uint32_t n = path.size();
        if (n == 0)
            continue;
        const uint32_t edges = closed ? n : n - 1;
        for (uint32_t j = 0; j < edges; ++j)
        {
            const uint32_t next = (j + 1) % n;
            float d = Magnitude(ClosestPointOnSegment2D(point, path[j], path[next]) - point);
            if (d < best)
            {
                best = d;
                pathIndex = int32_t(i);
                startIndex = int32_t(j);
                endIndex = int32_t(next);
                distance = d;
                found = true;
            }
        }
    }
    return found;
}

Vector2f ClosestPointOnSegment2D(const Vector2f& point, const Vector2f& start, const Vector2f& end)
{
    Vector2f d = end - start;
    const float length = Magnitude(d);
    if (length > 1e-5f)
        d /= length;
    float t = Dot(point - start, d);
    t = t < 0.0f ? 0.0f : (length < t ? length : t);
    return start + d * t;
}
