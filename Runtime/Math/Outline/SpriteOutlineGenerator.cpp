#include "Runtime/Math/Outline/SpriteOutlineGenerator.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Math/MathUtility.h"

#include <algorithm>
#include <cmath>

namespace
{
// Neighbour offsets by neighbour number, counter-clockwise from the left.
constexpr int32_t kNeighbourX[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
constexpr int32_t kNeighbourY[8] = {0, -1, -1, -1, 0, 1, 1, 1};

int32_t Sign(float value)
{
    return value > 0.0f ? 1 : (value < 0.0f ? -1 : 0);
}

OutlineVertex TracedVertex(int32_t x, int32_t y)
{
    return OutlineVertex{float(x), float(y), 0.0f, 0.0f, 0, 0.0f, 0.0f, 0.0f};
}
} // namespace

void SpriteOutlineGenerator::Generate(const uint8_t* pixels, int32_t width, int32_t height, float detail,
                                      uint8_t alphaTolerance, bool holeDetection, int32_t dilation, float outlineOffset,
                                      int32_t mode)
{
    GenerateFromRows(pixels, width, height, width, detail, alphaTolerance, holeDetection, dilation, outlineOffset,
                     mode);
}

void SpriteOutlineGenerator::Generate(const OutlineImageRegion& region, float detail, uint8_t alphaTolerance,
                                      bool holeDetection, int32_t dilation, float outlineOffset, int32_t mode)
{
    const bool inside = region.imageWidth >= 0 && region.imageHeight >= 0 && region.x >= 0 && region.y >= 0 &&
                        region.width >= 0 && region.height >= 0 &&
                        int64_t(region.x) + region.width <= int64_t(region.imageWidth) &&
                        int64_t(region.y) + region.height <= int64_t(region.imageHeight) &&
                        (region.pixels != nullptr || region.width == 0 || region.height == 0);
    if (!inside)
    {
        m_Paths.clear();
        m_Solid.Resize(0, 0);
        m_Working.Resize(0, 0);
        LogMessage("Sprite outline generation failed - the rectangle lies outside the texture.", 0, __FILE__, __LINE__,
                   kLogModeError);
        return;
    }
    const uint8_t* start = region.pixels == nullptr
                               ? nullptr
                               : region.pixels + (size_t(region.y) * size_t(region.imageWidth) + size_t(region.x)) * 4;
    GenerateFromRows(start, region.width, region.height, region.imageWidth, detail, alphaTolerance, holeDetection,
                     dilation, outlineOffset, mode);
}

void SpriteOutlineGenerator::GenerateFromRows(const uint8_t* pixels, int32_t width, int32_t height, int32_t stride,
                                              float detail, uint8_t alphaTolerance, bool holeDetection,
                                              int32_t dilation, float outlineOffset, int32_t mode)
{
    m_Paths.clear();
    m_SearchFrom = 0;
    if (!BuildLatticeGrid(pixels, width, height, stride, alphaTolerance, dilation, m_Solid))
    {
        m_Working.Resize(0, 0);
        return;
    }
    // The working grid starts as a copy of the solid one and is consumed by tracing.
    m_Working = m_Solid;

    float totalArea = 0.0f;
    const float imageArea = float(width) * float(height);
    const bool automaticDetail = detail < 0.0f;

    OutlineVertexArray contour;
    int32_t kind;
    float area;
    while (TraceNextContour(contour, kind, area))
    {
        if (kind == kOutlineHole && (!holeDetection || (automaticDetail && area < imageArea * 0.25f)))
            continue;
        totalArea += kind == kOutlineIsland ? area : -area;
        OutlinePath path;
        path.vertices = contour;
        path.width = width;
        path.height = height;
        path.kind = kind;
        path.area = area;
        if (path.vertices.size() > 2)
            path.SimplifyAndOffset(outlineOffset);
        path.UpdateBounds();
        path.saved = path.vertices;
        m_Paths.push_back(std::move(path));
    }

    if (automaticDetail)
    {
        // 0.00040690103 is the float nearest to 5 / 12288.
        detail = Clamp01(1.0f - totalArea * 0.00040690103f / TriangleEstimate());
    }
    for (OutlinePath& path : m_Paths)
    {
        path.Decimate(detail, mode);
        for (OutlineVertex& v : path.vertices)
        {
            v.x = std::floor(v.x + 0.5f);
            v.y = std::floor(v.y + 0.5f);
        }
    }
}

bool SpriteOutlineGenerator::FindNextContourPoint(const Vector2f& previous, const Vector2f& current,
                                                  Vector2f& next) const
{
    next = Vector2f(-1.0f, -1.0f);
    const int32_t dx = Sign(previous.x - current.x);
    const int32_t dy = Sign(previous.y - current.y);
    if (dx == 0 && dy == 0)
        return false;
    int32_t k0 = 0;
    while (kNeighbourX[k0] != dx || kNeighbourY[k0] != dy)
        ++k0;
    k0 = (k0 + 1) % 8;
    const int32_t cx = int32_t(current.x);
    const int32_t cy = int32_t(current.y);
    for (int32_t i = 0; i < 8; ++i)
    {
        const int32_t k = (k0 + i) % 8;
        const int32_t x = cx + kNeighbourX[k];
        const int32_t y = cy + kNeighbourY[k];
        if (m_Working.Contains(x, y) && m_Working.Get(x, y))
        {
            next = Vector2f(float(x), float(y));
            return true;
        }
    }
    return false;
}

bool SpriteOutlineGenerator::EraseContour(const OutlineVertexArray& contour)
{
    const size_t n = contour.size();
    if (n == 0)
        return true;
    const int32_t x0 = int32_t(contour[0].x);
    float previousRow = contour[n - 1].y;
    size_t i = 0;
    while (i < n)
    {
        OutlineVertex current = contour[i];
        size_t j = i + 1;
        // Along a run of one row, the crossing is the run's far end on the side the contour travels.
        for (; j < n && contour[j].y == current.y; ++j)
            if ((contour[j].x > current.x && current.y > previousRow) ||
                (contour[j].x < current.x && current.y < previousRow))
                current = contour[j];
        const int32_t row = int32_t(current.y);
        const int32_t cx = int32_t(current.x);
        const int32_t begin = x0 < cx ? x0 : cx;
        const int32_t end = x0 < cx ? cx : x0;
        m_Working.ToggleRange(row, begin, end);
        if (j >= n)
            break;
        // The contour turns back at this row: the row is not crossed.
        if (current.y != previousRow && contour[j].y == previousRow)
            m_Working.ToggleRange(row, begin, end);
        previousRow = current.y;
        i = j;
    }
    for (const OutlineVertex& v : contour)
    {
        const int32_t x = int32_t(v.x);
        const int32_t y = int32_t(v.y);
        if (m_Working.Contains(x, y))
            m_Working.Clear(x, y);
    }
    return true;
}

bool SpriteOutlineGenerator::TraceNextContour(OutlineVertexArray& contour, int32_t& kind, float& area)
{
    // Each contour clears at least its start point; the bound only stops a pathological grid from
    // cycling between toggled regions.
    uint64_t contoursLeft = uint64_t(m_Working.BitCount()) * 4 + 4;
    int32_t x, y;
    uint32_t bit;
    while (contoursLeft-- > 0 && m_Working.FindFirstSet(m_SearchFrom, x, y, bit))
    {
        // Erasing never sets a point before the start of the contour it erases.
        m_SearchFrom = bit;
        kind = m_Solid.Contains(x, y) && m_Solid.Get(x, y) ? kOutlineIsland : kOutlineHole;

        contour.clear();
        const Vector2f start{float(x), float(y)};
        Vector2f current = start;
        Vector2f previous(float(x - 1), float(y));
        Vector2f next;
        float signedArea = 0.0f;
        // A walk visits each (direction, point) state at most once before it closes.
        uint64_t stepsLeft = uint64_t(m_Working.BitCount()) * 8 + 8;
        while (stepsLeft-- > 0)
        {
            contour.push_back(TracedVertex(int32_t(current.x), int32_t(current.y)));
            if (!FindNextContourPoint(previous, current, next))
                break;
            signedArea += (current.x * next.y - current.y * next.x) / 2.0f;
            if (next == start)
                break;
            previous = current;
            current = next;
        }

        EraseContour(contour);
        area = std::fabs(signedArea);
        if (area < 4.0f)
            continue;
        if ((kind == kOutlineIsland && signedArea < 0.0f) || (kind == kOutlineHole && signedArea > 0.0f))
            std::reverse(contour.begin(), contour.end());
        return true;
    }
    return false;
}

float SpriteOutlineGenerator::TriangleEstimate() const
{
    float estimate = 0.0f;
    for (const OutlinePath& path : m_Paths)
        estimate += path.kind == kOutlineHole ? 2.0f : float(path.VertexCount() - 2);
    return estimate;
}

OutlinePath SpriteOutlineGenerator::CopyPath(int32_t index) const
{
    if (index < 0 || size_t(index) >= m_Paths.size())
        return OutlinePath();
    OutlinePath copy = m_Paths[size_t(index)];
    OutlinePath::RemoveCollinearVertices(copy.vertices);
    return copy;
}

bool SpriteOutlineGenerator::GetBounds(Rectf& bounds) const
{
    if (m_Paths.empty())
        return false;
    OutlineBounds b = m_Paths[0].bounds;
    for (const OutlinePath& path : m_Paths)
    {
        b.minX = path.bounds.minX < b.minX ? path.bounds.minX : b.minX;
        b.minY = path.bounds.minY < b.minY ? path.bounds.minY : b.minY;
        b.maxX = path.bounds.maxX > b.maxX ? path.bounds.maxX : b.maxX;
        b.maxY = path.bounds.maxY > b.maxY ? path.bounds.maxY : b.maxY;
    }
    bounds = Rectf(b.minX, b.minY, b.maxX - b.minX, b.maxY - b.minY);
    return true;
}

float SpriteOutlineGenerator::DetailForTriangleBudget(float a, float b) const
{
    return Clamp01(1.0f - a * b / TriangleEstimate());
}
