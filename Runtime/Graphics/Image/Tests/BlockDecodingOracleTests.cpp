// Our block decoders against the GL driver's own: random blocks are uploaded to an EGL surfaceless
// context and read back as plain pixels. Mesa's softpipe is asked for because it fetches texels through
// the exact format decoders; llvmpipe's shader path approximates the S3TC colour interpolation.

#include "Runtime/Graphics/Formats/TextureFormat.h"
#include "Runtime/Graphics/Image/BlockDecoding.h"
#include "Runtime/Graphics/Image/Tests/ImageTestSupport.h"

#include <gtest/gtest.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
// The few GL entry points and enumerants the test needs, resolved through EGL.
constexpr unsigned kGLTexture2D = 0x0DE1, kGLRGBA = 0x1908, kGLUnsignedByte = 0x1401, kGLHalfFloat = 0x140B,
                   kGLExtensions = 0x1F03, kGLRenderer = 0x1F01, kGLPackAlignment = 0x0D05, kGLUnpackAlignment = 0x0CF5,
                   kGLNoError = 0;
constexpr unsigned kGLDXT1 = 0x83F1, kGLDXT3 = 0x83F2, kGLDXT5 = 0x83F3, kGLRGTC1 = 0x8DBB, kGLRGTC2 = 0x8DBD,
                   kGLBPTCUnorm = 0x8E8C, kGLBPTCUnsignedFloat = 0x8E8F;

struct GLCalls
{
    const unsigned char* (*GetString)(unsigned) = nullptr;
    void (*GenTextures)(int, unsigned*) = nullptr;
    void (*DeleteTextures)(int, const unsigned*) = nullptr;
    void (*BindTexture)(unsigned, unsigned) = nullptr;
    void (*PixelStorei)(unsigned, int) = nullptr;
    void (*CompressedTexImage2D)(unsigned, int, unsigned, int, int, int, int, const void*) = nullptr;
    void (*GetTexImage)(unsigned, int, unsigned, unsigned, void*) = nullptr;
    unsigned (*GetError)() = nullptr;
};

template <typename F>
void Resolve(F& slot, const char* name)
{
    slot = reinterpret_cast<F>(eglGetProcAddress(name));
}

class BlockDecodingOracle : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        setenv("GALLIUM_DRIVER", "softpipe", 1);
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!getPlatformDisplay)
            return Fail("no eglGetPlatformDisplayEXT");
        s_Display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (s_Display == EGL_NO_DISPLAY || !eglInitialize(s_Display, nullptr, nullptr))
            return Fail("no surfaceless EGL display");
        if (!eglBindAPI(EGL_OPENGL_API))
            return Fail("no desktop GL through EGL");
        const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        if (!eglChooseConfig(s_Display, attributes, &config, 1, &count) || count == 0)
            return Fail("no GL config");
        s_Context = eglCreateContext(s_Display, config, EGL_NO_CONTEXT, nullptr);
        if (s_Context == EGL_NO_CONTEXT || !eglMakeCurrent(s_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, s_Context))
            return Fail("no surfaceless GL context");
        GLCalls& gl = s_GL;
        Resolve(gl.GetString, "glGetString");
        Resolve(gl.GenTextures, "glGenTextures");
        Resolve(gl.DeleteTextures, "glDeleteTextures");
        Resolve(gl.BindTexture, "glBindTexture");
        Resolve(gl.PixelStorei, "glPixelStorei");
        Resolve(gl.CompressedTexImage2D, "glCompressedTexImage2D");
        Resolve(gl.GetTexImage, "glGetTexImage");
        Resolve(gl.GetError, "glGetError");
        if (!gl.GetString || !gl.GenTextures || !gl.CompressedTexImage2D || !gl.GetTexImage || !gl.GetError)
            return Fail("GL entry points missing");
        s_Extensions = reinterpret_cast<const char*>(gl.GetString(kGLExtensions));
        s_Ready = true;
    }
    static void TearDownTestSuite()
    {
        if (s_Context != EGL_NO_CONTEXT)
        {
            eglMakeCurrent(s_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroyContext(s_Display, s_Context);
        }
        if (s_Display != EGL_NO_DISPLAY)
            eglTerminate(s_Display);
        s_Context = EGL_NO_CONTEXT;
        s_Display = EGL_NO_DISPLAY;
    }
    static void Fail(const char* why) { s_Why = why; }

    void RequireExtension(const char* name)
    {
        if (!s_Ready)
            GTEST_SKIP() << "No GL decoder to compare with: " << s_Why;
        if (s_Extensions.find(name) == std::string::npos)
            GTEST_SKIP() << reinterpret_cast<const char*>(s_GL.GetString(kGLRenderer)) << " lacks " << name;
    }

    // Uploads the blocks as one texture and reads level 0 back.
    std::vector<uint8_t> DriverDecode(unsigned internalFormat, int edge, const std::vector<uint8_t>& blocks,
                                      unsigned type, size_t pixelBytes)
    {
        const GLCalls& gl = s_GL;
        unsigned texture = 0;
        gl.GenTextures(1, &texture);
        gl.BindTexture(kGLTexture2D, texture);
        gl.PixelStorei(kGLUnpackAlignment, 1);
        gl.PixelStorei(kGLPackAlignment, 1);
        gl.CompressedTexImage2D(kGLTexture2D, 0, internalFormat, edge, edge, 0, int(blocks.size()), blocks.data());
        std::vector<uint8_t> pixels(size_t(edge) * edge * pixelBytes);
        gl.GetTexImage(kGLTexture2D, 0, kGLRGBA, type, pixels.data());
        EXPECT_EQ(gl.GetError(), kGLNoError);
        gl.DeleteTextures(1, &texture);
        return pixels;
    }

    static constexpr int kEdge = 400; // 100 x 100 = 10^4 blocks

    // Random blocks, each passed through `shape` to keep it where both decoders' rules agree.
    static std::vector<uint8_t> Blocks(size_t blockBytes, uint32_t seed,
                                       const std::function<void(uint8_t*)>& shape = nullptr)
    {
        std::vector<uint8_t> blocks = RandomBytes(size_t(kEdge / 4) * (kEdge / 4) * blockBytes, seed);
        if (shape)
            for (size_t at = 0; at < blocks.size(); at += blockBytes)
                shape(&blocks[at]);
        return blocks;
    }

    // Compares the channels selected by the mask (bit c for channel c) of RGBA32 output.
    void CompareRGBA8(int32_t format, unsigned internalFormat, const std::vector<uint8_t>& blocks, unsigned mask)
    {
        const std::vector<uint8_t> driver = DriverDecode(internalFormat, kEdge, blocks, kGLUnsignedByte, 4);
        std::vector<uint8_t> ours(driver.size());
        ASSERT_TRUE(DecompressTextureBlocks(format, kTexFormatRGBA32, kEdge, kEdge, blocks.data(),
                                            uint32_t(blocks.size()), kEdge, ours.data()));
        int mismatches = 0;
        for (size_t i = 0; i < ours.size() && mismatches < 10; ++i)
            if ((mask >> (i % 4)) & 1u && ours[i] != driver[i])
            {
                ++mismatches;
                ADD_FAILURE() << "pixel " << i / 4 << " channel " << i % 4 << ": ours " << int(ours[i]) << ", driver "
                              << int(driver[i]);
            }
    }

    static inline EGLDisplay s_Display = EGL_NO_DISPLAY;
    static inline EGLContext s_Context = EGL_NO_CONTEXT;
    static inline GLCalls s_GL;
    static inline bool s_Ready = false;
    static inline const char* s_Why = "";
    static inline std::string s_Extensions;
};

// Four-colour blocks: c0 > c1 (the rule GPUs apply to DXT3 and DXT5 whatever the order).
void MakeFourColor(uint8_t* colorBlock)
{
    uint16_t c0 = uint16_t(colorBlock[0] | colorBlock[1] << 8), c1 = uint16_t(colorBlock[2] | colorBlock[3] << 8);
    if (c0 < c1)
        std::swap(c0, c1);
    if (c0 == c1)
        c0 == 0xFFFF ? --c1 : ++c0;
    colorBlock[0] = uint8_t(c0), colorBlock[1] = uint8_t(c0 >> 8);
    colorBlock[2] = uint8_t(c1), colorBlock[3] = uint8_t(c1 >> 8);
}

// Endpoints whose interpolated values are whole numbers, so that no rounding choice shows.
void MakeExactChannel(uint8_t* channelBlock)
{
    int e0 = channelBlock[0], e1 = channelBlock[1];
    if (e0 > e1)
        e1 = e0 - (e0 - e1) / 7 * 7;
    else
        e1 = e0 + (e1 - e0) / 5 * 5;
    channelBlock[1] = uint8_t(e1);
}

TEST_F(BlockDecodingOracle, DXT1MatchesTheDriver)
{
    RequireExtension("GL_EXT_texture_compression_s3tc");
    CompareRGBA8(kTexFormatDXT1, kGLDXT1, Blocks(8, 101), 0xF);
}

TEST_F(BlockDecodingOracle, DXT3AndDXT5MatchTheDriverWhereTheRulesAgree)
{
    RequireExtension("GL_EXT_texture_compression_s3tc");
    CompareRGBA8(kTexFormatDXT3, kGLDXT3, Blocks(16, 102, [](uint8_t* b) { MakeFourColor(b + 8); }), 0xF);
    CompareRGBA8(kTexFormatDXT5, kGLDXT5,
                 Blocks(16, 103,
                        [](uint8_t* b)
                        {
                            MakeFourColor(b + 8);
                            MakeExactChannel(b);
                        }),
                 0xF);
}

TEST_F(BlockDecodingOracle, BC4AndBC5MatchTheDriverWhereTheRulesAgree)
{
    RequireExtension("GL_ARB_texture_compression_rgtc");
    CompareRGBA8(kTexFormatBC4, kGLRGTC1, Blocks(8, 104, MakeExactChannel), 0x1);
    CompareRGBA8(kTexFormatBC5, kGLRGTC2,
                 Blocks(16, 105,
                        [](uint8_t* b)
                        {
                            MakeExactChannel(b);
                            MakeExactChannel(b + 8);
                        }),
                 0x3);
}

TEST_F(BlockDecodingOracle, BC7MatchesTheDriver)
{
    RequireExtension("GL_ARB_texture_compression_bptc");
    CompareRGBA8(kTexFormatBC7, kGLBPTCUnorm, Blocks(16, 106), 0xF);
}

TEST_F(BlockDecodingOracle, BC6HMatchesTheDriverInHalfFloats)
{
    RequireExtension("GL_ARB_texture_compression_bptc");
    const std::vector<uint8_t> blocks = Blocks(16, 107);
    const std::vector<uint8_t> driver = DriverDecode(kGLBPTCUnsignedFloat, kEdge, blocks, kGLHalfFloat, 8);
    std::vector<uint8_t> ours(driver.size());
    ASSERT_TRUE(DecompressTextureBlocks(kTexFormatBC6H, kTexFormatRGBAHalf, kEdge, kEdge, blocks.data(),
                                        uint32_t(blocks.size()), kEdge, ours.data()));
    int mismatches = 0;
    for (size_t i = 0; i < ours.size() / 2 && mismatches < 10; ++i)
    {
        uint16_t a, b;
        std::memcpy(&a, &ours[i * 2], 2);
        std::memcpy(&b, &driver[i * 2], 2);
        if (a != b)
        {
            ++mismatches;
            const size_t pixel = i / 4, block = (pixel / kEdge / 4) * (kEdge / 4) + (pixel % kEdge) / 4;
            ADD_FAILURE() << "block " << block << " mode bits " << int(blocks[block * 16] & 0x1F) << " channel "
                          << i % 4 << ": ours " << std::hex << a << ", driver " << b;
        }
    }
}
} // namespace
