#pragma once

// The native forms of the built-in value types script fields hold, where the engine's own types do not
// already have the serialized layout scripts use. Each has the memory layout of its managed struct, so
// handlers read and write the field's bytes in place.

#include "Runtime/Core/Utility/ByteOrder.h"
#include "Runtime/Math/Color/ColorRGBA.h"
#include "Runtime/Math/Geometry/AABB.h"
#include "Runtime/Math/Geometry/Rectf.h"
#include "Runtime/Math/Matrix/Matrix4x4f.h"
#include "Runtime/Math/Rotation/Quaternionf.h"
#include "Runtime/Math/Vector/Vector2f.h"
#include "Runtime/Math/Vector/Vector3f.h"
#include "Runtime/Math/Vector/Vector4f.h"
#include "Runtime/Serialization/Transfer/BitField.h"
#include "Runtime/Serialization/Transfer/TransferBase.h"

#include <cstdint>
#include <cstring>

// VeltoEngine.Color: its channels carry meta flag 1 in the type tree.
struct ScriptColor
{
    float r, g, b, a;

    static const char* GetSerializedTypeName() { return "ColorRGBA"; }
    static constexpr bool kSerializeHasNoReferences = true;
    static constexpr bool kSerializeMemoryImage = true;
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.AddMetaFlag(kTypeTreeMetaCompactValue);
        transfer.Transfer(r, "r", kTypeTreeMetaBasic);
        transfer.Transfer(g, "g", kTypeTreeMetaBasic);
        transfer.Transfer(b, "b", kTypeTreeMetaBasic);
        transfer.Transfer(a, "a", kTypeTreeMetaBasic);
    }
};

// VeltoEngine.Color32: "ColorRGBA" version 2, one "rgba" word. Its four bytes keep their stored order in
// either byte order: the swapping reader takes them as they are, and the converting reader reverses the
// word it read byte-swapped back again.
struct ScriptColor32
{
    uint8_t r, g, b, a;

    static const char* GetSerializedTypeName() { return "ColorRGBA"; }
    static constexpr bool kSerializeHasNoReferences = true;
    static constexpr bool kSerializeMemoryImage = true;
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        if constexpr (TransferFunction::kIsSwapping)
        {
            transfer.ReadBytes(this, 4);
        }
        else
        {
            uint32_t rgba;
            std::memcpy(&rgba, this, 4);
            transfer.Transfer(rgba, "rgba", kTypeTreeMetaBasic);
            if constexpr (TransferFunction::kIsReading)
            {
                if constexpr (TransferFunction::kIsConverting)
                {
                    if (transfer.IsSwapping())
                        rgba = ReverseBytes(rgba);
                }
                std::memcpy(this, &rgba, 4);
            }
        }
    }
};

// VeltoEngine.PropertyName: a "string" node holding its 32-bit "id", aligned after it.
struct ScriptPropertyName
{
    int32_t id;

    static const char* GetSerializedTypeName() { return "string"; }
    static constexpr bool kSerializeHasNoReferences = true;
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(id, "id");
        transfer.Align();
    }
};

// The managed structs hold exactly these members (Managed/VeltoEngine/ValueTypes.cs).
static_assert(sizeof(Vector2f) == 8 && sizeof(Vector3f) == 12 && sizeof(Vector4f) == 16);
static_assert(sizeof(Quaternionf) == 16 && sizeof(ScriptColor) == 16 && sizeof(ScriptColor32) == 4);
static_assert(sizeof(Rectf) == 16 && sizeof(AABB) == 24 && sizeof(Matrix4x4f) == 64);
static_assert(sizeof(BitField) == 4 && sizeof(ScriptPropertyName) == 4);
