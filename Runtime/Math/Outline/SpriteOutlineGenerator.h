#pragma once

// Turns the opaque pixels of an image into outlines: closed polygons around every opaque island (islands
// counter-clockwise, holes clockwise), simplified, pushed outwards and reduced to a level of detail, then
// read back as a triangle mesh, as paths or as one bounding rectangle. One generator serves one call chain
// on one thread.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Math/Geometry/Rectf.h"
#include "Runtime/Math/Outline/LatticeGrid.h"
#include "Runtime/Math/Outline/OutlinePath.h"

#include <cstdint>
#include <vector>

// A part of an RGBA32 image (4 bytes per pixel, alpha last, rows of `imageWidth` pixels).
struct OutlineImageRegion
{
    const uint8_t* pixels;
    int32_t imageWidth, imageHeight;
    int32_t x, y, width, height;
};

class SpriteOutlineGenerator
{
public:
    // Traces, simplifies and decimates the outlines of the whole image. detail runs from 0 (most
    // vertices) to 1 (fewest); a negative detail is chosen from the opaque area and also drops holes
    // smaller than a quarter of the image. Mode 1 is the cost decimation sprites use.
    void Generate(const uint8_t* pixels, int32_t width, int32_t height, float detail, uint8_t alphaTolerance,
                  bool holeDetection, int32_t dilation, float outlineOffset, int32_t mode);
    // The same over a part of an image; a part that does not lie inside the image logs an error and
    // yields no paths.
    void Generate(const OutlineImageRegion& region, float detail, uint8_t alphaTolerance, bool holeDetection,
                  int32_t dilation, float outlineOffset, int32_t mode);

    // The next point of the contour around the working grid's set points, searched counter-clockwise
    // from the previous point; false and (-1, -1) when there is none.
    bool FindNextContourPoint(const Vector2f& previous, const Vector2f& current, Vector2f& next) const;
    // Clears the region the contour encloses from the working grid (and sets the clear inside of a
    // hole, so the hole is traced later).
    bool EraseContour(const OutlineVertexArray& contour);
    // The next contour of absolute area 4 or more, already erased; false when the working grid is empty.
    bool TraceNextContour(OutlineVertexArray& contour, int32_t& kind, float& area);

    // All outlines together through the tessellator: 16-bit indices, vertices closer than 1e-5 shared.
    // False (outputs empty) when the mesh cannot be made or would need more than 65536 vertices; with
    // no path the outputs are left as they are and the result is true.
    bool Triangulate(dynamic_array<Vector2f>& outVertices, dynamic_array<uint16_t>& outIndices,
                     bool snapToWholeNumbers) const;
    // A deep copy of one path with its collinear vertices removed; an empty path for an index outside
    // the list.
    OutlinePath CopyPath(int32_t index) const;
    // Union of the paths' recorded bounds; false when there is no path.
    bool GetBounds(Rectf& bounds) const;
    // 1 - a * b / (triangle estimate of the paths), clamped to [0, 1].
    float DetailForTriangleBudget(float a, float b) const;

    std::vector<OutlinePath>& GetPaths() { return m_Paths; }
    const std::vector<OutlinePath>& GetPaths() const { return m_Paths; }
    const LatticeGrid& GetSolidGrid() const { return m_Solid; }
    const LatticeGrid& GetWorkingGrid() const { return m_Working; }

private:
    void GenerateFromRows(const uint8_t* pixels, int32_t width, int32_t height, int32_t stride, float detail,
                          uint8_t alphaTolerance, bool holeDetection, int32_t dilation, float outlineOffset,
                          int32_t mode);
    float TriangleEstimate() const;

    std::vector<OutlinePath> m_Paths;
    LatticeGrid m_Solid;
    LatticeGrid m_Working;
    // Where the search for the next set point resumes: every point before it is clear.
    uint32_t m_SearchFrom = 0;
};
