#pragma once

#include "Runtime/Math/ValueSerialization.h"

struct Rectf
{
    float x, y, width, height;

    static const char* GetSerializedTypeName() { return "Rectf"; }
    static constexpr bool kSerializeHasNoReferences = true;
    static constexpr bool kSerializeMemoryImage = true;
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        static const char* const kNames[] = {"x", "y", "width", "height"};
        transfer.SetVersion(2);
        TransferComponents(transfer, &x, kNames);
    }

    Rectf() = default;
    constexpr Rectf(float x_, float y_, float width_, float height_) : x(x_), y(y_), width(width_), height(height_) {}

    constexpr float GetXMax() const { return x + width; }
    constexpr float GetYMax() const { return y + height; }
};

static_assert(sizeof(Rectf) == 16);

inline constexpr bool operator==(const Rectf& a, const Rectf& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
