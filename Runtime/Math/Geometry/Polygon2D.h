#pragma once

// A 2D shape made of one or more paths of points: the shape of the 2D colliders and of sprite physics
// outlines. Paths and the path array grow to exactly the needed count, never by doubling, and every path
// the polygon creates or resets takes the polygon's memory label. A path that runs over memory it does
// not own is copied into owned memory when it must grow; that memory is never freed by the polygon.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Math/Vector/Vector2f.h"

#include <cstdint>

class Sprite;

using Polygon2DPath = dynamic_array<Vector2f>;

class Polygon2D
{
public:
    explicit Polygon2D(MemoryLabel label);
    ~Polygon2D();
    Polygon2D(const Polygon2D&) = delete;
    Polygon2D& operator=(const Polygon2D&) = delete;

    // The polygon becomes exactly one path holding a copy of the points.
    void SetPoints(const Vector2f* points, uint32_t count);
    // New paths are empty, removed paths are freed; the path array keeps its memory when shrinking.
    void SetPathCount(uint32_t count);
    // Replaces the points of one path. Index 0 on a polygon without paths creates the path; any other
    // index outside the paths logs an error and changes nothing.
    void SetPath(int32_t index, const Polygon2DPath& path);
    void CopyFrom(const Polygon2D& other);
    // Replaces all paths by the sprite's physics outline (custom or generated), moved by the offset.
    void GenerateFromSprite(const Sprite& sprite, const Vector2f& offset, float detail, uint8_t alphaTolerance,
                            bool holeDetection);
    // One path: a regular polygon of `sides` points inscribed in the ellipse of the scale, counter-clockwise
    // from the top. Fewer than one side gives one empty path.
    void CreatePrimitive(int32_t sides, const Vector2f& scale, const Vector2f& offset);
    // One path: the square from (-1, -1) to (1, 1), counter-clockwise.
    void CreateUnitSquare();
    // Points with an infinite or NaN coordinate become (0, 0).
    void ZeroNonFinitePoints();

    // The nearest stored point (the first of equally near ones); the outputs are written only when one
    // is found.
    bool FindClosestPoint(const Vector2f& point, int32_t& pathIndex, int32_t& pointIndex, float& distance) const;
    // The nearest edge (the first of equally near ones); closed paths also test the edge from the last
    // point back to the first. The outputs are written only when one is found.
    bool FindClosestEdge(const Vector2f& point, int32_t& pathIndex, int32_t& startIndex, int32_t& endIndex,
                         float& distance, bool closed) const;

    uint32_t GetPathCount() const { return m_PathCount; }
    uint32_t GetPathCapacity() const { return m_PathCapacity; }
    // No index checks.
    const Polygon2DPath& GetPath(uint32_t index) const { return m_Paths[index]; }
    Polygon2DPath& GetPath(uint32_t index) { return m_Paths[index]; }
    uint32_t GetTotalPointCount() const;
    MemoryLabel GetLabel() const { return m_Label; }

private:
    bool ReservePaths(uint32_t count);
    // Frees every path and the path array itself.
    void FreeAllPaths();
    void AppendEmptyPath();
    // Frees the path's memory, gives it the polygon's label and copies the points in at exact size.
    void ResetPath(Polygon2DPath& path, const Vector2f* points, uint32_t count);

    Polygon2DPath* m_Paths = nullptr;
    uint32_t m_PathCount = 0;
    uint32_t m_PathCapacity = 0;
    MemoryLabel m_Label;
};

// The point of the segment nearest to the point; a segment of length 1e-5 or less gives a point within
// that length of its start.
Vector2f ClosestPointOnSegment2D(const Vector2f& point, const Vector2f& start, const Vector2f& end);
