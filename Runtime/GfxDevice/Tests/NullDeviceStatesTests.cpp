#include "Runtime/GfxDevice/DeviceStateObjects.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"

#include <gtest/gtest.h>

namespace
{
// The null device never reads a description: any bytes stand for one.
template <class Desc>
const Desc& DescriptionOf(const uint32_t (&bytes)[17])
{
    return *reinterpret_cast<const Desc*>(bytes);
}
} // namespace

TEST(NullDeviceStates, EveryDescriptionGetsTheOneDefaultObjectOfItsKind)
{
    NullGfxDevice device;
    const uint32_t first[17] = {1, 2, 3};
    const uint32_t second[17] = {0xFFFFFFFFu, 7};

    const DeviceBlendState* blend = device.CreateBlendState(DescriptionOf<GfxBlendStateDesc>(first));
    EXPECT_EQ(device.CreateBlendState(DescriptionOf<GfxBlendStateDesc>(second)), blend);
    ASSERT_NE(blend, nullptr);
    for (const DeviceRenderTargetBlendState& target : blend->renderTargets)
    {
        EXPECT_EQ(target.writeMask, 15);
        EXPECT_EQ(target.sourceFactor, 1);
        EXPECT_EQ(target.destinationFactor, 0);
        EXPECT_EQ(target.sourceFactorAlpha, 1);
        EXPECT_EQ(target.destinationFactorAlpha, 0);
        EXPECT_EQ(target.operation, 0);
        EXPECT_EQ(target.operationAlpha, 0);
    }
    EXPECT_EQ(blend->flags, 0u);

    const DeviceDepthState* depth = device.CreateDepthState(DescriptionOf<GfxDepthStateDesc>(first));
    EXPECT_EQ(device.CreateDepthState(DescriptionOf<GfxDepthStateDesc>(second)), depth);
    EXPECT_EQ(depth->depthWrite, 1);
    EXPECT_EQ(depth->compareFunction, 2);

    const DeviceStencilState* stencil = device.CreateStencilState(DescriptionOf<GfxStencilStateDesc>(first));
    EXPECT_EQ(device.CreateStencilState(DescriptionOf<GfxStencilStateDesc>(second)), stencil);
    EXPECT_EQ(stencil->enabled, 0);
    EXPECT_EQ(stencil->readMask, 255);
    EXPECT_EQ(stencil->writeMask, 255);
    EXPECT_EQ(stencil->frontCompareFunction, 8);
    EXPECT_EQ(stencil->backCompareFunction, 8);
    EXPECT_EQ(stencil->frontPass + stencil->frontFail + stencil->frontDepthFail + stencil->backPass +
                  stencil->backFail + stencil->backDepthFail,
              0);

    const DeviceRasterState* raster = device.CreateRasterState(DescriptionOf<GfxRasterStateDesc>(first));
    EXPECT_EQ(device.CreateRasterState(DescriptionOf<GfxRasterStateDesc>(second)), raster);
    EXPECT_EQ(raster->cullMode, 2);
    EXPECT_EQ(raster->depthBias, 0.0f);
    EXPECT_EQ(raster->slopeDepthBias, 0.0f);
}
