#include "Runtime/Player/PlayerSettings.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Objects/GameObjects/ManagerTable.h"
#include "Runtime/Objects/Registration/CoreClassRegistration.h"
#include "Runtime/Player/PlayerGraphicsEntryPoints.h"
#include "Runtime/Player/SettingsTransfer.h"
#include "Runtime/Serialization/TypeTrees/FieldRenameRegistry.h"

TypeRecord PlayerSettings::s_Type;

namespace
{
DefaultCursorApplier s_DefaultCursorApplier = nullptr;

// The stack-trace list with exactly six entries: surplus ones dropped, new ones 1.
void ResizeStackTraceTypes(dynamic_array<int32_t>& types)
{
    uint32_t previous = types.size();
    types.resize(PlayerSettings::kStackTraceTypeCount);
    for (uint32_t i = previous; i < types.size(); ++i)
        types[i] = 1;
}
} // namespace

PlayerSettings::PlayerSettings(MemoryLabel label, CreationMode mode)
    : GlobalGameManager(label, mode), m_SplashScreenSettings(this), cursorHotspot(0.0f, 0.0f),
      m_StackTraceTypes(kLabelDynamicArray), preloadedAssets(kLabelDynamicArray)
{
}

void PlayerSettings::RegisterClass()
{
    TypeRegistration registration =
        MakeCoreClassRegistrationOf<PlayerSettings>("PlayerSettings", CoreClassFactory::Default);
    registration.initializeClass = &PlayerSettings::InitializeClass;
    registration.postInitializeClass = &PlayerSettings::PostInitializeClass;
    ClassRegistry::RegisterType(registration);
}

void PlayerSettings::InitializeClass()
{
    RegisterFieldRename("PlayerSettings", "defaultWebScreenWidth", "defaultScreenWidthWeb");
    RegisterFieldRename("PlayerSettings", "defaultWebScreenHeight", "defaultScreenHeightWeb");
    RegisterFieldRename("PlayerSettings", "iPhoneBundleVersion", "bundleVersion");
    RegisterFieldRename("PlayerSettings", "enableHWStatistics", "submitAnalytics");
    // Its target is not a field of this record: kept so that the rename table matches the project's.
    RegisterFieldRename("PlayerSettings", "preloadShaders", "keepLoadedShadersAlive");
    RegisterFieldRename("PlayerSettings", "Override IPod Music", "muteOtherAudioSources");
    // A stored bool: true reads as 1, single pass.
    RegisterFieldRename("PlayerSettings", "singlePassStereoRendering", "m_StereoRenderingPath");
}

void PlayerSettings::PostInitializeClass()
{
    if (PlayerSettings* settings = GetPlayerSettingsOrNull())
        settings->ApplyDefaultCursor();
}

void PlayerSettings::Reset()
{
    GlobalGameManager::Reset();
    AndroidProfiler = false;
    defaultScreenOrientation = kAutoRotation;
    targetDevice = 2;
    useOnDemandResources = false;
    accelerometerFrequency = 60;
    cursorHotspot = Vector2f(0.0f, 0.0f);
    m_SplashScreenSettings.Reset();
    defaultScreenWidth = 1024;
    defaultScreenHeight = 768;
    defaultScreenWidthWeb = 960;
    defaultScreenHeightWeb = 600;
    m_StereoRenderingPath = 0;
    m_ActiveColorSpace = 0;
    m_MTRendering = true;
    m_MobileMTRendering = false;
    ResizeStackTraceTypes(m_StackTraceTypes);
    iosShowActivityIndicatorOnLoading = -1;
    androidShowActivityIndicatorOnLoading = -1;
    tizenShowActivityIndicatorOnLoading = -1;
    iosAppInBackgroundBehavior = 0;
    displayResolutionDialog = 1;
    iosAllowHTTPDownload = true;
    allowedAutorotateToPortrait = true;
    allowedAutorotateToPortraitUpsideDown = true;
    allowedAutorotateToLandscapeRight = true;
    allowedAutorotateToLandscapeLeft = true;
    useOSAutorotation = true;
    use32BitDisplayBuffer = true;
    disableDepthAndStencilBuffers = false;
    defaultIsFullScreen = true;
    defaultIsNativeResolution = true;
    runInBackground = false;
    captureSingleScreen = false;
    muteOtherAudioSources = false;
    prepareIOSForRecording = false;
    forceIOSSpeakersWhenRecording = false;
    submitAnalytics = true;
    usePlayerLog = true;
    bakeCollisionMeshes = false;
    forceSingleInstance = false;
    resizableWindow = false;
    useMacAppStoreValidation = false;
    macAppStoreCategory = "public.app-category.games";
    gpuSkinning = false;
    graphicsJobs = false;
    xboxPIXTextureCapture = false;
    xboxEnableAvatar = false;
    xboxEnableKinect = false;
    xboxEnableKinectAutoTracking = false;
    xboxEnableFitness = false;
    visibleInBackground = true;
    allowFullscreenSwitch = true;
    graphicsJobMode = 0;
    macFullscreenMode = 2;
    d3d9FullscreenMode = 1;
    d3d11FullscreenMode = 1;
    xboxSpeechDB = 0;
    xboxEnableHeadOrientation = false;
    xboxEnableGuest = false;
    xboxEnablePIXSampling = false;
    n3dsDisableStereoscopicView = false;
    n3dsEnableSharedListOpt = true;
    n3dsEnableVSync = false;
    ignoreAlphaClear = false;
    xboxOneResolution = 0;
    xboxOneMonoLoggingLevel = 0;
    xboxOneLoggingLevel = 1;
    xboxOneDisableEsram = false;
    videoMemoryForVertexBuffers = 0;
    psp2PowerMode = 0;
    psp2AcquireBGM = true;
    wiiUTVResolution = 0;
    wiiUGamePadMSAA = 1;
    wiiUSupportsNunchuk = false;
    wiiUSupportsClassicController = false;
    wiiUSupportsBalanceBoard = false;
    wiiUSupportsMotionPlus = false;
    wiiUSupportsProController = false;
    wiiUAllowScreenCapture = true;
    wiiUControllerCount = 0;
    m_SupportedAspectRatios = AspectRatios();
    bundleVersion = "1.0";
    preloadedAssets.clear();
    metroInputSource = 0;
    m_HolographicPauseOnTrackingLoss = true;
    xboxOneDisableKinectGpuReservation = false;
    xboxOneEnable7thCore = false;
    vrSettings = VRSettings();
    protectGraphicsMemory = false;
    useHDRDisplay = false;
    targetPixelDensity = 0;
    resolutionScalingMode = 0;
    cloudEnabled = false;
    enableNativePlatformBackendsForNewInputSystem = false;
    disableOldInputManagerSupport = false;
}

void PlayerSettings::CheckConsistency()
{
    if (m_ActiveColorSpace < 0)
        m_ActiveColorSpace = 0;
    else if (m_ActiveColorSpace > 1)
        m_ActiveColorSpace = 1;
    if (m_StackTraceTypes.size() != uint32_t(kStackTraceTypeCount))
        ResizeStackTraceTypes(m_StackTraceTypes);
}

void PlayerSettings::AwakeAfterLoad(int32_t mode)
{
    const PlayerGraphicsEntryPoints& graphics = GetPlayerGraphicsEntryPoints();
    if ((mode == 1 || mode == 2) && graphics.hasGfxDevice != nullptr && graphics.hasGfxDevice())
        ApplyDefaultCursor();

    // Entries the list lacks keep the log system's current mode.
    StackTraceLogType types[kLogKindCount];
    for (int32_t kind = 0; kind < kLogKindCount; ++kind)
    {
        types[kind] = uint32_t(kind) < m_StackTraceTypes.size() ? StackTraceLogType(m_StackTraceTypes[kind])
                                                                : GetStackTraceLogType(kind);
    }
    SetStackTraceLogTypesFromSettings(types);
}

int32_t PlayerSettings::GetStackTraceType(int32_t index) const
{
    if (index < 0 || uint32_t(index) >= m_StackTraceTypes.size())
        return 0;
    return m_StackTraceTypes[index];
}

void PlayerSettings::SetStackTraceType(int32_t index, int32_t mode)
{
    if (index < 0 || index >= kStackTraceTypeCount || uint32_t(index) >= m_StackTraceTypes.size())
        return;
    SetStackTraceLogType(index, StackTraceLogType(mode));
    m_StackTraceTypes[index] = mode;
}

void PlayerSettings::SetSubmitAnalytics(bool submit)
{
    if (submitAnalytics != submit)
        submitAnalytics = submit;
}

void PlayerSettings::ApplyDefaultCursor()
{
    Object* texture = nullptr;
    if (!defaultCursor.IsNull())
        texture = InstanceIdToObjectWithLoad(defaultCursor.GetInstanceID());
    if (s_DefaultCursorApplier != nullptr)
        s_DefaultCursorApplier(texture, cursorHotspot);
}

template <class TransferFunction>
void PlayerSettings::Serialize(TransferFunction& transfer)
{
    transfer.SetVersion(kClassVersion);
    GlobalGameManager::Serialize(transfer);
    TransferGUID(transfer, productGUID, "productGUID");
    transfer.Transfer(AndroidProfiler, "AndroidProfiler");
    transfer.Align();
    transfer.Transfer(defaultScreenOrientation, "defaultScreenOrientation");
    transfer.Transfer(targetDevice, "targetDevice");
    transfer.Transfer(useOnDemandResources, "useOnDemandResources");
    transfer.Align();
    transfer.Transfer(accelerometerFrequency, "accelerometerFrequency");
    transfer.Align();
    transfer.Transfer(companyName, "companyName");
    transfer.Transfer(productName, "productName");
    transfer.Transfer(defaultCursor, "defaultCursor");
    transfer.Transfer(cursorHotspot, "cursorHotspot");
    m_SplashScreenSettings.Serialize(transfer);
    transfer.Transfer(m_HolographicTrackingLossScreen, "m_HolographicTrackingLossScreen");
    transfer.Transfer(defaultScreenWidth, "defaultScreenWidth");
    transfer.Transfer(defaultScreenHeight, "defaultScreenHeight");
    transfer.Transfer(defaultScreenWidthWeb, "defaultScreenWidthWeb");
    transfer.Transfer(defaultScreenHeightWeb, "defaultScreenHeightWeb");
    transfer.Transfer(m_StereoRenderingPath, "m_StereoRenderingPath");
    transfer.Transfer(m_ActiveColorSpace, "m_ActiveColorSpace");
    transfer.Transfer(m_MTRendering, "m_MTRendering");
    transfer.Transfer(m_MobileMTRendering, "m_MobileMTRendering");
    transfer.Align();
    transfer.Transfer(m_StackTraceTypes, "m_StackTraceTypes");
    transfer.Transfer(iosShowActivityIndicatorOnLoading, "iosShowActivityIndicatorOnLoading");
    transfer.Transfer(androidShowActivityIndicatorOnLoading, "androidShowActivityIndicatorOnLoading");
    transfer.Transfer(tizenShowActivityIndicatorOnLoading, "tizenShowActivityIndicatorOnLoading");
    transfer.Transfer(iosAppInBackgroundBehavior, "iosAppInBackgroundBehavior");
    transfer.Transfer(displayResolutionDialog, "displayResolutionDialog");
    transfer.Transfer(iosAllowHTTPDownload, "iosAllowHTTPDownload");
    transfer.Transfer(allowedAutorotateToPortrait, "allowedAutorotateToPortrait");
    transfer.Transfer(allowedAutorotateToPortraitUpsideDown, "allowedAutorotateToPortraitUpsideDown");
    transfer.Transfer(allowedAutorotateToLandscapeRight, "allowedAutorotateToLandscapeRight");
    transfer.Transfer(allowedAutorotateToLandscapeLeft, "allowedAutorotateToLandscapeLeft");
    transfer.Transfer(useOSAutorotation, "useOSAutorotation");
    transfer.Transfer(use32BitDisplayBuffer, "use32BitDisplayBuffer");
    transfer.Transfer(disableDepthAndStencilBuffers, "disableDepthAndStencilBuffers");
    transfer.Align();
    transfer.Transfer(defaultIsFullScreen, "defaultIsFullScreen");
    transfer.Transfer(defaultIsNativeResolution, "defaultIsNativeResolution");
    transfer.Transfer(runInBackground, "runInBackground");
    transfer.Transfer(captureSingleScreen, "captureSingleScreen");
    transfer.Transfer(muteOtherAudioSources, "muteOtherAudioSources");
    transfer.Transfer(prepareIOSForRecording, "Prepare IOS For Recording");
    transfer.Transfer(forceIOSSpeakersWhenRecording, "Force IOS Speakers When Recording");
    transfer.Transfer(submitAnalytics, "submitAnalytics");
    transfer.Transfer(usePlayerLog, "usePlayerLog");
    transfer.Transfer(bakeCollisionMeshes, "bakeCollisionMeshes");
    transfer.Transfer(forceSingleInstance, "forceSingleInstance");
    transfer.Transfer(resizableWindow, "resizableWindow");
    transfer.Transfer(useMacAppStoreValidation, "useMacAppStoreValidation");
    transfer.Align();
    transfer.Transfer(macAppStoreCategory, "macAppStoreCategory");
    transfer.Transfer(gpuSkinning, "gpuSkinning");
    transfer.Transfer(graphicsJobs, "graphicsJobs");
    transfer.Transfer(xboxPIXTextureCapture, "xboxPIXTextureCapture");
    transfer.Transfer(xboxEnableAvatar, "xboxEnableAvatar");
    transfer.Transfer(xboxEnableKinect, "xboxEnableKinect");
    transfer.Transfer(xboxEnableKinectAutoTracking, "xboxEnableKinectAutoTracking");
    transfer.Transfer(xboxEnableFitness, "xboxEnableFitness");
    transfer.Transfer(visibleInBackground, "visibleInBackground");
    transfer.Transfer(allowFullscreenSwitch, "allowFullscreenSwitch");
    transfer.Align();
    transfer.Transfer(graphicsJobMode, "graphicsJobMode");
    transfer.Transfer(macFullscreenMode, "macFullscreenMode");
    // No longer supported: every reader leaves 1 behind, a writer still writes the 0 it found.
    if (macFullscreenMode == 0)
        macFullscreenMode = 1;
    transfer.Transfer(d3d9FullscreenMode, "d3d9FullscreenMode");
    transfer.Transfer(d3d11FullscreenMode, "d3d11FullscreenMode");
    transfer.Align();
    transfer.Transfer(xboxSpeechDB, "xboxSpeechDB");
    transfer.Transfer(xboxEnableHeadOrientation, "xboxEnableHeadOrientation");
    transfer.Align();
    transfer.Transfer(xboxEnableGuest, "xboxEnableGuest");
    transfer.Align();
    transfer.Transfer(xboxEnablePIXSampling, "xboxEnablePIXSampling");
    transfer.Align();
    transfer.Transfer(n3dsDisableStereoscopicView, "n3dsDisableStereoscopicView");
    transfer.Transfer(n3dsEnableSharedListOpt, "n3dsEnableSharedListOpt");
    transfer.Transfer(n3dsEnableVSync, "n3dsEnableVSync");
    transfer.Transfer(ignoreAlphaClear, "ignoreAlphaClear");
    transfer.Align();
    transfer.Transfer(xboxOneResolution, "xboxOneResolution");
    transfer.Transfer(xboxOneMonoLoggingLevel, "xboxOneMonoLoggingLevel");
    transfer.Transfer(xboxOneLoggingLevel, "xboxOneLoggingLevel");
    transfer.Transfer(xboxOneDisableEsram, "xboxOneDisableEsram");
    transfer.Align();
    transfer.Transfer(videoMemoryForVertexBuffers, "videoMemoryForVertexBuffers");
    transfer.Transfer(psp2PowerMode, "psp2PowerMode");
    transfer.Transfer(psp2AcquireBGM, "psp2AcquireBGM");
    transfer.Align();
    transfer.Transfer(wiiUTVResolution, "wiiUTVResolution");
    transfer.Transfer(wiiUGamePadMSAA, "wiiUGamePadMSAA");
    transfer.Transfer(wiiUSupportsNunchuk, "wiiUSupportsNunchuk");
    transfer.Transfer(wiiUSupportsClassicController, "wiiUSupportsClassicController");
    transfer.Transfer(wiiUSupportsBalanceBoard, "wiiUSupportsBalanceBoard");
    transfer.Transfer(wiiUSupportsMotionPlus, "wiiUSupportsMotionPlus");
    transfer.Transfer(wiiUSupportsProController, "wiiUSupportsProController");
    transfer.Transfer(wiiUAllowScreenCapture, "wiiUAllowScreenCapture");
    transfer.Align();
    transfer.Transfer(wiiUControllerCount, "wiiUControllerCount");
    transfer.Transfer(m_SupportedAspectRatios, "m_SupportedAspectRatios");
    transfer.Transfer(bundleVersion, "bundleVersion");
    transfer.Transfer(preloadedAssets, "preloadedAssets");
    transfer.Transfer(metroInputSource, "metroInputSource");
    transfer.Transfer(m_HolographicPauseOnTrackingLoss, "m_HolographicPauseOnTrackingLoss");
    transfer.Transfer(xboxOneDisableKinectGpuReservation, "xboxOneDisableKinectGpuReservation");
    transfer.Transfer(xboxOneEnable7thCore, "xboxOneEnable7thCore");
    transfer.Align();
    transfer.Transfer(vrSettings, "vrSettings");
    transfer.Align();
    transfer.Transfer(protectGraphicsMemory, "protectGraphicsMemory");
    transfer.Align();
    transfer.Transfer(useHDRDisplay, "useHDRDisplay");
    transfer.Align();
    transfer.Transfer(targetPixelDensity, "targetPixelDensity");
    transfer.Transfer(resolutionScalingMode, "resolutionScalingMode");
    transfer.Align();
    transfer.Transfer(cloudProjectId, "cloudProjectId");
    transfer.Transfer(projectName, "projectName");
    transfer.Transfer(organizationId, "organizationId");
    transfer.Transfer(cloudEnabled, "cloudEnabled");
    transfer.Transfer(enableNativePlatformBackendsForNewInputSystem, "enableNativePlatformBackendsForNewInputSystem");
    transfer.Transfer(disableOldInputManagerSupport, "disableOldInputManagerSupport");
}

VELTO_DEFINE_SERIALIZE_ENTRY_POINTS(PlayerSettings)

PlayerSettings* GetPlayerSettingsOrNull()
{
    Object* settings = GetManagerFromTable(kPlayerSettingsSlot);
    // A stand-in class in the row (tests, builds without the player library) is not these settings.
    if (settings == nullptr || settings->GetType() != &PlayerSettings::s_Type)
        return nullptr;
    return static_cast<PlayerSettings*>(settings);
}

void SetDefaultCursorApplier(DefaultCursorApplier applier)
{
    s_DefaultCursorApplier = applier;
}
