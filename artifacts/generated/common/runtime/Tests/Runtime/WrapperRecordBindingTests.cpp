// The wrapper classes' Init and Cleanup: a record behind every constructed object, and nothing freed
// for an object without one.

#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Math/Color/Gradient.h"
#include "Runtime/Math/Curves/AnimationCurve.h"
#include "Runtime/Mono/MonoAccess.h"
#include "artifacts/generated/common/runtime/Tests/Support/BindingWorldTest.h"

using namespace bindingtest;

namespace
{
using WrapperRecordBindings = BindingWorldTest;

template <typename Record>
const Record* RecordOf(MonoObject* object)
{
    return object != nullptr ? static_cast<const Record*>(GetManagedObjectNativePointer(object)) : nullptr;
}
} // namespace

TEST_F(WrapperRecordBindings, TheCurveConstructorKeepsTheFiniteKeysSortedByTime)
{
    const AnimationCurve* curve = RecordOf<AnimationCurve>(RunScriptObject("WrapperCases", "CurveOf"));
    ASSERT_NE(curve, nullptr);
    ASSERT_EQ(curve->GetKeyCount(), 3);
    EXPECT_EQ(curve->GetKey(0).time, 0.0f);
    EXPECT_EQ(curve->GetKey(0).outSlope, -1.0f);
    EXPECT_EQ(curve->GetKey(1).value, 10.0f);
    EXPECT_EQ(curve->GetKey(2).time, 2.0f);
    EXPECT_EQ(curve->m_PreInfinity, kWrapClamp);
    EXPECT_EQ(curve->m_RotationOrder, 4);
    const AnimationCurve* empty = RecordOf<AnimationCurve>(RunScriptObject("WrapperCases", "EmptyCurve"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetKeyCount(), 0);
}

TEST_F(WrapperRecordBindings, TheOtherConstructorsMakeDefaultRecords)
{
    const Gradient* gradient = RecordOf<Gradient>(RunScriptObject("WrapperCases", "NewGradient"));
    ASSERT_NE(gradient, nullptr);
    EXPECT_EQ(gradient->m_NumColorKeys, 2);
    EXPECT_EQ(gradient->colorTimes[1], 65535);
    const RectOffset* offset = RecordOf<RectOffset>(RunScriptObject("WrapperCases", "NewOffset"));
    ASSERT_NE(offset, nullptr);
    EXPECT_EQ(*offset, RectOffset());
    const GUIStyle* style = RecordOf<GUIStyle>(RunScriptObject("WrapperCases", "NewStyle"));
    ASSERT_NE(style, nullptr);
    EXPECT_TRUE(style->m_Name.empty());
    EXPECT_TRUE(style->m_RichText);
    EXPECT_TRUE(style->m_StretchWidth);
    EXPECT_EQ(style->m_Active.m_TextColor, ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f));
}

TEST_F(WrapperRecordBindings, CleanupAcceptsAnObjectWithoutARecord)
{
    EXPECT_EQ(RunScript("WrapperCases", "CleanupWithoutRecords"), "done");
}
