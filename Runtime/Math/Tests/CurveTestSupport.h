#pragma once

// Curves built from a list of keys for the curve tests.

#include "Runtime/Math/Curves/AnimationCurve.h"

#include <gtest/gtest.h>

#include <initializer_list>

inline AnimationCurve MakeCurve(std::initializer_list<Keyframe> keys)
{
    AnimationCurve curve;
    for (const Keyframe& key : keys)
        EXPECT_GE(curve.InsertKey(key), 0);
    return curve;
}
