#pragma once

// Rect transforms on real game objects over the transform fixture, with the rename registry the class
// hook fills and the two rect-transform messages recorded: "dimensions <tag>" and "removed <tag>"
// (value 0) join the transform messages in ReceivedChanges.

#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Tests/TransformTestSupport.h"

#include <string>
#include <utility>
#include <vector>

namespace transformtest
{
class RectTransformTest : public TransformTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A game object with a rect transform (of the type, RectTransform by default); with listen, also a
    // recorder tagged with the name.
    static RectTransform* MakeRect(const char* name, bool listen = false,
                                   const TypeRecord& type = RectTransform::s_Type);
    // Layout fields in one call: anchors, size delta, pivot and anchored position.
    static void Layout(RectTransform& t, Vector2f anchorMin, Vector2f anchorMax, Vector2f sizeDelta, Vector2f pivot,
                       Vector2f anchoredPosition = Vector2f(0, 0));
    // The recorded messages whose text starts with prefix.
    static std::vector<std::pair<std::string, uint32_t>> Received(const std::string& prefix);
};

void ExpectRect(const Rectf& actual, const Rectf& expected, float tolerance = 1e-4f);
} // namespace transformtest
