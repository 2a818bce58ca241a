#pragma once

// The calls of the system tessellator library (libtess2, linked by its file name) that outline
// triangulation makes. The library ships no header, so the declarations live here.

extern "C"
{
    struct TESStesselator;
    struct TESSalloc;

    // Null selects the library's own allocator.
    TESStesselator* tessNewTess(TESSalloc* allocator);
    void tessDeleteTess(TESStesselator* tess);
    // count points of `size` coordinates each, `stride` bytes apart.
    void tessAddContour(TESStesselator* tess, int size, const void* pointer, int stride, int count);
    // 1 on success, 0 when the tessellation failed (out of memory or bad input).
    int tessTesselate(TESStesselator* tess, int windingRule, int elementType, int polySize, int vertexSize,
                      const float* normal);
    const float* tessGetVertices(TESStesselator* tess);
    const int* tessGetElements(TESStesselator* tess);
    int tessGetElementCount(TESStesselator* tess);
}

constexpr int kTessWindingNonZero = 1;
constexpr int kTessElementPolygons = 0;
