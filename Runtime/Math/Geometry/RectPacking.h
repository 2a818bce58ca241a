#pragma once

// Places rectangles into a fixed-size page one at a time by splitting its free space (a binary
// space-partition tree), and spreads a list of sizes over as many equal pages as needed.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Math/Vector/Vector2f.h"

#include <cstdint>

// Which page edges a node touches.
enum RectPackEdge : int32_t
{
    kRectPackEdgeLeft = 1,
    kRectPackEdgeRight = 2,
    kRectPackEdgeBottom = 4,
    kRectPackEdgeTop = 8,
    kRectPackEdgesAll = 15,
};

struct RectPackNode
{
    // The lower (or left) part after a split, and the upper (or right) part; both or neither.
    RectPackNode* first = nullptr;
    RectPackNode* second = nullptr;
    float x = 0.0f, y = 0.0f;
    float width = 0.0f, height = 0.0f;
    uint8_t used = 0;
    int32_t edgeFlags = 0;
    // Kept on nodes with children, from their unused leaves, so insertion skips subtrees where the
    // rectangle can neither fit nor shrink: the widest and tallest leaf, and the narrowest (lowest) leaf
    // spanning the page's width (height), and the largest leaf area.
    float maxFreeWidth = 0.0f, maxFreeHeight = 0.0f, maxFreeArea = 0.0f;
    float minSpanningWidth = 0.0f, minSpanningHeight = 0.0f;

    RectPackNode() = default;
    RectPackNode(float x_, float y_, float width_, float height_, int32_t edgeFlags_)
        : x(x_), y(y_), width(width_), height(height_), edgeFlags(edgeFlags_)
    {
    }
    ~RectPackNode() { Reset(this); }
    RectPackNode(const RectPackNode&) = delete;
    RectPackNode& operator=(const RectPackNode&) = delete;

    // The node that now holds a width x height rectangle, depth first (first child before second), or
    // null when it fits nowhere in the subtree. Shrink-to-fit scales the size down (written back) where
    // the node spans the page; align-to-4 puts cuts on multiples of 4. Negative, infinite or NaN sizes,
    // and infinite or NaN paddings, fit nowhere.
    static RectPackNode* Insert(RectPackNode* node, float& width, float& height, float paddingX, float paddingY,
                                bool alignTo4, bool shrinkToFit);
    // Deletes both subtrees and clears the used flag and the edge flags.
    static void Reset(RectPackNode* node);
};

// Packs the sizes, in order, each onto the first page with room (pages are pageWidth x pageHeight, in
// pixels). A size larger than a page is shrunk uniformly to fit, in place. False (page count 0) for a
// negative or non-finite padding, a negative page size, a negative or non-finite size, or when the
// cancel flag is set.
bool PackRectsIntoPages(dynamic_array<Vector2f>& sizes, int32_t pageWidth, int32_t pageHeight, float padding,
                        dynamic_array<Vector2f>& positions, dynamic_array<int32_t>& pageIndices, int32_t& pageCount,
                        const volatile uint8_t* cancel = nullptr);
