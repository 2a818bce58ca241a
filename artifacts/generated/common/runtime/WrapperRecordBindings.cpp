// VeltoEngine.AnimationCurve, Gradient, RectOffset and GUIStyle: the native records behind the managed
// objects, made by their constructors and freed by their finalisers. A finaliser may meet an object
// whose constructor never ran (a lookup instance made without one), so Cleanup accepts a null pointer.

#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Math/Color/Gradient.h"
#include "Runtime/Math/Curves/AnimationCurve.h"
#include "artifacts/generated/common/runtime/BindingConvention.h"
#include "artifacts/generated/common/runtime/BindingRegistration.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{
// The managed Keyframe is these four floats.
static_assert(sizeof(Keyframe) == 16, "the managed Keyframe: time, value, inTangent, outTangent");

// The keys of a script's array, finite ones only, sorted by time; null empties the curve.
void SetCurveKeysFromManagedArray(AnimationCurve& curve, MonoArray* keys)
{
    const uint32_t count = keys != nullptr ? ManagedArrayLength(keys) : 0;
    if (!curve.m_Curve.resize_uninitialized(count))
    {
        curve.m_Curve.clear();
        return;
    }
    if (count != 0)
        std::memcpy(curve.m_Curve.data(), ManagedArrayFirstElementAddress(keys), count * sizeof(Keyframe));
    curve.DropNonFiniteKeys();
    curve.ResetCache();
    std::sort(curve.m_Curve.begin(), curve.m_Curve.end(),
              [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    curve.ResetCache();
}

void AnimationCurve_Init(MonoObject* self, MonoArray* keys)
{
    auto* curve = new (std::nothrow) AnimationCurve();
    SetManagedObjectNativePointer(self, curve);
    if (curve != nullptr)
        SetCurveKeysFromManagedArray(*curve, keys);
}

void AnimationCurve_Cleanup(MonoObject* self)
{
    delete NativeObjectOf<AnimationCurve>(self);
}

void Gradient_Init(MonoObject* self)
{
    SetManagedObjectNativePointer(self, new (std::nothrow) Gradient());
}

void Gradient_Cleanup(MonoObject* self)
{
    delete NativeObjectOf<Gradient>(self);
}

void RectOffset_Init(MonoObject* self)
{
    SetManagedObjectNativePointer(self, NewRectOffsetRecord());
}

void RectOffset_Cleanup(MonoObject* self)
{
    DeleteRectOffsetRecord(NativeObjectOf<RectOffset>(self));
}

void GUIStyle_Init(MonoObject* self)
{
    SetManagedObjectNativePointer(self, NewGUIStyleRecord());
}

void GUIStyle_Cleanup(MonoObject* self)
{
    DeleteGUIStyleRecord(NativeObjectOf<GUIStyle>(self));
}
} // namespace

VELTO_DEFINE_BINDING_REGISTRAR(RegisterGradientBindings, VELTO_GRADIENT_BINDINGS)
VELTO_DEFINE_BINDING_REGISTRAR(RegisterMathBindings, VELTO_MATH_BINDINGS)
VELTO_DEFINE_BINDING_REGISTRAR(RegisterRectOffsetAndGUIBindings, VELTO_RECT_OFFSET_AND_GUI_BINDINGS)
