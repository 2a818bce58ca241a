#pragma once

// The calls of the system tessellator library (libtess2, linked by its file name) that outline
// triangulation makes. The library ships no header, so the declarations live here; C linkage names the
// functions alone, so the handle types are opaque types of our own.

extern "C"
{
    struct TessellatorHandle;
    struct TessellatorAllocator;

    // Null selects the library's own allocator.
    TessellatorHandle* tessNewTess(TessellatorAllocator* allocator);
    void tessDeleteTess(TessellatorHandle* tess);
    // count points of `size` coordinates each, `stride` bytes apart.
    void tessAddContour(TessellatorHandle* tess, int size, const void* pointer, int stride, int count);
    // 1 on success, 0 when the tessellation failed (out of memory or bad input).
    int tessTesselate(TessellatorHandle* tess, int windingRule, int elementType, int polySize, int vertexSize,
                      const float* normal);
    const float* tessGetVertices(TessellatorHandle* tess);
    const int* tessGetElements(TessellatorHandle* tess);
    int tessGetElementCount(TessellatorHandle* tess);
}

constexpr int kTessWindingNonZero = 1;
constexpr int kTessElementPolygons = 0;
