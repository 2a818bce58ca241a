#pragma once

// The device state objects the four state-creation operations return: immutable, owned by the device,
// kept by callers and handed back to the state setters. Devices that need more derive their own records;
// these are the fields every device shares, in the values of the device enumerations.

#include "Runtime/GfxDevice/GfxDevice.h"

#include <cstdint>

struct DeviceRenderTargetBlendState
{
    uint8_t writeMask; // 15: all four channels
    uint8_t sourceFactor;
    uint8_t destinationFactor;
    uint8_t sourceFactorAlpha;
    uint8_t destinationFactorAlpha;
    uint8_t operation;
    uint8_t operationAlpha;
    uint8_t padding;
};

struct DeviceBlendState
{
    DeviceRenderTargetBlendState renderTargets[kMaxRenderTargets];
    uint32_t flags;
};

struct DeviceDepthState
{
    uint8_t depthWrite;
    uint8_t compareFunction;
};

struct DeviceStencilState
{
    uint8_t enabled;
    uint8_t readMask;
    uint8_t writeMask;
    uint8_t frontCompareFunction;
    uint8_t frontPass;
    uint8_t frontFail;
    uint8_t frontDepthFail;
    uint8_t backCompareFunction;
    uint8_t backPass;
    uint8_t backFail;
    uint8_t backDepthFail;
};

struct DeviceRasterState
{
    int32_t cullMode;
    float depthBias;
    float slopeDepthBias;
};
