#include "Runtime/Graphics/Formats/GraphicsFormat.h"
#include "Runtime/Graphics/Formats/TextureFormat.h"

#include "Runtime/Core/Logging/ConsoleStream.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Descriptors 53..141 as published: id | bytes | block | codes | fallback | counterpart | texture format |
// render texture format | colour, alpha | flags | stored name.
const char kPublishedRows[] =
    "53 | 2 | 1x1x1 | R,G,B,1 | 8 | 55 | 7 | 4 | 3, 0 | Packed Normalized Unsigned | R5G6B5\n"
    "54 | 2 | 1x1x1 | R,G,B,A | 8 | 55 | 0 | 6 | 3, 1 | Packed Normalized Unsigned | RGB5A1\n"
    "55 | 2 | 1x1x1 | R,G,B,A | 8 | 55 | 13 | 5 | 3, 1 | Packed Normalized Unsigned | RGBA4\n"
    "56 | 4 | 1x1x1 | R,G,B,A | 0 | 56 | 0 | 8 | 3, 1 | Packed Normalized Unsigned | RGB10A2\n"
    "57 | 4 | 1x1x1 | R,G,B,A | 0 | 57 | 0 | 26 | 3, 1 | Packed Unsigned Integer | RGB10A2\n"
    "58 | 4 | 1x1x1 | R,G,B,A | 0 | 58 | 0 | 26 | 3, 1 | Packed Signed Integer | RGB10A2\n"
    "59 | 4 | 1x1x1 | R,G,B,1 | 47 | 48 | 22 | 26 | 3, 0 | Packed Unsigned Float | RGB9E5\n"
    "60 | 4 | 1x1x1 | R,G,B,1 | 47 | 48 | 0 | 22 | 3, 0 | Packed Unsigned Float | RG11B10\n"
    "61 | 1 | 1x1x1 | 0,0,0,R | 8 | 61 | 1 | 26 | 0, 1 | Normalized Unsigned | \n"
    "62 | 2 | 1x1x1 | 0,0,0,R | 61 | 62 | 9 | 26 | 0, 1 | Normalized Unsigned | \n"
    "63 | 3 | 1x1x1 | B,G,R,1 | 3 | 64 | 8 | 26 | 3, 0 | SRGB Normalized Unsigned | \n"
    "64 | 4 | 1x1x1 | B,G,R,A | 4 | 64 | 14 | 20 | 3, 1 | SRGB Normalized Unsigned | \n"
    "65 | 3 | 1x1x1 | B,G,R,1 | 7 | 66 | 8 | 26 | 3, 0 | Normalized Unsigned | \n"
    "66 | 4 | 1x1x1 | B,G,R,A | 8 | 66 | 14 | 20 | 3, 1 | Normalized Unsigned | \n"
    "67 | 3 | 1x1x1 | B,G,R,1 | 11 | 68 | 0 | 26 | 3, 0 | Normalized Signed | \n"
    "68 | 4 | 1x1x1 | B,G,R,A | 12 | 68 | 0 | 26 | 3, 1 | Normalized Signed | \n"
    "69 | 3 | 1x1x1 | B,G,R,1 | 15 | 70 | 0 | 26 | 3, 0 | Unsigned Integer | \n"
    "70 | 4 | 1x1x1 | B,G,R,A | 16 | 70 | 0 | 26 | 3, 1 | Unsigned Integer | \n"
    "71 | 3 | 1x1x1 | B,G,R,1 | 19 | 72 | 0 | 26 | 3, 0 | Signed Integer | \n"
    "72 | 4 | 1x1x1 | B,G,R,A | 20 | 72 | 0 | 26 | 3, 1 | Signed Integer | \n"
    "73 | 2 | 1x1x1 | B,G,R,1 | 53 | 75 | 0 | 26 | 3, 0 | Packed Normalized Unsigned | B5G6B5\n"
    "74 | 2 | 1x1x1 | B,G,R,A | 54 | 75 | 0 | 26 | 3, 1 | Packed Normalized Unsigned | BGR5A1\n"
    "75 | 2 | 1x1x1 | B,G,R,A | 55 | 75 | 2 | 26 | 3, 1 | Packed Normalized Unsigned | BGRA4\n"
    "76 | 4 | 1x1x1 | B,G,R,A | 56 | 76 | 0 | 26 | 3, 1 | Packed Normalized Unsigned | BGR10A2\n"
    "77 | 4 | 1x1x1 | B,G,R,A | 57 | 77 | 0 | 26 | 3, 1 | Packed Unsigned Integer | BGR10A2\n"
    "78 | 4 | 1x1x1 | B,G,R,A | 0 | 78 | 0 | 26 | 3, 1 | Packed SRGB Normalized Unsigned | BGR10A2XR\n"
    "79 | 4 | 1x1x1 | B,G,R,A | 0 | 79 | 0 | 26 | 3, 1 | Packed Normalized Unsigned | BGR10A2XR\n"
    "80 | 4 | 1x1x1 | A,R,G,B | 4 | 80 | 5 | 26 | 3, 1 | SRGB Normalized Unsigned | \n"
    "81 | 4 | 1x1x1 | A,R,G,B | 8 | 81 | 5 | 26 | 3, 1 | Normalized Unsigned | \n"
    "82 | 16 | 1x1x1 | A,R,G,B | 52 | 82 | 6 | 26 | 3, 1 | Signed Float | \n"
    "83 | 2 | 1x1x1 | R,G,B,A | 0 | 0 | 0 | 26 | 1, 0 | Packed Integer Depth | D16 UInt\n"
    "84 | 3 | 1x1x1 | R,G,B,A | 0 | 0 | 0 | 26 | 1, 0 | Packed Integer Depth | D24 UInt\n"
    "85 | 4 | 1x1x1 | R,G,B,A | 0 | 0 | 0 | 26 | 2, 0 | Packed Integer Depth Stencil | D24 UInt S8 UInt\n"
    "86 | 4 | 1x1x1 | R,G,B,A | 0 | 0 | 0 | 26 | 1, 0 | Packed Float Depth | D32 SFloat\n"
    "87 | 8 | 1x1x1 | R,G,B,A | 0 | 0 | 0 | 26 | 2, 0 | Packed Float Depth Stencil | D32 SFloat S8 UInt\n"
    "88 | 1 | 1x1x1 | R,G,B,A | 0 | 0 | 0 | 26 | 1, 0 | Packed Integer Stencil | S8 UInt\n"
    "89 | 8 | 4x4x1 | R,G,B,1 | 4 | 93 | 10 | 26 | 3, 0 | Compressed SRGB Normalized Unsigned | DXT1\n"
    "90 | 8 | 4x4x1 | R,G,B,1 | 8 | 94 | 10 | 26 | 3, 0 | Compressed Normalized Unsigned | DXT1\n"
    "91 | 16 | 4x4x1 | R,G,B,A | 4 | 91 | 11 | 26 | 3, 1 | Compressed SRGB Normalized Unsigned | DXT3\n"
    "92 | 16 | 4x4x1 | R,G,B,A | 8 | 92 | 11 | 26 | 3, 1 | Compressed Normalized Unsigned | DXT3\n"
    "93 | 16 | 4x4x1 | R,G,B,A | 4 | 93 | 12 | 26 | 3, 1 | Compressed SRGB Normalized Unsigned | DXT5\n"
    "94 | 16 | 4x4x1 | R,G,B,A | 8 | 94 | 12 | 26 | 3, 1 | Compressed Normalized Unsigned | DXT5\n"
    "95 | 8 | 4x4x1 | R,0,0,1 | 5 | 0 | 26 | 26 | 1, 0 | Compressed Normalized Unsigned | BC4\n"
    "96 | 8 | 4x4x1 | R,0,0,1 | 10 | 0 | 0 | 26 | 1, 0 | Compressed Normalized Signed | BC4\n"
    "97 | 16 | 4x4x1 | R,G,0,1 | 6 | 0 | 27 | 26 | 2, 0 | Compressed Normalized Unsigned | BC5\n"
    "98 | 16 | 4x4x1 | R,G,0,1 | 10 | 0 | 0 | 26 | 2, 0 | Compressed Normalized Signed | BC5\n"
    "99 | 16 | 4x4x1 | R,G,B,1 | 48 | 0 | 24 | 26 | 3, 0 | Compressed Unsigned Float | BC6H\n"
    "100 | 16 | 4x4x1 | R,G,B,1 | 48 | 0 | 0 | 26 | 3, 0 | Compressed Signed Float | BC6H\n"
    "101 | 16 | 4x4x1 | R,G,B,A | 4 | 101 | 25 | 26 | 3, 1 | Compressed SRGB Normalized Unsigned | BC7\n"
    "102 | 16 | 4x4x1 | R,G,B,A | 8 | 102 | 25 | 26 | 3, 1 | Compressed Normalized Unsigned | BC7\n"
    "103 | 32 | 16x8x1 | R,G,B,1 | 4 | 107 | 30 | 26 | 3, 0 | Compressed SRGB Normalized Unsigned BlockMinimum | PVRTC "
    "2BPP\n"
    "104 | 32 | 16x8x1 | R,G,B,1 | 8 | 108 | 30 | 26 | 3, 0 | Compressed Normalized Unsigned BlockMinimum | PVRTC "
    "2BPP\n"
    "105 | 32 | 8x8x1 | R,G,B,1 | 4 | 109 | 32 | 26 | 3, 0 | Compressed SRGB Normalized Unsigned BlockMinimum | PVRTC "
    "4BPP\n"
    "106 | 32 | 8x8x1 | R,G,B,1 | 8 | 110 | 32 | 26 | 3, 0 | Compressed Normalized Unsigned BlockMinimum | PVRTC 4BPP\n"
    "107 | 32 | 16x8x1 | R,G,B,A | 4 | 107 | 31 | 26 | 3, 1 | Compressed SRGB Normalized Unsigned BlockMinimum | PVRTC "
    "2BPP\n"
    "108 | 32 | 16x8x1 | R,G,B,A | 8 | 108 | 31 | 26 | 3, 1 | Compressed Normalized Unsigned BlockMinimum | PVRTC "
    "2BPP\n"
    "109 | 32 | 8x8x1 | R,G,B,A | 4 | 109 | 33 | 26 | 3, 1 | Compressed SRGB Normalized Unsigned BlockMinimum | PVRTC "
    "4BPP\n"
    "110 | 32 | 8x8x1 | R,G,B,A | 8 | 110 | 33 | 26 | 3, 1 | Compressed Normalized Unsigned BlockMinimum | PVRTC 4BPP\n"
    "111 | 8 | 4x4x1 | R,G,B,1 | 8 | 112 | 35 | 26 | 3, 0 | Compressed Normalized Unsigned | ATC\n"
    "112 | 16 | 4x4x1 | R,G,B,A | 8 | 112 | 36 | 26 | 3, 1 | Compressed Normalized Unsigned | ATC\n"
    "113 | 8 | 4x4x1 | R,G,B,1 | 8 | 119 | 34 | 26 | 3, 0 | Compressed Normalized Unsigned BlockMinimum | ETC\n"
    "114 | 8 | 4x4x1 | R,G,B,1 | 4 | 118 | 45 | 26 | 3, 0 | Compressed SRGB Normalized Unsigned BlockMinimum | ETC2\n"
    "115 | 8 | 4x4x1 | R,G,B,1 | 8 | 119 | 45 | 26 | 3, 0 | Compressed Normalized Unsigned BlockMinimum | ETC2\n"
    "116 | 8 | 4x4x1 | R,G,B,A | 4 | 118 | 46 | 26 | 3, 1 | Compressed SRGB Normalized Unsigned BlockMinimum | ETC2 "
    "punchthrough\n"
    "117 | 8 | 4x4x1 | R,G,B,A | 8 | 119 | 46 | 26 | 3, 1 | Compressed Normalized Unsigned BlockMinimum | ETC2 "
    "punchthrough\n"
    "118 | 16 | 4x4x1 | R,G,B,A | 4 | 118 | 47 | 26 | 3, 1 | Compressed SRGB Normalized Unsigned BlockMinimum | ETC2\n"
    "119 | 16 | 4x4x1 | R,G,B,A | 8 | 119 | 47 | 26 | 3, 1 | Compressed Normalized Unsigned BlockMinimum | ETC2\n"
    "120 | 8 | 4x4x1 | R,0,0,1 | 5 | 0 | 41 | 26 | 1, 0 | Compressed Normalized Unsigned BlockMinimum | EAC\n"
    "121 | 8 | 4x4x1 | R,0,0,1 | 10 | 0 | 42 | 26 | 1, 0 | Compressed Normalized Signed BlockMinimum | EAC\n"
    "122 | 16 | 4x4x1 | R,G,0,1 | 6 | 0 | 43 | 26 | 2, 0 | Compressed Normalized Unsigned BlockMinimum | EAC\n"
    "123 | 16 | 4x4x1 | R,G,0,1 | 10 | 0 | 44 | 26 | 2, 0 | Compressed Normalized Signed BlockMinimum | EAC\n"
    "124 | 16 | 4x4x1 | R,G,B,A | 4 | 124 | 48 | 26 | 3, 1 | Compressed SRGB Normalized Unsigned | ASTC4X4\n"
    "125 | 16 | 4x4x1 | R,G,B,A | 8 | 125 | 48 | 26 | 3, 1 | Compressed Normalized Unsigned | ASTC4X4\n"
    "126 | 16 | 5x5x1 | R,G,B,A | 4 | 126 | 49 | 26 | 3, 1 | Compressed SRGB Normalized Unsigned | ASTC5X5\n"
    "127 | 16 | 5x5x1 | R,G,B,A | 8 | 127 | 49 | 26 | 3, 1 | Compressed Normalized Unsigned | ASTC5X5\n"
    "128 | 16 | 6x6x1 | R,G,B,A | 4 | 128 | 50 | 26 | 3, 1 | Compressed SRGB Normalized Unsigned | ASTC6X6\n"
    "129 | 16 | 6x6x1 | R,G,B,A | 8 | 129 | 50 | 26 | 3, 1 | Compressed Normalized Unsigned | ASTC6X6\n"
    "130 | 16 | 8x8x1 | R,G,B,A | 4 | 130 | 51 | 26 | 3, 1 | Compressed SRGB Normalized Unsigned | ASTC8X8\n"
    "131 | 16 | 8x8x1 | R,G,B,A | 8 | 131 | 51 | 26 | 3, 1 | Compressed Normalized Unsigned | ASTC8X8\n"
    "132 | 16 | 10x10x1 | R,G,B,A | 4 | 132 | 52 | 26 | 3, 1 | Compressed SRGB Normalized Unsigned | ASTC10X10\n"
    "133 | 16 | 10x10x1 | R,G,B,A | 8 | 133 | 52 | 26 | 3, 1 | Compressed Normalized Unsigned | ASTC10X10\n"
    "134 | 16 | 12x12x1 | R,G,B,A | 4 | 134 | 53 | 26 | 3, 1 | Compressed SRGB Normalized Unsigned | ASTC12X12\n"
    "135 | 16 | 12x12x1 | R,G,B,A | 8 | 135 | 53 | 26 | 3, 1 | Compressed Normalized Unsigned | ASTC12X12\n"
    "136 | 2 | 2x2x2 | 0,0,0,1 | 0 | 0 | 21 | 26 | 3, 0 | none | YUV\n"
    "137 | 2 | 1x1x1 | R,G,B,A | 55 | 137 | 13 | 7 | 3, 1 | Packed Normalized Unsigned | RGBA4\n"
    "138 | 2 | 1x1x1 | R,G,B,A | 55 | 138 | 13 | 9 | 3, 1 | Packed Normalized Unsigned | RGBA4\n"
    "139 | 2 | 1x1x1 | R,G,B,A | 55 | 0 | 13 | 1 | 3, 1 | Packed Normalized Unsigned Depth | RGBA4\n"
    "140 | 2 | 1x1x1 | R,G,B,A | 55 | 0 | 13 | 3 | 3, 1 | Packed Normalized Unsigned Depth | RGBA4\n"
    "141 | 2 | 2x2x2 | 0,0,0,1 | 0 | 0 | 0 | 21 | 3, 0 | none | Video\n";

const char* const kNames[kGraphicsFormatCount] = {
    "None",
    "R8 sRGB",
    "RG8 sRGB",
    "RGB8 sRGB",
    "RGBA8 sRGB",
    "R8 UNorm",
    "RG8 UNorm",
    "RGB8 UNorm",
    "RGBA8 UNorm",
    "R8 SNorm",
    "RG8 SNorm",
    "RGB8 SNorm",
    "RGBA8 SNorm",
    "R8 UInt",
    "RG8 UInt",
    "RGB8 UInt",
    "RGBA8 UInt",
    "R8 SInt",
    "RG8 SInt",
    "RGB8 SInt",
    "RGBA8 SInt",
    "R16 UNorm",
    "RG16 UNorm",
    "RGB16 UNorm",
    "RGBA16 UNorm",
    "R16 SNorm",
    "RG16 SNorm",
    "RGB16 SNorm",
    "RGBA16 SNorm",
    "R16 UInt",
    "RG16 UInt",
    "RGB16 UInt",
    "RGBA16 UInt",
    "R16 SInt",
    "RG16 SInt",
    "RGB16 SInt",
    "RGBA16 SInt",
    "R32 UInt",
    "RG32 UInt",
    "RGB32 UInt",
    "RGBA32 UInt",
    "R32 SInt",
    "RG32 SInt",
    "RGB32 SInt",
    "RGBA32 SInt",
    "R16 SFloat",
    "RG16 SFloat",
    "RGB16 SFloat",
    "RGBA16 SFloat",
    "R32 SFloat",
    "RG32 SFloat",
    "RGB32 SFloat",
    "RGBA32 SFloat",
    "R5G6B5 UNorm",
    "RGB5A1 UNorm",
    "RGBA4 UNorm",
    "RGB10A2 UNorm",
    "RGB10A2 UInt",
    "RGB10A2 SInt",
    "RGB9E5 UFloat",
    "RG11B10 UFloat",
    "Alpha8 UNorm",
    "Alpha16 UNorm",
    "BGR8 sRGB",
    "BGRA8 sRGB",
    "BGR8 UNorm",
    "BGRA8 UNorm",
    "BGR8 SNorm",
    "BGRA8 SNorm",
    "BGR8 UInt",
    "BGRA8 UInt",
    "BGR8 SInt",
    "BGRA8 SInt",
    "B5G6B5 UNorm",
    "BGR5A1 UNorm",
    "BGRA4 UNorm",
    "BGR10A2 UNorm",
    "BGR10A2 UInt",
    "BGR10A2XR sRGB",
    "BGR10A2XR UNorm",
    "ARGB8 sRGB",
    "ARGB8 UNorm",
    "ARGB32 SFloat",
    "D16 UInt",
    "D24 UInt",
    "D24 UInt S8 UInt",
    "D32 SFloat",
    "D32 SFloat S8 UInt",
    "S8 UInt",
    "RGB Compressed DXT1 sRGB",
    "RGB Compressed DXT1 UNorm",
    "RGBA Compressed DXT3 sRGB",
    "RGBA Compressed DXT3 UNorm",
    "RGBA Compressed DXT5 sRGB",
    "RGBA Compressed DXT5 UNorm",
    "R Compressed BC4 UNorm",
    "R Compressed BC4 SNorm",
    "RG Compressed BC5 UNorm",
    "RG Compressed BC5 SNorm",
    "RGB Compressed BC6H UFloat",
    "RGB Compressed BC6H SFloat",
    "RGBA Compressed BC7 sRGB",
    "RGBA Compressed BC7 UNorm",
    "RGB Compressed PVRTC 2BPP sRGB",
    "RGB Compressed PVRTC 2BPP UNorm",
    "RGB Compressed PVRTC 4BPP sRGB",
    "RGB Compressed PVRTC 4BPP UNorm",
    "RGBA Compressed PVRTC 2BPP sRGB",
    "RGBA Compressed PVRTC 2BPP UNorm",
    "RGBA Compressed PVRTC 4BPP sRGB",
    "RGBA Compressed PVRTC 4BPP UNorm",
    "RGB Compressed ATC UNorm",
    "RGBA Compressed ATC UNorm",
    "RGB Compressed ETC UNorm",
    "RGB Compressed ETC2 sRGB",
    "RGB Compressed ETC2 UNorm",
    "RGBA Compressed ETC2 punchthrough sRGB",
    "RGBA Compressed ETC2 punchthrough UNorm",
    "RGBA Compressed ETC2 sRGB",
    "RGBA Compressed ETC2 UNorm",
    "R Compressed EAC UNorm",
    "R Compressed EAC SNorm",
    "RG Compressed EAC UNorm",
    "RG Compressed EAC SNorm",
    "RGBA Compressed ASTC4X4 sRGB",
    "RGBA Compressed ASTC4X4 UNorm",
    "RGBA Compressed ASTC5X5 sRGB",
    "RGBA Compressed ASTC5X5 UNorm",
    "RGBA Compressed ASTC6X6 sRGB",
    "RGBA Compressed ASTC6X6 UNorm",
    "RGBA Compressed ASTC8X8 sRGB",
    "RGBA Compressed ASTC8X8 UNorm",
    "RGBA Compressed ASTC10X10 sRGB",
    "RGBA Compressed ASTC10X10 UNorm",
    "RGBA Compressed ASTC12X12 sRGB",
    "RGBA Compressed ASTC12X12 UNorm",
    "YUV",
    "RGBA4 UNorm",
    "RGBA4 UNorm",
    "RGBA4",
    "RGBA4",
    "YUV",
};

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    std::string piece;
    std::istringstream stream(text);
    while (std::getline(stream, piece, separator))
    {
        const size_t first = piece.find_first_not_of(' ');
        const size_t last = piece.find_last_not_of(' ');
        pieces.push_back(first == std::string::npos ? std::string() : piece.substr(first, last - first + 1));
    }
    if (!text.empty() && text.back() == separator)
        pieces.emplace_back();
    return pieces;
}

int32_t Code(const std::string& letter)
{
    static const std::map<std::string, int32_t> codes = {{"R", 0}, {"G", 1}, {"B", 2}, {"A", 3}, {"0", 4}, {"1", 5}};
    return codes.at(letter);
}

uint32_t Flags(const std::string& words)
{
    static const std::map<std::string, uint32_t> bits = {
        {"Compressed", 1u << 0}, {"Packed", 1u << 1},  {"SRGB", 1u << 2},         {"Normalized", 1u << 3},
        {"Unsigned", 1u << 4},   {"Signed", 1u << 5},  {"Integer", 1u << 6},      {"Float", 1u << 7},
        {"Depth", 1u << 8},      {"Stencil", 1u << 9}, {"BlockMinimum", 1u << 10}};
    uint32_t flags = 0;
    for (const std::string& word : Split(words, ' '))
        if (word != "none" && !word.empty())
            flags |= bits.at(word);
    return flags;
}

struct ConsoleCapture
{
    ConsoleCapture()
    {
        s_Text.clear();
        m_Previous = GetConsoleHook();
        SetConsoleHook(&Hook);
    }
    ~ConsoleCapture() { SetConsoleHook(m_Previous); }
    static bool Hook(LogKind, const char* format, va_list args)
    {
        char buffer[512];
        vsnprintf(buffer, sizeof(buffer), format, args);
        s_Text += buffer;
        return false;
    }
    ConsoleHook m_Previous;
    static inline std::string s_Text;
};
} // namespace

TEST(GraphicsFormat, EveryPublishedDescriptorFrom53On)
{
    std::istringstream stream(kPublishedRows);
    std::string line;
    int32_t expectedId = 53;
    while (std::getline(stream, line))
    {
        const std::vector<std::string> c = Split(line, '|');
        ASSERT_EQ(c.size(), 11u) << line;
        const int32_t id = std::stoi(c[0]);
        ASSERT_EQ(id, expectedId++);
        SCOPED_TRACE(id);
        const GraphicsFormatDesc& desc = GetGraphicsFormatDesc(id);
        EXPECT_EQ(desc.blockSize, std::stoi(c[1]));
        const std::vector<std::string> block = Split(c[2], 'x');
        EXPECT_EQ(desc.blockWidth, std::stoi(block[0]));
        EXPECT_EQ(desc.blockHeight, std::stoi(block[1]));
        EXPECT_EQ(desc.blockDepth, std::stoi(block[2]));
        const std::vector<std::string> codes = Split(c[3], ',');
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_EQ(desc.components[i], Code(codes[i])) << i;
        EXPECT_EQ(desc.fallback, std::stoi(c[4]));
        EXPECT_EQ(desc.counterpart, std::stoi(c[5]));
        EXPECT_EQ(desc.textureFormat, std::stoi(c[6]));
        EXPECT_EQ(GetTextureFormat(id), std::stoi(c[6]));
        EXPECT_EQ(desc.renderTextureFormat, std::stoi(c[7]));
        const std::vector<std::string> counts = Split(c[8], ',');
        EXPECT_EQ(desc.colorComponents, std::stoi(counts[0]));
        EXPECT_EQ(desc.alphaComponents, std::stoi(counts[1]));
        EXPECT_EQ(desc.flags, Flags(c[9]));
        EXPECT_STREQ(desc.name, c[10].c_str());
    }
    EXPECT_EQ(expectedId, kGraphicsFormatCount);
}

TEST(GraphicsFormat, TheThirteenFamiliesFollowTheirRule)
{
    struct Family
    {
        int32_t bytes;
        uint32_t flags;
    };
    const uint32_t S = 1u << 2, N = 1u << 3, U = 1u << 4, Sg = 1u << 5, I = 1u << 6, F = 1u << 7;
    const Family families[13] = {{1, S | N | U}, {1, N | U},  {1, N | Sg}, {1, U | I},  {1, Sg | I},
                                 {2, N | U},     {2, N | Sg}, {2, U | I},  {2, Sg | I}, {4, U | I},
                                 {4, Sg | I},    {2, Sg | F}, {4, Sg | F}};
    const std::map<int32_t, int32_t> textureFormats = {{3, 3},   {7, 3},   {4, 4},   {8, 4},   {5, 63},
                                                       {6, 62},  {45, 15}, {46, 16}, {48, 17}, {49, 18},
                                                       {50, 19}, {51, 23}, {52, 20}};
    const std::map<int32_t, int32_t> renderFormats = {{4, 0},   {8, 0},   {5, 16},  {6, 25},  {22, 23}, {24, 10},
                                                      {32, 24}, {41, 19}, {42, 18}, {44, 17}, {45, 15}, {46, 13},
                                                      {48, 2},  {49, 14}, {50, 12}, {52, 11}};
    for (int32_t id = 1; id <= 52; ++id)
    {
        SCOPED_TRACE(id);
        const int32_t family = (id - 1) / 4;
        const int32_t channels = (id - 1) % 4 + 1;
        const int32_t rgba = family * 4 + 4;
        const GraphicsFormatDesc& desc = GetGraphicsFormatDesc(id);
        EXPECT_EQ(desc.blockSize, channels * families[family].bytes);
        EXPECT_EQ(desc.blockWidth, 1);
        EXPECT_EQ(desc.blockHeight, 1);
        EXPECT_EQ(desc.blockDepth, 1);
        for (int32_t i = 0; i < 4; ++i)
        {
            const int32_t expected = i == 3 ? (channels == 4 ? 3 : 5) : (i < channels ? i : 4);
            EXPECT_EQ(desc.components[i], expected) << i;
        }
        int32_t fallback = channels < 4 ? rgba : 0;
        if (id >= 37 && id <= 44)
            fallback = 0;
        if (id == 48)
            fallback = 52;
        EXPECT_EQ(desc.fallback, fallback);
        EXPECT_EQ(desc.counterpart, rgba);
        EXPECT_EQ(desc.textureFormat, textureFormats.count(id) ? textureFormats.at(id) : 0);
        EXPECT_EQ(desc.renderTextureFormat, renderFormats.count(id) ? renderFormats.at(id) : 26);
        EXPECT_EQ(desc.colorComponents, std::min(channels, 3));
        EXPECT_EQ(desc.alphaComponents, channels == 4 ? 1 : 0);
        EXPECT_EQ(desc.flags, families[family].flags);
        EXPECT_STREQ(desc.name, "");
    }
    const GraphicsFormatDesc& none = GetGraphicsFormatDesc(0);
    EXPECT_EQ(none.blockSize, 0);
    EXPECT_EQ(none.components[3], 5);
    EXPECT_EQ(none.renderTextureFormat, 26);
    EXPECT_EQ(none.flags, 0u);
    EXPECT_STREQ(none.name, "None");
}

TEST(GraphicsFormat, EveryName)
{
    for (int32_t id = 0; id < kGraphicsFormatCount; ++id)
        EXPECT_STREQ(GetGraphicsFormatName(id).c_str(), kNames[id]) << id;
    for (int32_t id : {-1, 142, 1000})
        EXPECT_STREQ(GetGraphicsFormatName(id).c_str(), "None") << id;
}

TEST(GraphicsFormat, OutOfRangeValuesReadAsDescriptorZero)
{
    for (int32_t id : {-5, -1, 142, 100000})
    {
        EXPECT_EQ(&GetGraphicsFormatDesc(id), &GetGraphicsFormatDesc(0)) << id;
        EXPECT_EQ(ComputeTextureSize(4, 4, id), 0u) << id;
        EXPECT_FALSE(IsCompressedFormat(id)) << id;
    }
}

TEST(GraphicsFormat, ImageSizes)
{
    struct Case
    {
        int32_t width, height, format;
        uint64_t bytes;
    };
    const Case cases[] = {
        {1, 1, 104, 64},                                 // PVRTC 2BPP raised to 16 x 16
        {6, 6, 115, 18},                                 // ETC2 sized per pixel: 6 x 4 x 6 bits
        {6, 6, 90, 32},                                  // DXT1: 2 x 2 blocks of 8
        {1, 1, 113, 8},                                  // ETC raised to one block
        {5, 5, 127, 16},                                 // ASTC 5x5: one block
        {6, 6, 127, 64},                                 // ASTC 5x5: 2 x 2 blocks
        {3, 2, 8, 24},                                   // RGBA8 per pixel
        {16384, 16384, 52, 16384ull * 16384ull * 16ull}, // beyond 32 bits
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputeTextureSize(c.width, c.height, c.format), c.bytes) << c.format;
    for (int32_t format = 0; format < kGraphicsFormatCount; ++format)
    {
        EXPECT_EQ(ComputeTextureSize(0, 10, format), 0u) << format;
        EXPECT_EQ(ComputeTextureSize(10, -1, format), 0u) << format;
    }
    EXPECT_EQ(ComputeTextureSize3D(6, 6, 3, 90), 96u);
    EXPECT_EQ(ComputeTextureSize3D(6, 6, 0, 90), 0u);
    EXPECT_EQ(GetMinimumBlockExtent(104), 16);
    EXPECT_EQ(GetMinimumBlockExtent(113), 4);
    EXPECT_EQ(GetMinimumBlockExtent(90), 1);
}

TEST(GraphicsFormat, FallbackChainsAndNumberKinds)
{
    auto chain = [](int32_t format)
    {
        std::vector<int32_t> steps;
        for (int32_t f = GetFallbackFormat(format); f != 0 && steps.size() < 10; f = GetFallbackFormat(f))
            steps.push_back(f);
        return steps;
    };
    EXPECT_EQ(chain(45), (std::vector<int32_t>{48, 52}));
    EXPECT_EQ(chain(5), (std::vector<int32_t>{8}));
    EXPECT_EQ(chain(37), (std::vector<int32_t>{}));
    for (int32_t id = 45; id <= 48; ++id)
    {
        EXPECT_TRUE(IsHalfFormat(id)) << id;
        EXPECT_FALSE(IsFloat32Format(id)) << id;
    }
    for (int32_t id = 49; id <= 52; ++id)
        EXPECT_TRUE(IsFloat32Format(id)) << id;
    EXPECT_TRUE(IsFloat32Format(82));
    EXPECT_FALSE(IsHalfFormat(59));
    EXPECT_FALSE(IsHalfFormat(0));
    EXPECT_TRUE(IsIEEE754OrIntegerFormat(45));
    EXPECT_TRUE(IsIEEE754OrIntegerFormat(13));
    EXPECT_FALSE(IsIEEE754OrIntegerFormat(8));
    EXPECT_TRUE(IsDepthFormat(85));
    EXPECT_TRUE(IsStencilFormat(85));
    EXPECT_TRUE(IsSRGBFormat(4));
    EXPECT_TRUE(IsPackedFormat(53));
    EXPECT_EQ(GetComponentCount(8), 4);
}

TEST(GraphicsFormat, EveryTextureFormatMapsToADescriptorThatPointsBack)
{
    // The crunched, RGBA ASTC and 3DS formats share the descriptor of the format they upload as.
    for (int32_t format = 1; format <= 63; ++format)
    {
        if (!IsValidTextureFormat(format))
            continue;
        const int32_t graphics = GetGraphicsFormat(format, 0);
        ASSERT_GT(graphics, 0) << format;
        const int32_t back = GetTextureFormat(graphics);
        const bool shared = format == 28 || format == 29 || (format >= 54 && format <= 61);
        if (!shared)
        {
            EXPECT_EQ(back, format) << format;
        }
        EXPECT_GT(GetBlockSize(graphics), 0) << format;
    }
}

TEST(GraphicsFormat, DecompressionWarningAndSampleCounts)
{
    ConsoleCapture capture;
    WarnDecompressingFormat(99);
    EXPECT_EQ(ConsoleCapture::s_Text,
              "WARNING: RGB Compressed BC6H UFloat format is not supported, decompressing texture\n");

    const SampleCountDesc expected[] = {{3, 1}, {4, 2}, {5, 4}, {6, 8}};
    for (int32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(GetSampleCountDesc(i).capabilityBit, expected[i].capabilityBit);
        EXPECT_EQ(GetSampleCountDesc(i).sampleCount, expected[i].sampleCount);
    }
    EXPECT_EQ(GetSampleCountDesc(4).sampleCount, 0);
    EXPECT_EQ(GetSampleCountDesc(-1).sampleCount, 0);
}
