#include "Runtime/GfxDevice/VulkanFormatTable.h"

namespace
{
// Block extents and sizes follow the format definitions' compatibility classes; components are those the
// format names (packed 4-4-4-4 and 5-5-5-1 formats have four, B10G11R11 and E5B9G9R9 three).
// clang-format off
VulkanFormatInfo s_Formats[kVulkanFormatCount] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0}, // 0 UNDEFINED
    {1, 1, 1, 2, 0, 2, 0, 0, 0}, // 1 R4G4_UNORM_PACK8
    {1, 1, 2, 4, 0, 2, 0, 0, 0}, // 2 R4G4B4A4_UNORM_PACK16
    {1, 1, 2, 4, 0, 2, 0, 0, 0}, // 3 B4G4R4A4_UNORM_PACK16
    {1, 1, 2, 3, 0, 2, 0, 0, 0}, // 4 R5G6B5_UNORM_PACK16
    {1, 1, 2, 3, 0, 2, 0, 0, 0}, // 5 B5G6R5_UNORM_PACK16
    {1, 1, 2, 4, 0, 2, 0, 0, 0}, // 6 R5G5B5A1_UNORM_PACK16
    {1, 1, 2, 4, 0, 2, 0, 0, 0}, // 7 B5G5R5A1_UNORM_PACK16
    {1, 1, 2, 4, 0, 2, 0, 0, 0}, // 8 A1R5G5B5_UNORM_PACK16
    {1, 1, 1, 1, 0, 2, 0, 0, 0}, // 9 R8_UNORM
    {1, 1, 1, 1, 0, 4, 0, 0, 0}, // 10 R8_SNORM
    {1, 1, 1, 1, 0, 128, 0, 0, 0}, // 11 R8_USCALED
    {1, 1, 1, 1, 0, 0, 0, 0, 0}, // 12 R8_SSCALED
    {1, 1, 1, 1, 0, 8, 0, 0, 0}, // 13 R8_UINT
    {1, 1, 1, 1, 0, 16, 0, 0, 0}, // 14 R8_SINT
    {1, 1, 1, 1, 0, 1, 0, 0, 0}, // 15 R8_SRGB
    {1, 1, 2, 2, 0, 2, 0, 0, 0}, // 16 R8G8_UNORM
    {1, 1, 2, 2, 0, 4, 0, 0, 0}, // 17 R8G8_SNORM
    {1, 1, 2, 2, 0, 128, 0, 0, 0}, // 18 R8G8_USCALED
    {1, 1, 2, 2, 0, 0, 0, 0, 0}, // 19 R8G8_SSCALED
    {1, 1, 2, 2, 0, 8, 0, 0, 0}, // 20 R8G8_UINT
    {1, 1, 2, 2, 0, 16, 0, 0, 0}, // 21 R8G8_SINT
    {1, 1, 2, 2, 0, 1, 0, 0, 0}, // 22 R8G8_SRGB
    {1, 1, 3, 3, 0, 2, 0, 0, 0}, // 23 R8G8B8_UNORM
    {1, 1, 3, 3, 0, 4, 0, 0, 0}, // 24 R8G8B8_SNORM
    {1, 1, 3, 3, 0, 128, 0, 0, 0}, // 25 R8G8B8_USCALED
    {1, 1, 3, 3, 0, 0, 0, 0, 0}, // 26 R8G8B8_SSCALED
    {1, 1, 3, 3, 0, 8, 0, 0, 0}, // 27 R8G8B8_UINT
    {1, 1, 3, 3, 0, 16, 0, 0, 0}, // 28 R8G8B8_SINT
    {1, 1, 3, 3, 0, 1, 0, 0, 0}, // 29 R8G8B8_SRGB
    {1, 1, 3, 3, 0, 2, 0, 0, 0}, // 30 B8G8R8_UNORM
    {1, 1, 3, 3, 0, 4, 0, 0, 0}, // 31 B8G8R8_SNORM
    {1, 1, 3, 3, 0, 128, 0, 0, 0}, // 32 B8G8R8_USCALED
    {1, 1, 3, 3, 0, 0, 0, 0, 0}, // 33 B8G8R8_SSCALED
    {1, 1, 3, 3, 0, 8, 0, 0, 0}, // 34 B8G8R8_UINT
    {1, 1, 3, 3, 0, 16, 0, 0, 0}, // 35 B8G8R8_SINT
    {1, 1, 3, 3, 0, 1, 0, 0, 0}, // 36 B8G8R8_SRGB
    {1, 1, 4, 4, 0, 2, 0, 0, 0}, // 37 R8G8B8A8_UNORM
    {1, 1, 4, 4, 0, 4, 0, 0, 0}, // 38 R8G8B8A8_SNORM
    {1, 1, 4, 4, 0, 128, 0, 0, 0}, // 39 R8G8B8A8_USCALED
    {1, 1, 4, 4, 0, 0, 0, 0, 0}, // 40 R8G8B8A8_SSCALED
    {1, 1, 4, 4, 0, 8, 0, 0, 0}, // 41 R8G8B8A8_UINT
    {1, 1, 4, 4, 0, 16, 0, 0, 0}, // 42 R8G8B8A8_SINT
    {1, 1, 4, 4, 0, 1, 0, 0, 0}, // 43 R8G8B8A8_SRGB
    {1, 1, 4, 4, 0, 2, 0, 0, 0}, // 44 B8G8R8A8_UNORM
    {1, 1, 4, 4, 0, 4, 0, 0, 0}, // 45 B8G8R8A8_SNORM
    {1, 1, 4, 4, 0, 128, 0, 0, 0}, // 46 B8G8R8A8_USCALED
    {1, 1, 4, 4, 0, 0, 0, 0, 0}, // 47 B8G8R8A8_SSCALED
    {1, 1, 4, 4, 0, 8, 0, 0, 0}, // 48 B8G8R8A8_UINT
    {1, 1, 4, 4, 0, 16, 0, 0, 0}, // 49 B8G8R8A8_SINT
    {1, 1, 4, 4, 0, 1, 0, 0, 0}, // 50 B8G8R8A8_SRGB
    {1, 1, 4, 4, 0, 2, 0, 0, 0}, // 51 A8B8G8R8_UNORM_PACK32
    {1, 1, 4, 4, 0, 4, 0, 0, 0}, // 52 A8B8G8R8_SNORM_PACK32
    {1, 1, 4, 4, 0, 128, 0, 0, 0}, // 53 A8B8G8R8_USCALED_PACK32
    {1, 1, 4, 4, 0, 0, 0, 0, 0}, // 54 A8B8G8R8_SSCALED_PACK32
    {1, 1, 4, 4, 0, 8, 0, 0, 0}, // 55 A8B8G8R8_UINT_PACK32
    {1, 1, 4, 4, 0, 16, 0, 0, 0}, // 56 A8B8G8R8_SINT_PACK32
    {1, 1, 4, 4, 0, 1, 0, 0, 0}, // 57 A8B8G8R8_SRGB_PACK32
    {1, 1, 4, 4, 0, 2, 0, 0, 0}, // 58 A2R10G10B10_UNORM_PACK32
    {1, 1, 4, 4, 0, 4, 0, 0, 0}, // 59 A2R10G10B10_SNORM_PACK32
    {1, 1, 4, 4, 0, 128, 0, 0, 0}, // 60 A2R10G10B10_USCALED_PACK32
    {1, 1, 4, 4, 0, 0, 0, 0, 0}, // 61 A2R10G10B10_SSCALED_PACK32
    {1, 1, 4, 4, 0, 8, 0, 0, 0}, // 62 A2R10G10B10_UINT_PACK32
    {1, 1, 4, 4, 0, 16, 0, 0, 0}, // 63 A2R10G10B10_SINT_PACK32
    {1, 1, 4, 4, 0, 2, 0, 0, 0}, // 64 A2B10G10R10_UNORM_PACK32
    {1, 1, 4, 4, 0, 4, 0, 0, 0}, // 65 A2B10G10R10_SNORM_PACK32
    {1, 1, 4, 4, 0, 128, 0, 0, 0}, // 66 A2B10G10R10_USCALED_PACK32
    {1, 1, 4, 4, 0, 0, 0, 0, 0}, // 67 A2B10G10R10_SSCALED_PACK32
    {1, 1, 4, 4, 0, 8, 0, 0, 0}, // 68 A2B10G10R10_UINT_PACK32
    {1, 1, 4, 4, 0, 16, 0, 0, 0}, // 69 A2B10G10R10_SINT_PACK32
    {1, 1, 2, 1, 0, 2, 0, 0, 0}, // 70 R16_UNORM
    {1, 1, 2, 1, 0, 4, 0, 0, 0}, // 71 R16_SNORM
    {1, 1, 2, 1, 0, 128, 0, 0, 0}, // 72 R16_USCALED
    {1, 1, 2, 1, 0, 0, 0, 0, 0}, // 73 R16_SSCALED
    {1, 1, 2, 1, 0, 8, 0, 0, 0}, // 74 R16_UINT
    {1, 1, 2, 1, 0, 16, 0, 0, 0}, // 75 R16_SINT
    {1, 1, 2, 1, 0, 64, 0, 0, 0}, // 76 R16_SFLOAT
    {1, 1, 4, 2, 0, 2, 0, 0, 0}, // 77 R16G16_UNORM
    {1, 1, 4, 2, 0, 4, 0, 0, 0}, // 78 R16G16_SNORM
    {1, 1, 4, 2, 0, 128, 0, 0, 0}, // 79 R16G16_USCALED
    {1, 1, 4, 2, 0, 0, 0, 0, 0}, // 80 R16G16_SSCALED
    {1, 1, 4, 2, 0, 8, 0, 0, 0}, // 81 R16G16_UINT
    {1, 1, 4, 2, 0, 16, 0, 0, 0}, // 82 R16G16_SINT
    {1, 1, 4, 2, 0, 64, 0, 0, 0}, // 83 R16G16_SFLOAT
    {1, 1, 6, 3, 0, 2, 0, 0, 0}, // 84 R16G16B16_UNORM
    {1, 1, 6, 3, 0, 4, 0, 0, 0}, // 85 R16G16B16_SNORM
    {1, 1, 6, 3, 0, 128, 0, 0, 0}, // 86 R16G16B16_USCALED
    {1, 1, 6, 3, 0, 0, 0, 0, 0}, // 87 R16G16B16_SSCALED
    {1, 1, 6, 3, 0, 8, 0, 0, 0}, // 88 R16G16B16_UINT
    {1, 1, 6, 3, 0, 16, 0, 0, 0}, // 89 R16G16B16_SINT
    {1, 1, 6, 3, 0, 64, 0, 0, 0}, // 90 R16G16B16_SFLOAT
    {1, 1, 8, 4, 0, 2, 0, 0, 0}, // 91 R16G16B16A16_UNORM
    {1, 1, 8, 4, 0, 4, 0, 0, 0}, // 92 R16G16B16A16_SNORM
    {1, 1, 8, 4, 0, 128, 0, 0, 0}, // 93 R16G16B16A16_USCALED
    {1, 1, 8, 4, 0, 0, 0, 0, 0}, // 94 R16G16B16A16_SSCALED
    {1, 1, 8, 4, 0, 8, 0, 0, 0}, // 95 R16G16B16A16_UINT
    {1, 1, 8, 4, 0, 16, 0, 0, 0}, // 96 R16G16B16A16_SINT
    {1, 1, 8, 4, 0, 64, 0, 0, 0}, // 97 R16G16B16A16_SFLOAT
    {1, 1, 4, 1, 0, 8, 0, 0, 0}, // 98 R32_UINT
    {1, 1, 4, 1, 0, 16, 0, 0, 0}, // 99 R32_SINT
    {1, 1, 4, 1, 0, 64, 0, 0, 0}, // 100 R32_SFLOAT
    {1, 1, 8, 2, 0, 8, 0, 0, 0}, // 101 R32G32_UINT
    {1, 1, 8, 2, 0, 16, 0, 0, 0}, // 102 R32G32_SINT
    {1, 1, 8, 2, 0, 64, 0, 0, 0}, // 103 R32G32_SFLOAT
    {1, 1, 12, 3, 0, 8, 0, 0, 0}, // 104 R32G32B32_UINT
    {1, 1, 12, 3, 0, 16, 0, 0, 0}, // 105 R32G32B32_SINT
    {1, 1, 12, 3, 0, 64, 0, 0, 0}, // 106 R32G32B32_SFLOAT
    {1, 1, 16, 4, 0, 8, 0, 0, 0}, // 107 R32G32B32A32_UINT
    {1, 1, 16, 4, 0, 16, 0, 0, 0}, // 108 R32G32B32A32_SINT
    {1, 1, 16, 4, 0, 64, 0, 0, 0}, // 109 R32G32B32A32_SFLOAT
    {1, 1, 8, 1, 0, 8, 0, 0, 0}, // 110 R64_UINT
    {1, 1, 8, 1, 0, 16, 0, 0, 0}, // 111 R64_SINT
    {1, 1, 8, 1, 0, 64, 0, 0, 0}, // 112 R64_SFLOAT
    {1, 1, 16, 2, 0, 8, 0, 0, 0}, // 113 R64G64_UINT
    {1, 1, 16, 2, 0, 16, 0, 0, 0}, // 114 R64G64_SINT
    {1, 1, 16, 2, 0, 64, 0, 0, 0}, // 115 R64G64_SFLOAT
    {1, 1, 24, 3, 0, 8, 0, 0, 0}, // 116 R64G64B64_UINT
    {1, 1, 24, 3, 0, 16, 0, 0, 0}, // 117 R64G64B64_SINT
    {1, 1, 24, 3, 0, 64, 0, 0, 0}, // 118 R64G64B64_SFLOAT
    {1, 1, 32, 4, 0, 8, 0, 0, 0}, // 119 R64G64B64A64_UINT
    {1, 1, 32, 4, 0, 16, 0, 0, 0}, // 120 R64G64B64A64_SINT
    {1, 1, 32, 4, 0, 64, 0, 0, 0}, // 121 R64G64B64A64_SFLOAT
    {1, 1, 4, 3, 0, 32, 0, 0, 0}, // 122 B10G11R11_UFLOAT_PACK32
    {1, 1, 4, 3, 0, 32, 0, 0, 0}, // 123 E5B9G9R9_UFLOAT_PACK32
    {1, 1, 2, 1, 1, 2, 0, 0, 0}, // 124 D16_UNORM
    {1, 1, 4, 1, 1, 2, 0, 0, 0}, // 125 X8_D24_UNORM_PACK32
    {1, 1, 4, 1, 1, 64, 0, 0, 0}, // 126 D32_SFLOAT
    {1, 1, 1, 1, 2, 8, 0, 0, 0}, // 127 S8_UINT
    {1, 1, 3, 2, 3, 10, 0, 0, 0}, // 128 D16_UNORM_S8_UINT
    {1, 1, 4, 2, 3, 10, 0, 0, 0}, // 129 D24_UNORM_S8_UINT
    {1, 1, 5, 2, 3, 72, 0, 0, 0}, // 130 D32_SFLOAT_S8_UINT
    {4, 4, 8, 3, 4, 2, 0, 0, 0}, // 131 BC1_RGB_UNORM_BLOCK
    {4, 4, 8, 3, 4, 1, 0, 0, 0}, // 132 BC1_RGB_SRGB_BLOCK
    {4, 4, 8, 4, 4, 2, 0, 0, 0}, // 133 BC1_RGBA_UNORM_BLOCK
    {4, 4, 8, 4, 4, 1, 0, 0, 0}, // 134 BC1_RGBA_SRGB_BLOCK
    {4, 4, 16, 4, 4, 2, 0, 0, 0}, // 135 BC2_UNORM_BLOCK
    {4, 4, 16, 4, 4, 1, 0, 0, 0}, // 136 BC2_SRGB_BLOCK
    {4, 4, 16, 4, 4, 2, 0, 0, 0}, // 137 BC3_UNORM_BLOCK
    {4, 4, 16, 4, 4, 1, 0, 0, 0}, // 138 BC3_SRGB_BLOCK
    {4, 4, 8, 1, 4, 2, 0, 0, 0}, // 139 BC4_UNORM_BLOCK
    {4, 4, 8, 1, 4, 4, 0, 0, 0}, // 140 BC4_SNORM_BLOCK
    {4, 4, 16, 2, 4, 2, 0, 0, 0}, // 141 BC5_UNORM_BLOCK
    {4, 4, 16, 2, 4, 4, 0, 0, 0}, // 142 BC5_SNORM_BLOCK
    {4, 4, 16, 3, 4, 32, 0, 0, 0}, // 143 BC6H_UFLOAT_BLOCK
    {4, 4, 16, 3, 4, 64, 0, 0, 0}, // 144 BC6H_SFLOAT_BLOCK
    {4, 4, 16, 4, 4, 2, 0, 0, 0}, // 145 BC7_UNORM_BLOCK
    {4, 4, 16, 4, 4, 1, 0, 0, 0}, // 146 BC7_SRGB_BLOCK
    {4, 4, 8, 3, 4, 2, 0, 0, 0}, // 147 ETC2_R8G8B8_UNORM_BLOCK
    {4, 4, 8, 3, 4, 1, 0, 0, 0}, // 148 ETC2_R8G8B8_SRGB_BLOCK
    {4, 4, 8, 4, 4, 2, 0, 0, 0}, // 149 ETC2_R8G8B8A1_UNORM_BLOCK
    {4, 4, 8, 4, 4, 1, 0, 0, 0}, // 150 ETC2_R8G8B8A1_SRGB_BLOCK
    {4, 4, 16, 4, 4, 2, 0, 0, 0}, // 151 ETC2_R8G8B8A8_UNORM_BLOCK
    {4, 4, 16, 4, 4, 1, 0, 0, 0}, // 152 ETC2_R8G8B8A8_SRGB_BLOCK
    {4, 4, 8, 1, 4, 2, 0, 0, 0}, // 153 EAC_R11_UNORM_BLOCK
    {4, 4, 8, 1, 4, 4, 0, 0, 0}, // 154 EAC_R11_SNORM_BLOCK
    {4, 4, 16, 2, 4, 2, 0, 0, 0}, // 155 EAC_R11G11_UNORM_BLOCK
    {4, 4, 16, 2, 4, 4, 0, 0, 0}, // 156 EAC_R11G11_SNORM_BLOCK
    {4, 4, 16, 4, 4, 2, 0, 0, 0}, // 157 ASTC_4x4_UNORM_BLOCK
    {4, 4, 16, 4, 4, 1, 0, 0, 0}, // 158 ASTC_4x4_SRGB_BLOCK
    {5, 4, 16, 4, 4, 2, 0, 0, 0}, // 159 ASTC_5x4_UNORM_BLOCK
    {5, 4, 16, 4, 4, 1, 0, 0, 0}, // 160 ASTC_5x4_SRGB_BLOCK
    {5, 5, 16, 4, 4, 2, 0, 0, 0}, // 161 ASTC_5x5_UNORM_BLOCK
    {5, 5, 16, 4, 4, 1, 0, 0, 0}, // 162 ASTC_5x5_SRGB_BLOCK
    {6, 5, 16, 4, 4, 2, 0, 0, 0}, // 163 ASTC_6x5_UNORM_BLOCK
    {6, 5, 16, 4, 4, 1, 0, 0, 0}, // 164 ASTC_6x5_SRGB_BLOCK
    {6, 6, 16, 4, 4, 2, 0, 0, 0}, // 165 ASTC_6x6_UNORM_BLOCK
    {6, 6, 16, 4, 4, 1, 0, 0, 0}, // 166 ASTC_6x6_SRGB_BLOCK
    {8, 5, 16, 4, 4, 2, 0, 0, 0}, // 167 ASTC_8x5_UNORM_BLOCK
    {8, 5, 16, 4, 4, 1, 0, 0, 0}, // 168 ASTC_8x5_SRGB_BLOCK
    {8, 6, 16, 4, 4, 2, 0, 0, 0}, // 169 ASTC_8x6_UNORM_BLOCK
    {8, 6, 16, 4, 4, 1, 0, 0, 0}, // 170 ASTC_8x6_SRGB_BLOCK
    {8, 8, 16, 4, 4, 2, 0, 0, 0}, // 171 ASTC_8x8_UNORM_BLOCK
    {8, 8, 16, 4, 4, 1, 0, 0, 0}, // 172 ASTC_8x8_SRGB_BLOCK
    {10, 5, 16, 4, 4, 2, 0, 0, 0}, // 173 ASTC_10x5_UNORM_BLOCK
    {10, 5, 16, 4, 4, 1, 0, 0, 0}, // 174 ASTC_10x5_SRGB_BLOCK
    {10, 6, 16, 4, 4, 2, 0, 0, 0}, // 175 ASTC_10x6_UNORM_BLOCK
    {10, 6, 16, 4, 4, 1, 0, 0, 0}, // 176 ASTC_10x6_SRGB_BLOCK
    {10, 8, 16, 4, 4, 2, 0, 0, 0}, // 177 ASTC_10x8_UNORM_BLOCK
    {10, 8, 16, 4, 4, 1, 0, 0, 0}, // 178 ASTC_10x8_SRGB_BLOCK
    {10, 10, 16, 4, 4, 2, 0, 0, 0}, // 179 ASTC_10x10_UNORM_BLOCK
    {10, 10, 16, 4, 4, 1, 0, 0, 0}, // 180 ASTC_10x10_SRGB_BLOCK
    {12, 10, 16, 4, 4, 2, 0, 0, 0}, // 181 ASTC_12x10_UNORM_BLOCK
    {12, 10, 16, 4, 4, 1, 0, 0, 0}, // 182 ASTC_12x10_SRGB_BLOCK
    {12, 12, 16, 4, 4, 2, 0, 0, 0}, // 183 ASTC_12x12_UNORM_BLOCK
    {12, 12, 16, 4, 4, 1, 0, 0, 0}, // 184 ASTC_12x12_SRGB_BLOCK
};
// clang-format on
} // namespace

const VulkanFormatInfo& GetVulkanFormatInfo(uint32_t format)
{
    return s_Formats[format < kVulkanFormatCount ? format : 0];
}

void SetVulkanFormatFeatures(uint32_t format, uint32_t linearTiling, uint32_t optimalTiling, uint32_t buffer)
{
    if (format == 0 || format >= kVulkanFormatCount)
        return;
    s_Formats[format].linearTilingFeatures = linearTiling;
    s_Formats[format].optimalTilingFeatures = optimalTiling;
    s_Formats[format].bufferFeatures = buffer;
}

size_t GetVulkanImageRegionSize(uint32_t format, uint32_t width, uint32_t height, uint32_t depth)
{
    const VulkanFormatInfo& info = GetVulkanFormatInfo(format);
    if (info.blockWidth == 0 || info.blockHeight == 0)
        return 0;
    const size_t across = (size_t(width) + info.blockWidth - 1) / info.blockWidth;
    const size_t down = (size_t(height) + info.blockHeight - 1) / info.blockHeight;
    return size_t(info.blockSize) * depth * across * down;
}
