#pragma once

// What the Vulkan device knows of every core Vulkan format (numbers 0 to 184): texel block extent and
// bytes, component count, aspect and number type, plus the three feature masks the device fills from the
// driver when it starts. Until the Vulkan device has a folder of its own the table lives here.

#include <cstddef>
#include <cstdint>

enum VulkanFormatAspect : uint8_t
{
    kVulkanAspectColor = 0,
    kVulkanAspectDepth = 1,
    kVulkanAspectStencil = 2,
    kVulkanAspectDepthStencil = 3,
    kVulkanAspectCompressedColor = 4,
};

// Number type bits; SSCALED is 0 and depth-stencil formats combine two.
enum VulkanNumberType : uint16_t
{
    kVulkanNumberSSCALED = 0,
    kVulkanNumberSRGB = 1,
    kVulkanNumberUNORM = 2,
    kVulkanNumberSNORM = 4,
    kVulkanNumberUINT = 8,
    kVulkanNumberSINT = 16,
    kVulkanNumberUFLOAT = 32,
    kVulkanNumberSFLOAT = 64,
    kVulkanNumberUSCALED = 128,
};

struct VulkanFormatInfo
{
    uint8_t blockWidth;
    uint8_t blockHeight;
    uint8_t blockSize;
    uint8_t components;
    uint8_t aspect;
    uint16_t numberType;
    uint32_t linearTilingFeatures;
    uint32_t optimalTilingFeatures;
    uint32_t bufferFeatures;
};
static_assert(sizeof(VulkanFormatInfo) == 20, "five bytes, a 16-bit type and three 32-bit masks");

constexpr uint32_t kVulkanFormatCount = 185;

// The record of a format; format 0 (undefined, all zero) for numbers outside the table.
const VulkanFormatInfo& GetVulkanFormatInfo(uint32_t format);
// Device start: the driver's feature masks of a format (1 to 184; others are ignored).
void SetVulkanFormatFeatures(uint32_t format, uint32_t linearTiling, uint32_t optimalTiling, uint32_t buffer);

// Bytes of a width x height x depth region: block size x depth x whole blocks across and down. 0 for
// format 0 and numbers outside the table.
size_t GetVulkanImageRegionSize(uint32_t format, uint32_t width, uint32_t height, uint32_t depth);
// Aspect bit 1 marks depth, bit 2 stencil.
inline bool IsVulkanDepthFormat(uint32_t format)
{
    return (GetVulkanFormatInfo(format).aspect & kVulkanAspectDepth) != 0;
}
inline bool IsVulkanStencilFormat(uint32_t format)
{
    return (GetVulkanFormatInfo(format).aspect & kVulkanAspectStencil) != 0;
}
