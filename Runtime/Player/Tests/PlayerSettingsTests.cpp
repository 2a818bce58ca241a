#include "Runtime/Player/PlayerSettings.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Registries/PlayerSettingsAccess.h"
#include "Runtime/Files/StandardFolders.h"
#include "Runtime/Math/Color/ColorUtility.h"
#include "Runtime/Player/Tests/PlayerTestSupport.h"
#include "Runtime/Serialization/Transfer/TypeConversionRegistry.h"
#include "Runtime/Serialization/TypeTrees/FieldRenameRegistry.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using playertest::PlayerClassesTest;

namespace
{
class PlayerSettingsTest : public PlayerClassesTest
{
protected:
    void SetUp() override
    {
        PlayerClassesTest::SetUp();
        // As the object store does when it starts.
        RegisterStandardConverters();
        settings = Make<PlayerSettings>();
    }
    void TearDown() override
    {
        PlayerClassesTest::TearDown();
        SetAllStackTraceLogTypes(StackTraceLogType::ScriptOnly);
    }
    void ReadByNameWithRenames(Object& object, const convertingtest::StoredObject& stored)
    {
        convertingtest::OpenedReader opened(stored);
        opened.reader.SetRenameRegistry(GetFieldRenameRegistry());
        object.ReadSerializedConverting(opened.reader);
        EXPECT_FALSE(opened.reader.HasError());
    }

    PlayerSettings* settings = nullptr;
};

// The stored fields in stream order, with whether the stream is aligned right after each.
struct FieldRow
{
    const char* name;
    bool pad;
};
const FieldRow kFields[] = {
    {"productGUID", false},
    {"AndroidProfiler", true},
    {"defaultScreenOrientation", false},
    {"targetDevice", false},
    {"useOnDemandResources", true},
    {"accelerometerFrequency", true},
    {"companyName", false},
    {"productName", false},
    {"defaultCursor", false},
    {"cursorHotspot", false},
    {"m_SplashScreenBackgroundColor", false},
    {"m_ShowVeltoSplashScreen", false},
    {"m_ShowVeltoSplashLogo", true},
    {"m_SplashScreenOverlayOpacity", false},
    {"m_SplashScreenAnimation", false},
    {"m_SplashScreenLogoStyle", false},
    {"m_SplashScreenDrawMode", true},
    {"m_SplashScreenBackgroundAnimationZoom", false},
    {"m_SplashScreenLogoAnimationZoom", false},
    {"m_SplashScreenBackgroundLandscapeAspect", false},
    {"m_SplashScreenBackgroundPortraitAspect", false},
    {"m_SplashScreenBackgroundLandscapeUvs", false},
    {"m_SplashScreenBackgroundPortraitUvs", false},
    {"m_SplashScreenLogos", false},
    {"m_SplashScreenBackgroundLandscape", false},
    {"m_SplashScreenBackgroundPortrait", false},
    {"m_VirtualRealitySplashScreen", false},
    {"m_HolographicTrackingLossScreen", false},
    {"defaultScreenWidth", false},
    {"defaultScreenHeight", false},
    {"defaultScreenWidthWeb", false},
    {"defaultScreenHeightWeb", false},
    {"m_StereoRenderingPath", false},
    {"m_ActiveColorSpace", false},
    {"m_MTRendering", false},
    {"m_MobileMTRendering", true},
    {"m_StackTraceTypes", false},
    {"iosShowActivityIndicatorOnLoading", false},
    {"androidShowActivityIndicatorOnLoading", false},
    {"tizenShowActivityIndicatorOnLoading", false},
    {"iosAppInBackgroundBehavior", false},
    {"displayResolutionDialog", false},
    {"iosAllowHTTPDownload", false},
    {"allowedAutorotateToPortrait", false},
    {"allowedAutorotateToPortraitUpsideDown", false},
    {"allowedAutorotateToLandscapeRight", false},
    {"allowedAutorotateToLandscapeLeft", false},
    {"useOSAutorotation", false},
    {"use32BitDisplayBuffer", false},
    {"disableDepthAndStencilBuffers", true},
    {"defaultIsFullScreen", false},
    {"defaultIsNativeResolution", false},
    {"runInBackground", false},
    {"captureSingleScreen", false},
    {"muteOtherAudioSources", false},
    {"Prepare IOS For Recording", false},
    {"Force IOS Speakers When Recording", false},
    {"submitAnalytics", false},
    {"usePlayerLog", false},
    {"bakeCollisionMeshes", false},
    {"forceSingleInstance", false},
    {"resizableWindow", false},
    {"useMacAppStoreValidation", true},
    {"macAppStoreCategory", false},
    {"gpuSkinning", false},
    {"graphicsJobs", false},
    {"xboxPIXTextureCapture", false},
    {"xboxEnableAvatar", false},
    {"xboxEnableKinect", false},
    {"xboxEnableKinectAutoTracking", false},
    {"xboxEnableFitness", false},
    {"visibleInBackground", false},
    {"allowFullscreenSwitch", true},
    {"graphicsJobMode", false},
    {"macFullscreenMode", false},
    {"d3d9FullscreenMode", false},
    {"d3d11FullscreenMode", true},
    {"xboxSpeechDB", false},
    {"xboxEnableHeadOrientation", true},
    {"xboxEnableGuest", true},
    {"xboxEnablePIXSampling", true},
    {"n3dsDisableStereoscopicView", false},
    {"n3dsEnableSharedListOpt", false},
    {"n3dsEnableVSync", false},
    {"ignoreAlphaClear", true},
    {"xboxOneResolution", false},
    {"xboxOneMonoLoggingLevel", false},
    {"xboxOneLoggingLevel", false},
    {"xboxOneDisableEsram", true},
    {"videoMemoryForVertexBuffers", false},
    {"psp2PowerMode", false},
    {"psp2AcquireBGM", true},
    {"wiiUTVResolution", false},
    {"wiiUGamePadMSAA", false},
    {"wiiUSupportsNunchuk", false},
    {"wiiUSupportsClassicController", false},
    {"wiiUSupportsBalanceBoard", false},
    {"wiiUSupportsMotionPlus", false},
    {"wiiUSupportsProController", false},
    {"wiiUAllowScreenCapture", true},
    {"wiiUControllerCount", false},
    {"m_SupportedAspectRatios", false},
    {"bundleVersion", false},
    {"preloadedAssets", false},
    {"metroInputSource", false},
    {"m_HolographicPauseOnTrackingLoss", false},
    {"xboxOneDisableKinectGpuReservation", false},
    {"xboxOneEnable7thCore", true},
    {"vrSettings", true},
    {"protectGraphicsMemory", true},
    {"useHDRDisplay", true},
    {"targetPixelDensity", false},
    {"resolutionScalingMode", true},
    {"cloudProjectId", false},
    {"projectName", false},
    {"organizationId", false},
    {"cloudEnabled", false},
    {"enableNativePlatformBackendsForNewInputSystem", false},
    {"disableOldInputManagerSupport", false},
};
static_assert(sizeof(kFields) / sizeof(kFields[0]) == 119);

TypeTreeIterator Child(TypeTreeIterator node, const char* name)
{
    for (TypeTreeIterator child = node.FirstChild(); !child.IsNull(); child = child.NextSibling())
    {
        if (std::strcmp(child.Name(), name) == 0)
            return child;
    }
    return TypeTreeIterator();
}
} // namespace

TEST_F(PlayerSettingsTest, TheTypeTreeHoldsTheFieldsInOrderWithTheirPadsAndMetaFlags)
{
    TypeTree tree;
    GenerateTypeTree(*settings, tree, 0);
    TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.TypeName(), "PlayerSettings");
    EXPECT_EQ(root.GetNode().version, 12);
    uint32_t index = 0;
    for (TypeTreeIterator child = root.FirstChild(); !child.IsNull(); child = child.NextSibling(), ++index)
    {
        ASSERT_LT(index, 119u);
        EXPECT_STREQ(child.Name(), kFields[index].name) << index;
        EXPECT_EQ((child.GetNode().metaFlag & kTypeTreeAlignBytes) != 0, kFields[index].pad) << kFields[index].name;
    }
    EXPECT_EQ(index, 119u);

    EXPECT_NE(Child(root, "cursorHotspot").GetNode().metaFlag & 0x200000, 0u);
    EXPECT_NE(Child(root, "m_SplashScreenBackgroundColor").GetNode().metaFlag & 0x200000, 0u);
    TypeTreeIterator cursor = Child(root, "defaultCursor");
    EXPECT_STREQ(cursor.TypeName(), "PPtr<Texture2D>");
    EXPECT_EQ(Child(cursor, "m_FileID").GetNode().metaFlag & kTypeTreeMetaBasic, kTypeTreeMetaBasic);
    EXPECT_EQ(Child(cursor, "m_PathID").GetNode().metaFlag & kTypeTreeMetaBasic, kTypeTreeMetaBasic);
    EXPECT_EQ(Child(Child(root, "companyName"), "Array").GetNode().metaFlag & kTypeTreeMetaBasic, kTypeTreeMetaBasic);
    EXPECT_EQ(Child(Child(root, "m_StackTraceTypes"), "Array").GetNode().metaFlag & kTypeTreeMetaBasic, 0u);
    TypeTreeIterator ratios = Child(root, "m_SupportedAspectRatios");
    EXPECT_STREQ(ratios.FirstChild().Name(), "4:3");
    EXPECT_NE(Child(ratios, "Others").GetNode().metaFlag & kTypeTreeAlignBytes, 0u);
    TypeTreeIterator logos = Child(Child(Child(root, "m_SplashScreenLogos"), "Array"), "data");
    EXPECT_STREQ(logos.TypeName(), "SplashScreenLogo");
    EXPECT_STREQ(Child(logos, "logo").TypeName(), "PPtr<Sprite>");
    TypeTreeIterator vr = Child(root, "vrSettings");
    EXPECT_STREQ(Child(vr, "cardboard").TypeName(), "Google");
    EXPECT_NE(Child(Child(vr, "cardboard"), "depthFormat").GetNode().metaFlag & kTypeTreeAlignBytes, 0u);
}

TEST_F(PlayerSettingsTest, ResetSetsTheDefaultsAndKeepsNamesAndStackTraceEntries)
{
    EXPECT_EQ(settings->defaultScreenWidth, 1024);
    EXPECT_EQ(settings->macFullscreenMode, 2);
    EXPECT_EQ(settings->bundleVersion, EngineString("1.0"));
    EXPECT_EQ(settings->macAppStoreCategory, EngineString("public.app-category.games"));
    EXPECT_EQ(settings->vrSettings.hololens.depthFormat, 1);
    EXPECT_EQ(settings->GetSplashScreenSettings().m_SplashScreenBackgroundLandscapeUvs, Rectf(0, 0, 1, 1));
    ASSERT_EQ(settings->m_StackTraceTypes.size(), 6u);
    for (int32_t type : settings->m_StackTraceTypes)
        EXPECT_EQ(type, 1);

    settings->companyName = "Company";
    settings->m_StackTraceTypes[2] = 0;
    settings->defaultScreenWidth = 640;
    settings->Reset();
    EXPECT_EQ(settings->companyName, EngineString("Company"));
    EXPECT_EQ(settings->m_StackTraceTypes[2], 0);
    EXPECT_EQ(settings->defaultScreenWidth, 1024);
}

TEST_F(PlayerSettingsTest, ConsistencyClampsTheColorSpaceAndSizesTheStackTraceList)
{
    const std::pair<int32_t, int32_t> colorSpaces[] = {{5, 1}, {-3, 0}, {1, 1}, {0, 0}};
    for (const auto& [stored, expected] : colorSpaces)
    {
        settings->SetColorSpace(stored);
        EXPECT_EQ(settings->GetColorSpace(), stored);
        settings->CheckConsistency();
        EXPECT_EQ(settings->GetColorSpace(), expected) << stored;
    }

    const std::pair<std::vector<int32_t>, std::vector<int32_t>> lists[] = {
        {{0, 2, 0}, {0, 2, 0, 1, 1, 1}},
        {{2, 2, 2, 2, 2, 2, 0, 0}, {2, 2, 2, 2, 2, 2}},
    };
    for (const auto& [stored, expected] : lists)
    {
        settings->m_StackTraceTypes.assign(stored.data(), stored.data() + stored.size());
        settings->CheckConsistency();
        EXPECT_EQ(std::vector<int32_t>(settings->m_StackTraceTypes.begin(), settings->m_StackTraceTypes.end()),
                  expected);
    }
}

TEST_F(PlayerSettingsTest, AwakeHandsTheStackTraceModesToTheLogAndTheAccessorsStayInRange)
{
    settings->m_StackTraceTypes[0] = 2;
    settings->m_StackTraceTypes[3] = 0;
    settings->AwakeAfterLoad(0);
    EXPECT_EQ(GetStackTraceLogType(0), StackTraceLogType::Full);
    EXPECT_EQ(GetStackTraceLogType(3), StackTraceLogType::None);
    EXPECT_EQ(GetStackTraceLogType(1), StackTraceLogType::ScriptOnly);

    settings->SetStackTraceType(2, 0);
    EXPECT_EQ(settings->GetStackTraceType(2), 0);
    EXPECT_EQ(GetStackTraceLogType(2), StackTraceLogType::None);
    // Outside the six entries: nothing stored, nothing read beyond the list.
    settings->SetStackTraceType(6, 2);
    settings->SetStackTraceType(-1, 2);
    EXPECT_EQ(settings->m_StackTraceTypes.size(), 6u);
    EXPECT_EQ(settings->GetStackTraceType(6), 0);
    EXPECT_EQ(settings->GetStackTraceType(-1), 0);
}

TEST_F(PlayerSettingsTest, AStoredZeroFullscreenModeReadsAsOneButIsWrittenAsFound)
{
    settings->macFullscreenMode = 7;
    dynamic_array<uint8_t> seven = Bytes(*settings);
    settings->macFullscreenMode = 0;
    dynamic_array<uint8_t> bytes = Bytes(*settings);
    EXPECT_EQ(settings->macFullscreenMode, 1);
    // The writer stored the 0 it found: the one word that differs from the stream holding 7.
    ASSERT_EQ(seven.size(), bytes.size());
    uint32_t differing = 0;
    for (uint32_t i = 0; i < bytes.size(); ++i)
    {
        if (bytes[i] != seven[i])
        {
            ++differing;
            EXPECT_EQ(bytes[i], 0);
            EXPECT_EQ(seven[i], 7);
        }
    }
    EXPECT_EQ(differing, 1u);
    convertingtest::StoredObject stored;
    GenerateTypeTree(*settings, stored.tree, 0);
    stored.bytes.assign(bytes.begin(), bytes.end());

    PlayerSettings* direct = Make<PlayerSettings>();
    ReadBytes(*direct, bytes);
    EXPECT_EQ(direct->macFullscreenMode, 1);
    PlayerSettings* byName = Make<PlayerSettings>();
    ReadByName(*byName, stored);
    EXPECT_EQ(byName->macFullscreenMode, 1);

    // Every reader agrees on every field.
    dynamic_array<uint8_t> fromDirect = Bytes(*direct);
    dynamic_array<uint8_t> fromName = Bytes(*byName);
    ASSERT_EQ(fromDirect.size(), fromName.size());
    EXPECT_EQ(std::memcmp(fromDirect.data(), fromName.data(), fromDirect.size()), 0);
}

TEST_F(PlayerSettingsTest, OldFieldNamesAndTypesAreReadIntoTheCurrentFields)
{
    convertingtest::StoredObject stored("Base", "PlayerSettings");
    stored.tree.Node(stored.tree.Root()).version = 12;
    stored.AddInts({{"defaultWebScreenWidth", 800}});
    stored.Add(0, "singlePassStereoRendering", "bool");
    stored.Put(uint8_t(1));
    stored.Pad4();
    stored.Add(0, "enableHWStatistics", "bool");
    stored.Put(uint8_t(0));
    ReadByNameWithRenames(*settings, stored);
    EXPECT_EQ(settings->defaultScreenWidthWeb, 800);
    EXPECT_EQ(settings->m_StereoRenderingPath, 1);
    EXPECT_FALSE(settings->submitAnalytics);
    // Fields the data lacks keep their values.
    EXPECT_EQ(settings->defaultScreenHeightWeb, 600);
}

TEST_F(PlayerSettingsTest, TheOldDefaultSplashColourIsUpgradedOnlyInOldData)
{
    const ColorRGBA old = kOldDefaultSplashBackgroundColor;
    const ColorRGBA other(0.5f, 0.25f, 0.125f, 1.0f);
    struct Case
    {
        uint16_t version;
        ColorRGBA stored;
        ColorRGBA expected;
    };
    const Case cases[] = {
        {11, old, kDefaultSplashBackgroundColor},
        {10, old, kDefaultSplashBackgroundColor},
        {12, old, old},
        {11, other, other},
    };
    for (const Case& c : cases)
    {
        settings->GetSplashScreenSettings().m_SplashScreenBackgroundColor = c.stored;
        convertingtest::StoredObject stored = Stored(*settings);
        stored.tree.Node(stored.tree.Root()).version = c.version;
        PlayerSettings* read = Make<PlayerSettings>();
        ReadByName(*read, stored);
        const ColorRGBA& color = read->GetSplashScreenSettings().m_SplashScreenBackgroundColor;
        EXPECT_EQ(std::memcmp(&color, &c.expected, sizeof color), 0) << c.version << " " << c.stored.r;
        DeleteObjectNow(read);
    }
    EXPECT_EQ(kDefaultSplashBackgroundColor.r, 35.0f / 255.0f);
    EXPECT_EQ(kOldDefaultSplashBackgroundColor.b, 54.0f / 255.0f);
}

TEST_F(PlayerSettingsTest, SplashAccessorsAndLogosTravelThroughTheStream)
{
    SplashScreenSettings& splash = settings->GetSplashScreenSettings();
    EXPECT_EQ(splash.GetOwner(), settings);
    splash.m_SplashScreenOverlayOpacity = -0.5f;
    EXPECT_EQ(splash.GetOverlayOpacity(), 0.0f);
    EXPECT_EQ(splash.m_SplashScreenOverlayOpacity, -0.5f);
    splash.m_ShowVeltoSplashScreen = false;
    EXPECT_FALSE(splash.IsEnabled());

    // An empty logo list stores only its count; two logos store a reference and a duration each.
    dynamic_array<uint8_t> empty = Bytes(*settings);
    splash.m_SplashScreenLogos.push_back(SplashScreenLogo{PPtr<referencedclass::Sprite>(), 2.5f});
    splash.m_SplashScreenLogos.push_back(SplashScreenLogo{PPtr<referencedclass::Sprite>(), 1.0f});
    dynamic_array<uint8_t> two = Bytes(*settings);
    EXPECT_EQ(two.size() - empty.size(), 2u * (12u + 4u));
    PlayerSettings* read = Make<PlayerSettings>();
    ReadBytes(*read, two);
    ASSERT_EQ(read->GetSplashScreenSettings().m_SplashScreenLogos.size(), 2u);
    EXPECT_EQ(read->GetSplashScreenSettings().m_SplashScreenLogos[0].duration, 2.5f);
    EXPECT_FALSE(read->GetSplashScreenSettings().IsEnabled());
}

TEST_F(PlayerSettingsTest, TheSeamsReadTheLoadedSettingsAndNothingBefore)
{
    EXPECT_EQ(GetActiveColorSpace(), -1);
    EXPECT_EQ(GetPlayerSettings(), nullptr);
    EXPECT_EQ(GetCompanyProductName(3), EngineString());

    settings->companyName = "Acme";
    settings->productName = "Rocket";
    settings->SetColorSpace(1);
    SetManagerInTable(kPlayerSettingsSlot, settings);
    EXPECT_EQ(GetPlayerSettings(), settings);
    EXPECT_EQ(GetActiveColorSpace(), 1);
    EXPECT_EQ(GetCompanyProductName(3), EngineString("Acme_Rocket"));
    SetManagerInTable(kPlayerSettingsSlot, nullptr);
}

TEST_F(PlayerSettingsTest, TheDefaultCursorGoesToTheCursorCodeNullWhenUnset)
{
    static std::vector<Object*> applied;
    applied.clear();
    SetDefaultCursorApplier([](Object* texture, const Vector2f&) { applied.push_back(texture); });
    settings->ApplyDefaultCursor();
    // Awake without a device does not apply it.
    settings->AwakeAfterLoad(1);
    SetDefaultCursorApplier(nullptr);
    EXPECT_EQ(applied, std::vector<Object*>{nullptr});
}

TEST_F(PlayerSettingsTest, TheRemapperVisitsTheReferencesInStreamOrderAndWritesBackOnlyWhenAsked)
{
    struct Recorder : RemapFunctor
    {
        std::vector<InstanceID> seen;
        InstanceID Remap(InstanceID id, uint32_t) override
        {
            seen.push_back(id);
            return id + 1000;
        }
    };
    SplashScreenSettings& splash = settings->GetSplashScreenSettings();
    settings->defaultCursor.SetInstanceID(1);
    splash.m_SplashScreenLogos.push_back(SplashScreenLogo{PPtr<referencedclass::Sprite>::FromInstanceID(2), 1.0f});
    splash.m_SplashScreenLogos.push_back(SplashScreenLogo{PPtr<referencedclass::Sprite>::FromInstanceID(3), 1.0f});
    splash.m_SplashScreenBackgroundLandscape.SetInstanceID(4);
    splash.m_SplashScreenBackgroundPortrait.SetInstanceID(5);
    splash.m_VirtualRealitySplashScreen.SetInstanceID(6);
    settings->m_HolographicTrackingLossScreen.SetInstanceID(7);
    settings->preloadedAssets.push_back(PPtr<Object>::FromInstanceID(8));

    Recorder looking;
    ReferenceRemapper collector(0, false);
    collector.SetFunctor(&looking);
    settings->RemapReferences(collector);
    EXPECT_EQ(looking.seen, (std::vector<InstanceID>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(settings->defaultCursor.GetInstanceID(), 1);

    Recorder rewriting;
    ReferenceRemapper remapper(0, true);
    remapper.SetFunctor(&rewriting);
    settings->RemapReferences(remapper);
    EXPECT_EQ(settings->defaultCursor.GetInstanceID(), 1001);
    EXPECT_EQ(splash.m_SplashScreenLogos[1].logo.GetInstanceID(), 1003);
    EXPECT_EQ(settings->preloadedAssets[0].GetInstanceID(), 1008);
}
