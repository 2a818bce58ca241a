#pragma once

// The project's player settings (global manager of slot 0, the first object of the global settings
// file): names, version text, default window size and mode, resolution dialog, aspect ratios,
// auto-rotation, colour space, stereo path, graphics jobs, default cursor, stack-trace modes per log
// kind and the splash screen, followed by a long tail of other platforms' settings that this player
// keeps and writes back without interpreting them. Read once at start-up and mostly read-only after.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Core/Text/GUID.h"
#include "Runtime/Math/Vector/Vector2f.h"
#include "Runtime/Objects/GameObjects/GlobalGameManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Player/SettingsReferences.h"
#include "Runtime/Player/SplashScreenSettings.h"

#include <cstdint>

// Held in the order Others, 4:3, 5:4, 16:10, 16:9; stored 4:3 first and Others last.
struct AspectRatios
{
    bool others = true;
    bool aspect4by3 = true;
    bool aspect5by4 = true;
    bool aspect16by10 = true;
    bool aspect16by9 = true;

    static const char* GetSerializedTypeName() { return "AspectRatios"; }
    static constexpr bool kSerializeHasNoReferences = true;
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(aspect4by3, "4:3");
        transfer.Transfer(aspect5by4, "5:4");
        transfer.Transfer(aspect16by10, "16:10");
        transfer.Transfer(aspect16by9, "16:9");
        transfer.Transfer(others, "Others");
        transfer.Align();
    }
};

// Settings of VR devices; kept, not interpreted.
struct VRSettings
{
    struct None
    {
        static const char* GetSerializedTypeName() { return "DeviceNone"; }
        static constexpr bool kSerializeHasNoReferences = true;
        template <class TransferFunction>
        void Serialize(TransferFunction&)
        {
        }
    };
    struct Cardboard
    {
        int32_t depthFormat = 0;
        bool enableTransitionView = false;
        static const char* GetSerializedTypeName() { return "Google"; }
        static constexpr bool kSerializeHasNoReferences = true;
        template <class TransferFunction>
        void Serialize(TransferFunction& transfer)
        {
            transfer.Transfer(depthFormat, "depthFormat");
            transfer.Align();
            transfer.Transfer(enableTransitionView, "enableTransitionView");
        }
    };
    struct Daydream
    {
        int32_t depthFormat = 0;
        bool useSustainedPerformanceMode = false;
        static const char* GetSerializedTypeName() { return "Google"; }
        static constexpr bool kSerializeHasNoReferences = true;
        template <class TransferFunction>
        void Serialize(TransferFunction& transfer)
        {
            transfer.Transfer(depthFormat, "depthFormat");
            transfer.Transfer(useSustainedPerformanceMode, "useSustainedPerformanceMode");
            transfer.Align();
        }
    };
    struct HoloLens
    {
        int32_t depthFormat = 1;
        static const char* GetSerializedTypeName() { return "HoloLens"; }
        static constexpr bool kSerializeHasNoReferences = true;
        template <class TransferFunction>
        void Serialize(TransferFunction& transfer)
        {
            transfer.Transfer(depthFormat, "depthFormat");
        }
    };

    None none;
    Cardboard cardboard;
    Daydream daydream;
    HoloLens hololens;

    static const char* GetSerializedTypeName() { return "VRSettings"; }
    static constexpr bool kSerializeHasNoReferences = true;
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(none, "none");
        transfer.Align();
        transfer.Transfer(cardboard, "cardboard");
        transfer.Align();
        transfer.Transfer(daydream, "daydream");
        transfer.Align();
        transfer.Transfer(hololens, "hololens");
        transfer.Align();
    }
};

class PlayerSettings : public GlobalGameManager
{
public:
    static constexpr int32_t kClassVersion = 12;
    static constexpr int32_t kStackTraceTypeCount = 6;
    // defaultScreenOrientation: auto-rotation.
    static constexpr int32_t kAutoRotation = 4;

    PlayerSettings(MemoryLabel label, CreationMode mode);
    ~PlayerSettings() override = default;

    static TypeRecord s_Type;
    const TypeRecord* GetType() const override { return &s_Type; }
    static void RegisterClass();
    // The class hooks: renames of old field names; the default cursor once a device exists.
    static void InitializeClass();
    static void PostInitializeClass();

    void Reset() override;
    void ResetWithUserCallback() override {}
    // Clamps the colour space to 0..1 and makes the stack-trace list six entries long.
    void CheckConsistency() override;
    // Applies the default cursor (awake modes 1 and 2, with a device) and hands the stack-trace modes to
    // the log system.
    void AwakeAfterLoad(int32_t mode) override;

    template <class TransferFunction>
    void Serialize(TransferFunction& transfer);
    VELTO_DECLARE_SERIALIZE_ENTRY_POINTS

    int32_t GetColorSpace() const { return m_ActiveColorSpace; }
    // Stored as given; the clamp is CheckConsistency's.
    void SetColorSpace(int32_t colorSpace) { m_ActiveColorSpace = colorSpace; }
    bool GetMTRendering() const { return m_MTRendering; }
    void SetMTRendering(bool enabled) { m_MTRendering = enabled; }
    // Indexes 0 to 5 (error, assert, warning, log, exception, a sixth kind); outside them the getter
    // answers 0 and the setter does nothing.
    int32_t GetStackTraceType(int32_t index) const;
    void SetStackTraceType(int32_t index, int32_t mode);
    bool GetSubmitAnalytics() const { return submitAnalytics; }
    void SetSubmitAnalytics(bool submit);
    void SetWiiUTVResolution(int32_t resolution) { wiiUTVResolution = resolution; }
    // The default cursor texture (null when unset) and hot spot go to the cursor code.
    void ApplyDefaultCursor();

    // Screen rules. Orientation indexes 0 Portrait, 1 PortraitUpsideDown, 2 LandscapeRight, 3
    // LandscapeLeft; others are logged errors (the getter answers false).
    bool GetAutorotationAllowed(int32_t orientation) const;
    // With auto-rotation as the default orientation, one orientation stays allowed: clearing the last
    // brings Portrait back (logged).
    void SetAutorotationAllowed(int32_t orientation, bool allowed);
    // Whether the size's aspect class is offered: 4:3, 5:4, 16:10, 16:9 within 0.05, else Others. A size
    // of a class is never offered as Others.
    bool IsAspectRatioAllowed(int32_t width, int32_t height) const;
    // 0 (no longer supported) is logged and stored as 1.
    void SetMacFullscreenMode(int32_t mode);
    int32_t GetMacFullscreenMode() const { return macFullscreenMode; }

    SplashScreenSettings& GetSplashScreenSettings() { return m_SplashScreenSettings; }
    const SplashScreenSettings& GetSplashScreenSettings() const { return m_SplashScreenSettings; }

    GUID productGUID;
    EngineString cloudProjectId;
    bool cloudEnabled = false;
    EngineString projectName;
    EngineString organizationId;
    EngineString companyName;
    EngineString productName;

    SplashScreenSettings m_SplashScreenSettings;

    PPtr<referencedclass::Texture2D> m_HolographicTrackingLossScreen;
    PPtr<referencedclass::Texture2D> defaultCursor;
    Vector2f cursorHotspot;

    bool AndroidProfiler = false;
    int32_t defaultScreenOrientation = 0;
    int32_t targetDevice = 0;
    bool useOnDemandResources = false;
    int32_t accelerometerFrequency = 0;
    int32_t defaultScreenWidth = 0;
    int32_t defaultScreenHeight = 0;
    int32_t defaultScreenWidthWeb = 0;
    int32_t defaultScreenHeightWeb = 0;
    int32_t displayResolutionDialog = 0;

    AspectRatios m_SupportedAspectRatios;

    int32_t m_StereoRenderingPath = 0;
    int32_t m_ActiveColorSpace = 0;
    bool m_MTRendering = true;
    bool m_MobileMTRendering = false;
    dynamic_array<int32_t> m_StackTraceTypes;

    int32_t androidShowActivityIndicatorOnLoading = 0;
    int32_t iosShowActivityIndicatorOnLoading = 0;
    int32_t tizenShowActivityIndicatorOnLoading = 0;
    int32_t iosAppInBackgroundBehavior = 0;

    bool iosAllowHTTPDownload = false;
    bool allowedAutorotateToPortrait = false;
    bool allowedAutorotateToPortraitUpsideDown = false;
    bool allowedAutorotateToLandscapeRight = false;
    bool allowedAutorotateToLandscapeLeft = false;
    bool useOSAutorotation = false;
    bool use32BitDisplayBuffer = false;
    bool disableDepthAndStencilBuffers = false;
    bool ignoreAlphaClear = false;
    bool defaultIsFullScreen = false;
    bool defaultIsNativeResolution = false;
    bool runInBackground = false;
    bool captureSingleScreen = false;
    bool muteOtherAudioSources = false;
    bool prepareIOSForRecording = false;
    bool forceIOSSpeakersWhenRecording = false;
    bool submitAnalytics = false;
    bool usePlayerLog = false;
    bool bakeCollisionMeshes = false;
    bool visibleInBackground = false;
    bool allowFullscreenSwitch = false;

    int32_t macFullscreenMode = 0;
    int32_t d3d9FullscreenMode = 0;
    int32_t d3d11FullscreenMode = 0;
    bool forceSingleInstance = false;
    bool resizableWindow = false;
    bool gpuSkinning = false;
    bool graphicsJobs = false;
    int32_t graphicsJobMode = 0;
    bool xboxPIXTextureCapture = false;
    bool xboxEnableAvatar = false;
    bool xboxEnableKinect = false;
    bool xboxEnableKinectAutoTracking = false;
    uint32_t xboxSpeechDB = 0;
    bool xboxEnableFitness = false;
    bool xboxEnableHeadOrientation = false;
    bool xboxEnableGuest = false;
    bool xboxEnablePIXSampling = false;
    bool useMacAppStoreValidation = false;
    EngineString macAppStoreCategory;

    bool n3dsDisableStereoscopicView = false;
    bool n3dsEnableSharedListOpt = false;
    bool n3dsEnableVSync = false;
    int32_t xboxOneResolution = 0;
    int32_t xboxOneMonoLoggingLevel = 0;
    int32_t xboxOneLoggingLevel = 0;
    bool xboxOneDisableEsram = false;
    int32_t videoMemoryForVertexBuffers = 0;
    int32_t psp2PowerMode = 0;
    bool psp2AcquireBGM = false;

    int32_t wiiUTVResolution = 0;
    int32_t wiiUGamePadMSAA = 0;
    bool wiiUSupportsNunchuk = false;
    bool wiiUSupportsClassicController = false;
    bool wiiUSupportsBalanceBoard = false;
    bool wiiUSupportsMotionPlus = false;
    bool wiiUSupportsProController = false;
    bool wiiUAllowScreenCapture = false;
    int32_t wiiUControllerCount = 0;

    // Run-time texts, never serialized; nothing in this player fills them.
    EngineString absoluteURL;
    EngineString srcValue;

    EngineString bundleVersion;
    dynamic_array<PPtr<Object>> preloadedAssets;
    int32_t metroInputSource = 0;
    bool m_HolographicPauseOnTrackingLoss = false;
    bool xboxOneDisableKinectGpuReservation = false;
    bool xboxOneEnable7thCore = false;

    VRSettings vrSettings;
    bool protectGraphicsMemory = false;
    bool useHDRDisplay = false;
    bool enableNativePlatformBackendsForNewInputSystem = false;
    bool disableOldInputManagerSupport = false;
    int32_t targetPixelDensity = 0;
    int32_t resolutionScalingMode = 0;
};

// The settings of manager slot 0 when they are the player settings; null before they are loaded.
PlayerSettings* GetPlayerSettingsOrNull();

// Builds and applies the default cursor (texture null for none); installed by the cursor code, skipped
// while unset.
using DefaultCursorApplier = void (*)(Object* texture, const Vector2f& hotspot);
void SetDefaultCursorApplier(DefaultCursorApplier applier);
