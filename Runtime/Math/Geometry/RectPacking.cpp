#include "Runtime/Math/Geometry/RectPacking.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"

#include <cmath>

namespace
{
float CutAlignedTo4(float cut)
{
    return float((int32_t(cut) + 3) & ~3);
}

bool IsPlaceableSize(float width, float height)
{
    return width >= 0.0f && height >= 0.0f && std::isfinite(width) && std::isfinite(height);
}
} // namespace

namespace
{
constexpr float kNoSpan = 3.4028235e38f;

struct FreeSpace
{
    float maxWidth, maxHeight, minSpanningWidth, minSpanningHeight, maxArea;
};

FreeSpace FreeSpaceOf(const RectPackNode& node)
{
    if (node.first != nullptr)
        return {node.maxFreeWidth, node.maxFreeHeight, node.minSpanningWidth, node.minSpanningHeight, node.maxFreeArea};
    if (node.used)
        return {-kNoSpan, -kNoSpan, kNoSpan, kNoSpan, -kNoSpan};
    return {node.width, node.height, (node.edgeFlags & 3) == 3 ? node.width : kNoSpan,
            (node.edgeFlags & 12) == 12 ? node.height : kNoSpan, node.width * node.height};
}

void UpdateFreeSpace(RectPackNode& node)
{
    const FreeSpace a = FreeSpaceOf(*node.first);
    const FreeSpace b = FreeSpaceOf(*node.second);
    node.maxFreeWidth = a.maxWidth > b.maxWidth ? a.maxWidth : b.maxWidth;
    node.maxFreeHeight = a.maxHeight > b.maxHeight ? a.maxHeight : b.maxHeight;
    node.minSpanningWidth = a.minSpanningWidth < b.minSpanningWidth ? a.minSpanningWidth : b.minSpanningWidth;
    node.minSpanningHeight = a.minSpanningHeight < b.minSpanningHeight ? a.minSpanningHeight : b.minSpanningHeight;
    node.maxFreeArea = a.maxArea > b.maxArea ? a.maxArea : b.maxArea;
}

// True when no leaf below the node can take the rectangle and none would shrink it: every leaf would
// fail the fit test (which needs width <= leaf width - padding + 0.5 or, at the page edge, <= leaf
// width), so skipping the subtree changes nothing.
bool CannotPlaceBelow(const RectPackNode& node, float width, float height, float px, float py, bool shrinkToFit)
{
    if (shrinkToFit && (width > node.minSpanningWidth || height > node.minSpanningHeight))
        return false;
    const float slackX = 0.5f + (px < 0.0f ? -px : 0.0f);
    const float slackY = 0.5f + (py < 0.0f ? -py : 0.0f);
    if (width > node.maxFreeWidth + slackX || height > node.maxFreeHeight + slackY)
        return true;
    // A leaf that fits is at least (width - slack) x (height - slack); with some margin for rounding.
    const float needX = width - slackX, needY = height - slackY;
    return needX > 0.0f && needY > 0.0f && needX * needY > node.maxFreeArea * 1.0001f + 1e-3f;
}

RectPackNode* InsertBelow(RectPackNode* node, float& width, float& height, float px, float py, bool alignTo4,
                          bool shrinkToFit)
{
    if (node->first != nullptr)
    {
        if (CannotPlaceBelow(*node, width, height, px, py, shrinkToFit))
            return nullptr;
        RectPackNode* placed = InsertBelow(node->first, width, height, px, py, alignTo4, shrinkToFit);
        if (placed == nullptr)
            placed = InsertBelow(node->second, width, height, px, py, alignTo4, shrinkToFit);
        UpdateFreeSpace(*node);
        return placed;
    }
    if (node->used)
        return nullptr;

    const float leafWidth = node->width;
    const float leafHeight = node->height;
    const int32_t flags = node->edgeFlags;
    if (shrinkToFit)
    {
        const float sx = (flags & 3) == 3 && width > leafWidth ? leafWidth / width : 1.0f;
        const float sy = (flags & 12) == 12 && height > leafHeight ? leafHeight / height : 1.0f;
        const float s = sy < sx ? sy : sx;
        width *= s;
        height *= s;
    }

    // At the page's right or top edge the padding shrinks to the space left there.
    bool failsX = width > leafWidth - px + 0.5f;
    if (failsX && (flags & kRectPackEdgeRight) != 0 && width <= leafWidth)
    {
        failsX = false;
        px = leafWidth - width;
    }
    bool failsY = height > leafHeight - py + 0.5f;
    if (failsY && (flags & kRectPackEdgeTop) != 0 && height <= leafHeight)
    {
        failsY = false;
        py = leafHeight - height;
    }
    if (failsX || failsY)
        return nullptr;

    const float dw = leafWidth - width;
    const float dh = leafHeight - height;
    const float slackX = 2.0f * px > 1e-5f ? 2.0f * px : 1e-5f;
    const float slackY = 2.0f * py > 1e-5f ? 2.0f * py : 1e-5f;
    if ((dw <= slackX && dh <= slackY) || (alignTo4 && dw < 4.0f && dh < 4.0f))
    {
        node->used = 1;
        return node;
    }

    const bool acrossY = dw <= dh;
    float cut = acrossY ? height + py : width + px;
    if (alignTo4)
        cut = CutAlignedTo4(cut);
    // A cut at or past the far side would make the first child the leaf itself, again and again: the
    // rectangle already fits the leaf, so the leaf takes it.
    if (cut >= (acrossY ? leafHeight : leafWidth))
    {
        node->used = 1;
        return node;
    }
    RectPackNode* lower;
    RectPackNode* upper;
    if (acrossY)
    {
        const int32_t sides = flags & (kRectPackEdgeLeft | kRectPackEdgeRight);
        lower = VELTO_NEW(RectPackNode, kLabelDefault)(node->x, node->y, leafWidth, cut,
                                                       sides | (flags & kRectPackEdgeBottom));
        upper = VELTO_NEW(RectPackNode, kLabelDefault)(node->x, node->y + cut, leafWidth,
                                                       (node->y + leafHeight) - (node->y + cut),
                                                       sides | (flags & kRectPackEdgeTop));
    }
    else
    {
        const int32_t sides = flags & (kRectPackEdgeBottom | kRectPackEdgeTop);
        lower = VELTO_NEW(RectPackNode, kLabelDefault)(node->x, node->y, cut, leafHeight,
                                                       sides | (flags & kRectPackEdgeLeft));
        upper = VELTO_NEW(RectPackNode, kLabelDefault)(node->x + cut, node->y, (node->x + leafWidth) - (node->x + cut),
                                                       leafHeight, sides | (flags & kRectPackEdgeRight));
    }
    if (lower == nullptr || upper == nullptr)
    {
        VELTO_DELETE(lower, kLabelDefault);
        VELTO_DELETE(upper, kLabelDefault);
        return nullptr;
    }
    node->first = lower;
    node->second = upper;
    // Continue in the first child; a failure there is the result (the second child is not tried).
    RectPackNode* placed = InsertBelow(lower, width, height, px, py, alignTo4, shrinkToFit);
    UpdateFreeSpace(*node);
    return placed;
}
} // namespace

RectPackNode* RectPackNode::Insert(RectPackNode* node, float& width, float& height, float px, float py, bool alignTo4,
                                   bool shrinkToFit)
{
    if (node == nullptr || !IsPlaceableSize(width, height) || !std::isfinite(px) || !std::isfinite(py))
        return nullptr;
    return InsertBelow(node, width, height, px, py, alignTo4, shrinkToFit);
}

void RectPackNode::Reset(RectPackNode* node)
{
    VELTO_DELETE(node->first, kLabelDefault);
    VELTO_DELETE(node->second, kLabelDefault);
    node->first = nullptr;
    node->second = nullptr;
    node->used = 0;
    node->edgeFlags = 0;
}

namespace
{
void FreePages(dynamic_array<RectPackNode*>& pages)
{
    for (RectPackNode* page : pages)
        VELTO_DELETE(page, kLabelDefault);
    pages.clear();
}
} // namespace

bool PackRectsIntoPages(dynamic_array<Vector2f>& sizes, int32_t pageWidth, int32_t pageHeight, float padding,
                        dynamic_array<Vector2f>& positions, dynamic_array<int32_t>& pageIndices, int32_t& pageCount,
                        const volatile uint8_t* cancel)
{
    pageCount = 0;
    if (!(padding >= 0.0f) || !std::isfinite(padding) || pageWidth < 0 || pageHeight < 0)
        return false;
    const uint32_t n = sizes.size();
    if (n == 0)
        return true;
    for (const Vector2f& size : sizes)
        if (!IsPlaceableSize(size.x, size.y))
        {
            LogMessage("Rectangle packing failed - a size is negative, infinite or NaN.", 0, __FILE__, __LINE__,
                       kLogModeError);
            return false;
        }
    if (!positions.resize(n) || !pageIndices.resize(n))
        return false;

    dynamic_array<RectPackNode*> pages(kLabelDefault);
    for (uint32_t i = 0; i < n; ++i)
    {
        for (uint32_t page = 0;; ++page)
        {
            if (cancel != nullptr && *cancel != 0)
            {
                FreePages(pages);
                return false;
            }
            const bool fresh = page == pages.size();
            if (fresh)
            {
                RectPackNode* root = VELTO_NEW(RectPackNode, kLabelDefault)(0.0f, 0.0f, float(pageWidth),
                                                                            float(pageHeight), kRectPackEdgesAll);
                if (root == nullptr || !pages.push_back(root))
                {
                    VELTO_DELETE(root, kLabelDefault);
                    FreePages(pages);
                    return false;
                }
            }
            Vector2f& size = sizes[i];
            if (RectPackNode* placed = RectPackNode::Insert(pages[page], size.x, size.y, padding, padding, false, true))
            {
                positions[i] = Vector2f(placed->x, placed->y);
                pageIndices[i] = int32_t(page);
                break;
            }
            // A size that an empty page refuses would ask for pages without end.
            if (fresh)
            {
                FreePages(pages);
                LogMessage("Rectangle packing failed - a size fits no empty page.", 0, __FILE__, __LINE__,
                           kLogModeError);
                return false;
            }
        }
    }
    pageCount = int32_t(pages.size());
    FreePages(pages);
    return true;
}
