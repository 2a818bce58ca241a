#pragma once

// One closed outline traced around an opaque island (or a hole) of a sprite's pixels, in pixel-lattice
// units (x to the right, y up): its current vertices, the simplified outline every decimation starts
// from, and the bookkeeping of decimation.

#include "Runtime/Math/Geometry/Rectf.h"
#include "Runtime/Math/Vector/Vector2f.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct OutlineVertex
{
    float x, y;
    // Unit length or (0, 0).
    float nx, ny;
    // +1 or -1: the side of the chord through the neighbours.
    int32_t turn;
    // Removal cost accumulated from removed neighbours.
    float error;
    // Cost of removing this vertex; negative means not removable.
    float cost;
    // Distance along the neighbours' normals for a collapse.
    float offset;
};
static_assert(sizeof(OutlineVertex) == 32 && offsetof(OutlineVertex, y) == 4);

using OutlineVertexArray = std::vector<OutlineVertex>;

enum OutlineKind : int32_t
{
    kOutlineIsland = '+',
    kOutlineHole = '-',
};

// Side codes of clipping against the bounds.
enum OutlineClipSide : int32_t
{
    kClipKeepAboveMinX = 1,
    kClipKeepBelowMaxX = 2,
    kClipKeepBelowMaxY = 4,
    kClipKeepAboveMinY = 8,
};

struct OutlineBounds
{
    float minX, minY, maxX, maxY;
};

class OutlinePath
{
public:
    OutlineVertexArray vertices;
    int32_t width = 0;
    int32_t height = 0;
    int32_t kind = kOutlineIsland;
    // Absolute area enclosed by the traced contour, before simplification.
    float area = 0.0f;
    OutlineBounds bounds = {0.0f, 0.0f, 0.0f, 0.0f};
    // The simplified and offset outline; every decimation starts again from it.
    OutlineVertexArray saved;
    // Vertex indices whose removal cost must be recomputed.
    std::vector<int32_t> candidates;

    // Corner-based straightening, then every vertex pushed outwards by the offset along its normal;
    // false (path unchanged) below 3 vertices.
    bool SimplifyAndOffset(float outlineOffset);
    // Appends to kept the indices that straighten the vertices after `from` up to `to`.
    void SimplifySpan(int32_t from, int32_t to, std::vector<int32_t>& kept) const;
    // Sets the normal of one vertex; false below 3 vertices.
    bool ComputeNormal(int32_t index);
    // Bounds of the vertices clamped to the pixel rectangle.
    void UpdateBounds();
    void SetImageSize(int32_t width, int32_t height);

    // Rebuilds the vertices from the saved outline and reduces them to the detail (0 keeps most, 1
    // fewest). Mode 1 removes the cheapest vertices without self-crossing; any other mode refines from
    // the two most distant vertices outwards.
    void Decimate(float detail, int32_t mode);
    bool ComputeTurn(int32_t index);
    bool ComputeRemovalCost(int32_t index);
    void ComputeCollapseCost(int32_t index);
    int32_t FindCheapestVertex() const;
    bool RemoveCheapestVertex();
    int32_t FindFarthestVertex(int32_t index) const;
    // Fills the split and span of a refinement entry; the split is -1 when from equals to.
    struct RefinementEntry
    {
        int32_t from, to, split, span;
    };
    int32_t FindFarthestFromChord(RefinementEntry& entry, int32_t from, int32_t to) const;
    void ClipToSide(int32_t side);
    void ClipToBounds();
    // True when the segment crosses an edge of the outline that does not share one of its end points.
    bool IntersectsSegment(const Vector2f& start, const Vector2f& end) const;

    // Removes vertices lying within 1e-4 of the segment joining their neighbours.
    static void RemoveCollinearVertices(OutlineVertexArray& vertices);

    int32_t VertexCount() const { return int32_t(vertices.size()); }
    // Indices wrap modulo the vertex count.
    OutlineVertex& Vertex(int32_t index) { return vertices[WrapIndex(index)]; }
    const OutlineVertex& Vertex(int32_t index) const { return vertices[WrapIndex(index)]; }
    int32_t WrapIndex(int32_t index) const
    {
        const int32_t n = int32_t(vertices.size());
        int32_t r = index % n;
        return r < 0 ? r + n : r;
    }

private:
    void DecimateByCost(int32_t target);
    void DecimateByRefinement(int32_t target);
};

inline Vector2f OutlinePosition(const OutlineVertex& v)
{
    return Vector2f(v.x, v.y);
}

// True when segments AB and CD intersect, end points included; parallel segments never do.
bool SegmentsIntersect2D(const Vector2f& a, const Vector2f& b, const Vector2f& c, const Vector2f& d);
float PointSegmentDistance2D(const Vector2f& point, const Vector2f& start, const Vector2f& end);
bool IsPointNearSegment2D(const Vector2f& point, const Vector2f& start, const Vector2f& end);
bool ClipSideContains(const OutlineBounds& bounds, const Vector2f& point, int32_t side);
Vector2f ClipSideIntersection(const OutlineBounds& bounds, const Vector2f& first, const Vector2f& second, int32_t side);
