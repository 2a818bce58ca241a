#pragma once

// What the shader tests share: the module started around each test, the project's colour space, and a
// texture double answering the property tables' texture queries.

#include "Runtime/Core/Registries/InterfaceSlot.h"
#include "Runtime/Math/Color/ColorUtility.h"
#include "Runtime/Shaders/Properties/TextureQueries.h"
#include "Runtime/Shaders/PropertyNames/FastPropertyName.h"
#include "Runtime/Shaders/ShaderModule.h"

#include <gtest/gtest.h>

namespace shadertest
{
// The property names, then the shader module, as start-up orders them (the module first, names after).
class ShaderModuleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ShaderModuleInitialize();
        InitializePropertyNameRegistry();
    }
    void TearDown() override
    {
        CleanupPropertyNameRegistry();
        ShaderModuleCleanup();
        SetActiveColorSpaceReader(nullptr);
    }
    static int32_t Id(const char* name) { return FastPropertyName::IdFromName(name); }
};

inline int32_t& ActiveColorSpaceForTests()
{
    static int32_t space = kUninitializedColorSpace;
    return space;
}

inline bool ReadColorSpaceForTests(int32_t& colorSpace)
{
    colorSpace = ActiveColorSpaceForTests();
    return true;
}

// -1 leaves no reader, as when no player settings exist.
inline void SetColorSpaceForTests(int32_t colorSpace)
{
    ActiveColorSpaceForTests() = colorSpace;
    SetActiveColorSpaceReader(colorSpace == kUninitializedColorSpace ? nullptr : &ReadColorSpaceForTests);
}

struct TextureDouble
{
    TextureID id = 0;
    TextureID bindingId = 0;
    int32_t dimension = 2;
    int32_t vrUsage = 0;
    int32_t glWidth = 64;
    int32_t glHeight = 32;
    int32_t dataWidth = 60;
    int32_t dataHeight = 30;
    int32_t usageMode = 0;
    int32_t colorSpace = 0;
    bool memoryless = false;

    // Never read as a texture: the queries below turn it back into this record.
    const Texture* AsTexture() const { return reinterpret_cast<const Texture*>(this); }
};

class TextureQueriesDouble : public ITextureQueries
{
public:
    TextureQueriesDouble() { InterfaceSlot<ITextureQueries>::Set(this); }
    ~TextureQueriesDouble() override { InterfaceSlot<ITextureQueries>::Set(nullptr); }

    static const TextureDouble& Of(const Texture& texture) { return reinterpret_cast<const TextureDouble&>(texture); }

    TextureID GetTextureID(const Texture& t) const override { return Of(t).id; }
    TextureID GetBindingTextureID(const Texture& t) const override { return Of(t).bindingId; }
    int32_t GetDimension(const Texture& t) const override { return Of(t).dimension; }
    int32_t GetVRUsage(const Texture& t) const override { return Of(t).vrUsage; }
    int32_t GetGLWidth(const Texture& t) const override { return Of(t).glWidth; }
    int32_t GetGLHeight(const Texture& t) const override { return Of(t).glHeight; }
    int32_t GetDataWidth(const Texture& t) const override { return Of(t).dataWidth; }
    int32_t GetDataHeight(const Texture& t) const override { return Of(t).dataHeight; }
    float GetTexelSizeX(const Texture& t) const override { return 1.0f / float(Of(t).glWidth); }
    float GetTexelSizeY(const Texture& t) const override { return 1.0f / float(Of(t).glHeight); }
    int32_t GetUsageMode(const Texture& t) const override { return Of(t).usageMode; }
    int32_t GetColorSpace(const Texture& t) const override { return Of(t).colorSpace; }
    bool IsColorMemoryless(const Texture& t) const override { return Of(t).memoryless; }
    TextureID GetDefaultTextureID(int32_t dimension) const override { return 900 + dimension; }
};
} // namespace shadertest
