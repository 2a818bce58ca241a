#include "Runtime/Graphics/Texture/GLTextureSettings.h"

#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/Formats/TextureFormat.h"
#include "Runtime/Serialization/Tests/StoredObjectFixture.h"
#include "Runtime/Serialization/Tests/TransferTestSupport.h"
#include "Runtime/Serialization/Transfer/SerializeTraits.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
struct SentParams
{
    TextureID texture;
    GfxSamplerDesc sampler;
};

// Keeps every sampler record the device is handed.
class SamplerRecordingDevice : public NullGfxDevice
{
public:
    void SetTextureParams(TextureID texture, const GfxSamplerDesc& sampler) override
    {
        sent.push_back({texture, sampler});
    }
    std::vector<SentParams> sent;
};

class GLTextureSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GraphicsCaps& caps = GetGraphicsCaps();
        m_SavedCaps = {caps.npotSupport, caps.hasHalfFiltering, caps.hasFloatFiltering, caps.hasDepthFiltering,
                       caps.hasMirrorOnceWrap};
        caps.npotSupport = 2;
        caps.hasMirrorOnceWrap = true;
        GetAnisoLimits(m_SavedMin, m_SavedMax);
        SetAnisoLimits(1, 16);
        s_Console.clear();
        m_PreviousHook = GetConsoleHook();
        SetConsoleHook(&RecordConsole);
    }
    void TearDown() override
    {
        SetConsoleHook(m_PreviousHook);
        gUserMinAniso = m_SavedMin;
        gUserMaxAniso = m_SavedMax;
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.npotSupport = m_SavedCaps.npot;
        caps.hasHalfFiltering = m_SavedCaps.half;
        caps.hasFloatFiltering = m_SavedCaps.floating;
        caps.hasDepthFiltering = m_SavedCaps.depth;
        caps.hasMirrorOnceWrap = m_SavedCaps.mirrorOnce;
    }

    // Applies a 2D record with mips and returns what the device got.
    GfxSamplerDesc Send(const GLTextureSettings& settings, int32_t dimension = kTexDim2D, bool hasMips = true,
                        bool npot = false)
    {
        device.sent.clear();
        settings.Apply(device, 7, dimension, hasMips, 0, 2, npot);
        EXPECT_EQ(device.sent.size(), 1u);
        return device.sent.empty() ? GfxSamplerDesc{} : device.sent.back().sampler;
    }

    static bool RecordConsole(LogKind, const char* format, va_list args)
    {
        char buffer[512];
        vsnprintf(buffer, sizeof(buffer), format, args);
        s_Console += buffer;
        return false;
    }

    SamplerRecordingDevice device;
    static inline std::string s_Console;

private:
    struct
    {
        int32_t npot;
        bool half, floating, depth, mirrorOnce;
    } m_SavedCaps{};
    int32_t m_SavedMin = 1;
    int32_t m_SavedMax = 16;
    ConsoleHook m_PreviousHook = nullptr;
};

GLTextureSettings Record(int32_t filter, int32_t aniso, int32_t u = 0, int32_t v = 0, int32_t w = 0)
{
    GLTextureSettings settings;
    settings.m_FilterMode = filter;
    settings.m_Aniso = aniso;
    settings.m_WrapU = u;
    settings.m_WrapV = v;
    settings.m_WrapW = w;
    return settings;
}
} // namespace

TEST_F(GLTextureSettingsTest, DefaultsAndTheWholeRecordSent)
{
    GLTextureSettings settings;
    EXPECT_EQ(settings.m_FilterMode, kTexFilterBilinear);
    EXPECT_EQ(settings.m_Aniso, 1);
    EXPECT_EQ(settings.m_MipBias, 0.0f);
    EXPECT_EQ(settings.m_WrapU, kTexWrapRepeat);
    EXPECT_EQ(settings.m_WrapV, kTexWrapRepeat);
    EXPECT_EQ(settings.m_WrapW, kTexWrapRepeat);

    settings = Record(kTexFilterTrilinear, 4, kTexWrapClamp, kTexWrapMirror, kTexWrapRepeat);
    settings.m_MipBias = -0.5f;
    settings.Apply(device, 42, kTexDimCube, true, 1, 3, false);
    ASSERT_EQ(device.sent.size(), 1u);
    const SentParams& sent = device.sent[0];
    EXPECT_EQ(sent.texture, 42);
    EXPECT_EQ(sent.sampler.dimension, kTexDimCube);
    EXPECT_EQ(sent.sampler.filterMode, kTexFilterTrilinear);
    EXPECT_EQ(sent.sampler.wrapU, kTexWrapClamp);
    EXPECT_EQ(sent.sampler.wrapV, kTexWrapMirror);
    EXPECT_EQ(sent.sampler.wrapW, kTexWrapRepeat);
    EXPECT_EQ(sent.sampler.anisoLevel, 4);
    EXPECT_EQ(sent.sampler.mipBias, -0.5f);
    EXPECT_TRUE(sent.sampler.hasMipMaps);
    EXPECT_EQ(sent.sampler.colorSpace, 1);
    EXPECT_EQ(sent.sampler.shadowSamplingMode, 3);
}

TEST_F(GLTextureSettingsTest, AnisotropyIsBentIntoTheLimits)
{
    struct Case
    {
        int32_t minAniso, maxAniso, filter, aniso, sent;
    };
    const Case cases[] = {
        {1, 16, kTexFilterTrilinear, 0, 1},
        {1, 16, kTexFilterPoint, 4, 1},
        {9, 16, kTexFilterBilinear, 2, 9},
        {9, 16, kTexFilterBilinear, 32, 16},
        {1, 1, kTexFilterBilinear, 8, 1},
        {1, 1, kTexFilterTrilinear, 1, 1},
        {1, 1, kTexFilterPoint, 16, 1},
        {0, 17, kTexFilterBilinear, 20, 17},
        // A stored maximum below 1 is kept, but the device never gets a level below 1.
        {1, -5, kTexFilterBilinear, 4, 1},
        {-3, 16, kTexFilterBilinear, -2, 1},
    };
    CoreLogCapture log;
    for (const Case& c : cases)
    {
        SetAnisoLimits(c.minAniso, c.maxAniso);
        const GLTextureSettings settings = Record(c.filter, c.aniso);
        EXPECT_EQ(Send(settings).anisoLevel, c.sent) << c.minAniso << "," << c.maxAniso << " aniso " << c.aniso;
        if (c.maxAniso >= 1 && c.minAniso >= 1)
        {
            EXPECT_EQ(settings.GetEffectiveAniso(), c.sent) << c.aniso;
        }
    }
    int32_t minAniso = 0, maxAniso = 0;
    SetAnisoLimits(1, -5);
    GetAnisoLimits(minAniso, maxAniso);
    EXPECT_EQ(maxAniso, -5);
}

TEST_F(GLTextureSettingsTest, LimitsOutOfRangeAreReportedAndStillStored)
{
    CoreLogCapture log;
    SetAnisoLimits(0, 17);
    EXPECT_EQ(log.Count("gUserMinAniso < 1"), 1u);
    EXPECT_EQ(log.Count("gUserMaxAniso > 16"), 1u);
    int32_t minAniso = 0, maxAniso = 0;
    GetAnisoLimits(minAniso, maxAniso);
    EXPECT_EQ(minAniso, 0);
    EXPECT_EQ(maxAniso, 17);
    EXPECT_EQ(gUserMaxAniso.load(), 17);

    log.Clear();
    SetAnisoLimits(1, 16);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(GLTextureSettingsTest, FilterModeSentWithoutMipsOrOutOfRange)
{
    GLTextureSettings settings = Record(kTexFilterTrilinear, 1);
    EXPECT_EQ(Send(settings, kTexDim2D, false).filterMode, kTexFilterBilinear);
    EXPECT_EQ(settings.m_FilterMode, kTexFilterTrilinear);
    EXPECT_EQ(Send(settings, kTexDim2D, true).filterMode, kTexFilterTrilinear);

    // A loaded 7 reaches the device as the top mode; the record keeps it until its consistency check.
    settings.m_FilterMode = 7;
    EXPECT_EQ(Send(settings).filterMode, kTexFilterTrilinear);
    EXPECT_EQ(Send(settings, kTexDim2D, false).filterMode, kTexFilterBilinear);
    settings.m_FilterMode = -4;
    EXPECT_EQ(Send(settings).filterMode, kTexFilterPoint);
    EXPECT_EQ(settings.m_FilterMode, -4);

    settings = Record(9, 5, 7, -1, 3);
    settings.m_MipBias = 2.5f;
    settings.CheckConsistency();
    EXPECT_EQ(settings.m_FilterMode, kTexFilterTrilinear);
    EXPECT_EQ(settings.m_WrapU, kTexWrapMirrorOnce);
    EXPECT_EQ(settings.m_WrapV, kTexWrapRepeat);
    EXPECT_EQ(settings.m_WrapW, kTexWrapMirrorOnce);
    EXPECT_EQ(settings.m_Aniso, 5);
    EXPECT_EQ(settings.m_MipBias, 2.5f);
}

TEST_F(GLTextureSettingsTest, WrapModesSent)
{
    const GLTextureSettings outOfRange = Record(kTexFilterBilinear, 1, 7, -1, kTexWrapMirror);
    const GfxSamplerDesc clamped = Send(outOfRange);
    EXPECT_EQ(clamped.wrapU, kTexWrapMirrorOnce);
    EXPECT_EQ(clamped.wrapV, kTexWrapRepeat);
    EXPECT_EQ(clamped.wrapW, kTexWrapMirror);
    EXPECT_EQ(outOfRange.m_WrapU, 7);

    // Without mirror-once support: one warning per call and Mirror in its place.
    GetGraphicsCaps().hasMirrorOnceWrap = false;
    const GLTextureSettings mirrorOnce = Record(kTexFilterBilinear, 1, kTexWrapMirrorOnce, kTexWrapRepeat, 7);
    const GfxSamplerDesc mirrored = Send(mirrorOnce);
    EXPECT_EQ(mirrored.wrapU, kTexWrapMirror);
    EXPECT_EQ(mirrored.wrapV, kTexWrapRepeat);
    EXPECT_EQ(mirrored.wrapW, kTexWrapMirror);
    EXPECT_EQ(s_Console, "WARNING: Using mirror once wrap mode which is not supported by the platform. Using "
                         "mirror wrap mode instead.\n");
    s_Console.clear();
    Send(Record(kTexFilterBilinear, 1, kTexWrapClamp, kTexWrapMirror, kTexWrapRepeat));
    EXPECT_EQ(s_Console, "");

    // Restricted non-power-of-two support clamps 2D textures only, and only non-power-of-two ones.
    struct Case
    {
        int32_t npotSupport, dimension;
        bool npot, clamps;
    };
    const Case cases[] = {{1, kTexDim2D, true, true},   {0, kTexDim2D, true, true},    {2, kTexDim2D, true, false},
                          {1, kTexDim2D, false, false}, {1, kTexDimCube, true, false}, {1, kTexDim3D, true, false}};
    GetGraphicsCaps().hasMirrorOnceWrap = true;
    const GLTextureSettings repeating =
        Record(kTexFilterBilinear, 1, kTexWrapRepeat, kTexWrapMirror, kTexWrapMirrorOnce);
    for (const Case& c : cases)
    {
        GetGraphicsCaps().npotSupport = c.npotSupport;
        const GfxSamplerDesc sent = Send(repeating, c.dimension, true, c.npot);
        EXPECT_EQ(sent.wrapU, c.clamps ? kTexWrapClamp : kTexWrapRepeat) << c.npotSupport << " " << c.dimension;
        EXPECT_EQ(sent.wrapV, c.clamps ? kTexWrapClamp : kTexWrapMirror) << c.npotSupport << " " << c.dimension;
        EXPECT_EQ(sent.wrapW, c.clamps ? kTexWrapClamp : kTexWrapMirrorOnce) << c.npotSupport << " " << c.dimension;
    }
}

TEST_F(GLTextureSettingsTest, FormatsTheDeviceCannotFilterGetPointFiltering)
{
    struct Case
    {
        bool renderTexture;
        int32_t format;
        bool half, floating, depth;
        int32_t filter;
    };
    const Case cases[] = {
        {false, kTexFormatRGBAHalf, false, true, true, kTexFilterPoint},
        {false, kTexFormatRGBAHalf, true, false, false, kTexFilterTrilinear},
        {false, kTexFormatRGBAFloat, true, false, true, kTexFilterPoint},
        {false, kTexFormatRGBFloat, true, false, true, kTexFilterPoint},
        {false, kTexFormatRGBAFloat, false, true, false, kTexFilterTrilinear},
        {false, kTexFormatRGBA32, false, false, false, kTexFilterTrilinear},
        {true, kRTFormatRHalf, false, true, true, kTexFilterPoint},
        {true, kRTFormatRGFloat, true, false, true, kTexFilterPoint},
        {true, kRTFormatRGBAFloat, false, true, false, kTexFilterTrilinear},
        {true, kRTFormatDepth, true, true, false, kTexFilterPoint},
        {true, kRTFormatDepth, true, true, true, kTexFilterTrilinear},
        {true, kRTFormatShadowmap, false, false, false, kTexFilterTrilinear},
        {true, kRTFormatRGBA32, false, false, false, kTexFilterTrilinear},
    };
    for (const Case& c : cases)
    {
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasHalfFiltering = c.half;
        caps.hasFloatFiltering = c.floating;
        caps.hasDepthFiltering = c.depth;
        GLTextureSettings settings = Record(kTexFilterTrilinear, 3);
        if (c.renderTexture)
            settings.ClampForRenderTextureFormat(c.format);
        else
            settings.ClampForTextureFormat(c.format);
        EXPECT_EQ(settings.m_FilterMode, c.filter) << c.renderTexture << " " << c.format;
        EXPECT_EQ(settings.m_Aniso, 3);
    }
}

TEST_F(GLTextureSettingsTest, TheFormWithoutADeviceUsesTheCallingThreadsDevice)
{
    BindGfxDeviceToCurrentThread(&device);
    Record(kTexFilterPoint, 1, kTexWrapClamp).Apply(5, kTexDim2D, false, 0, 2, false);
    BindGfxDeviceToCurrentThread(nullptr);
    ASSERT_EQ(device.sent.size(), 1u);
    EXPECT_EQ(device.sent[0].texture, 5);
    EXPECT_EQ(device.sent[0].sampler.wrapU, kTexWrapClamp);
}

namespace
{
// m_FilterMode 2, m_Aniso 3, m_MipBias -1.5, m_WrapU 1, m_WrapV 2, m_WrapW 3, little-endian.
const std::vector<uint8_t> kStoredRecord = {0x02, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0xBF,
                                            0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00};

void ExpectStoredValues(const GLTextureSettings& settings)
{
    EXPECT_EQ(settings.m_FilterMode, 2);
    EXPECT_EQ(settings.m_Aniso, 3);
    EXPECT_EQ(settings.m_MipBias, -1.5f);
    EXPECT_EQ(settings.m_WrapU, 1);
    EXPECT_EQ(settings.m_WrapV, 2);
    EXPECT_EQ(settings.m_WrapW, 3);
}

convertingtest::StoredObject StoredVersion1(bool withWrapMode, int32_t wrapMode)
{
    convertingtest::StoredObject stored("Base", "GLTextureSettings");
    stored.tree.Node(stored.tree.Root()).version = 1;
    stored.AddInts({{"m_FilterMode", 0}, {"m_Aniso", 2}});
    stored.Add(0, "m_MipBias", "float");
    stored.Put(0.25f);
    if (withWrapMode)
        stored.AddInts({{"m_WrapMode", wrapMode}});
    return stored;
}
} // namespace

TEST(GLTextureSettingsSerialization, DirectWriterAndReadersOfBothByteOrders)
{
    GLTextureSettings written = Record(kTexFilterTrilinear, 3, kTexWrapClamp, kTexWrapMirror, kTexWrapMirrorOnce);
    written.m_MipBias = -1.5f;
    EXPECT_EQ(transfertest::WriteBytes(written), kStoredRecord);

    GLTextureSettings read;
    EXPECT_EQ(transfertest::ReadBytes(kStoredRecord, read), 24);
    ExpectStoredValues(read);

    std::vector<uint8_t> bigEndian = kStoredRecord;
    for (size_t i = 0; i < bigEndian.size(); i += 4)
        std::reverse(bigEndian.begin() + i, bigEndian.begin() + i + 4);
    GLTextureSettings swapped;
    EXPECT_EQ(transfertest::ReadBytesWith<SwappingDirectReader>(bigEndian, swapped, kSerializeSwapByteOrder), 24);
    ExpectStoredValues(swapped);
}

TEST(GLTextureSettingsSerialization, TheTypeTreeHoldsSixFourByteLeaves)
{
    GLTextureSettings settings;
    convertingtest::StoredObject stored;
    convertingtest::StoredObject::Store(stored, settings);
    TypeTreeIterator root = stored.tree.Root();
    EXPECT_STREQ(root.TypeName(), "GLTextureSettings");
    EXPECT_EQ(root.GetNode().version, 2);
    const char* names[] = {"m_FilterMode", "m_Aniso", "m_MipBias", "m_WrapU", "m_WrapV", "m_WrapW"};
    const char* types[] = {"int", "int", "float", "int", "int", "int"};
    ASSERT_EQ(root.CountChildren(), 6u);
    TypeTreeIterator child = root.FirstChild();
    for (int32_t i = 0; i < 6; ++i, child = child.NextSibling())
    {
        EXPECT_STREQ(child.Name(), names[i]);
        EXPECT_STREQ(child.TypeName(), types[i]);
        EXPECT_EQ(child.GetNode().byteSize, 4);
        EXPECT_EQ(child.GetNode().metaFlag, 0u);
        EXPECT_EQ(child.CountChildren(), 0u);
    }
    EXPECT_EQ(stored.bytes.size(), 24u);
}

TEST(GLTextureSettingsSerialization, VersionOneRecordsCarryOneWrapModeForAllAxes)
{
    struct Case
    {
        bool withWrapMode;
        int32_t wrapMode;
        int32_t expected;
    };
    // Without the old field every axis takes the record's current U mode.
    const Case cases[] = {
        {true, kTexWrapClamp, kTexWrapClamp}, {true, kTexWrapRepeat, kTexWrapRepeat}, {false, 0, kTexWrapMirror}};
    for (const Case& c : cases)
    {
        convertingtest::StoredObject stored = StoredVersion1(c.withWrapMode, c.wrapMode);
        GLTextureSettings settings = Record(kTexFilterBilinear, 1, kTexWrapMirror, kTexWrapClamp, kTexWrapRepeat);
        {
            convertingtest::OpenedReader opened(stored);
            opened.reader.Transfer(settings, "Base");
            ASSERT_FALSE(opened.reader.HasError());
        }
        EXPECT_EQ(settings.m_FilterMode, 0);
        EXPECT_EQ(settings.m_Aniso, 2);
        EXPECT_EQ(settings.m_MipBias, 0.25f);
        EXPECT_EQ(settings.m_WrapU, c.expected) << c.withWrapMode;
        EXPECT_EQ(settings.m_WrapV, c.expected) << c.withWrapMode;
        EXPECT_EQ(settings.m_WrapW, c.expected) << c.withWrapMode;
    }

    // A current record read through the converting reader: fields by name, a missing one keeps its value.
    convertingtest::StoredObject current("Base", "GLTextureSettings");
    current.tree.Node(current.tree.Root()).version = 2;
    current.AddInts({{"m_FilterMode", 2}, {"m_WrapV", 3}});
    GLTextureSettings settings;
    {
        convertingtest::OpenedReader opened(current);
        opened.reader.Transfer(settings, "Base");
        ASSERT_FALSE(opened.reader.HasError());
    }
    EXPECT_EQ(settings.m_FilterMode, 2);
    EXPECT_EQ(settings.m_Aniso, 1);
    EXPECT_EQ(settings.m_WrapU, 0);
    EXPECT_EQ(settings.m_WrapV, 3);
}
