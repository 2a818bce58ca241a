// VeltoEngine.SystemInfo: the machine, the graphics device and its capabilities, a few build settings and
// the fixed answers for sensors and batteries a desktop has not. One registrar also carries
// VeltoEngine.Coroutine's release and VeltoEngine.ScriptableObject's creations.

#include "Runtime/Core/Jobs/BackgroundWorkerPool.h"
#include "Runtime/Core/Registries/PlatformServices.h"
#include "Runtime/Core/Threads/ProcessorCount.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Programs/GpuProgram.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/ScriptableObjectCreation.h"
#include "Runtime/Objects/ModuleInterfaces/AudioModuleInterface.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/SystemInfo/RuntimePlatform.h"
#include "Runtime/Platform/Linux/System/DeviceIdentifier.h"
#include "Runtime/Platform/Linux/System/SystemInfo.h"
#include "artifacts/generated/common/runtime/BindingConvention.h"
#include "artifacts/generated/common/runtime/BindingRegistration.h"
#include "artifacts/generated/common/runtime/PlayerBindingServices.h"

namespace
{
// The one record for the process, found once: the getters are called in scripts' loops.
GraphicsCaps& g_Caps = GetGraphicsCaps();

const GraphicsCaps& Caps()
{
    return g_Caps;
}

// Render textures in a shadow-casting build: shadow maps, cubemap targets and non-power-of-two targets.
bool SupportsShadows()
{
    const GraphicsCaps& caps = Caps();
    return caps.hasShadowMaps && caps.supportsRenderToCubemap && caps.npotRenderTextureSupport != 0;
}

// On when the motion-vector shader setting is on and its shader resolves to one this device runs. This
// build has no shader objects to resolve the reference to, so no setting makes it true yet.
bool SupportsMotionVectors()
{
    return false;
}

float SystemInfo_get_batteryLevel()
{
    return -1.0f;
}
int32_t SystemInfo_get_batteryStatus()
{
    return 0;
}
MonoString* SystemInfo_get_operatingSystem()
{
    return ToManagedString(GetOperatingSystem());
}
int32_t SystemInfo_get_operatingSystemFamily()
{
    static const int32_t s_Family = kOperatingSystemFamilyLinux;
    return s_Family;
}
MonoString* SystemInfo_get_processorType()
{
    return ToManagedString(GetProcessorType());
}
int32_t SystemInfo_get_processorFrequency()
{
    return GetProcessorFrequencyMHz();
}
int32_t SystemInfo_get_processorCount()
{
    return GetProcessorCount();
}
int32_t SystemInfo_get_systemMemorySize()
{
    return GetPhysicalMemoryMB();
}
// Toward zero, as a cast does.
int32_t SystemInfo_get_graphicsMemorySize()
{
    return int32_t(Caps().videoMemoryMB);
}
MonoString* SystemInfo_get_graphicsDeviceName()
{
    return ToManagedString(Caps().deviceName.c_str());
}
MonoString* SystemInfo_get_graphicsDeviceVendor()
{
    return ToManagedString(Caps().deviceVendor.c_str());
}
int32_t SystemInfo_get_graphicsDeviceID()
{
    return Caps().deviceID;
}
int32_t SystemInfo_get_graphicsDeviceVendorID()
{
    return Caps().vendorID;
}
// The calling thread's device; -1 on a thread without one.
int32_t SystemInfo_get_graphicsDeviceType()
{
    GfxDevice* device = CurrentGfxDevice();
    return device != nullptr ? device->GetRendererId() : -1;
}
ManagedBool SystemInfo_get_graphicsUVStartsAtTop()
{
    return ToManagedBool(!Caps().usesOpenGLTextureCoords);
}
MonoString* SystemInfo_get_graphicsDeviceVersion()
{
    return ToManagedString(Caps().deviceVersion.c_str());
}
int32_t SystemInfo_get_graphicsShaderLevel()
{
    return GetShaderLevelFromCaps(Caps().shaderCapabilities);
}
// Only the client device with its own worker thread counts.
ManagedBool SystemInfo_get_graphicsMultiThreaded()
{
    return ToManagedBool(GetGfxThreadingMode() == 1);
}
ManagedBool SystemInfo_get_supportsShadows()
{
    return ToManagedBool(GetPlayerBindingServices().HasShadows() && SupportsShadows());
}
ManagedBool SystemInfo_get_supportsRawShadowDepthSampling()
{
    if (!Caps().supportsRawShadowDepthSampling || !GetPlayerBindingServices().HasShadows())
        return 0;
    return ToManagedBool(SupportsShadows());
}
ManagedBool SystemInfo_get_supportsRenderTextures()
{
    return 1;
}
ManagedBool SystemInfo_get_supportsMotionVectors()
{
    return ToManagedBool(SupportsMotionVectors());
}
ManagedBool SystemInfo_get_supportsRenderToCubemap()
{
    return ToManagedBool(Caps().supportsRenderToCubemap);
}
ManagedBool SystemInfo_get_supportsImageEffects()
{
    return ToManagedBool(Caps().npotRenderTextureSupport > 0);
}
ManagedBool SystemInfo_get_supports3DTextures()
{
    return ToManagedBool(Caps().supports3DTextures);
}
bool HasShaderCapabilityBit(uint32_t bit)
{
    return (uint32_t(Caps().shaderCapabilities) & bit) != 0;
}
ManagedBool SystemInfo_get_supports2DArrayTextures()
{
    return ToManagedBool(HasShaderCapabilityBit(0x400));
}
ManagedBool SystemInfo_get_supports3DRenderTextures()
{
    return ToManagedBool(Caps().supports3DRenderTextures);
}
ManagedBool SystemInfo_get_supportsCubemapArrayTextures()
{
    return ToManagedBool(HasShaderCapabilityBit(0x2000));
}
int32_t SystemInfo_get_copyTextureSupport()
{
    return Caps().copyTextureSupport;
}
ManagedBool SystemInfo_get_supportsComputeShaders()
{
    return ToManagedBool(HasShaderCapabilityBit(0x4000));
}
ManagedBool SystemInfo_get_supportsInstancing()
{
    return ToManagedBool(HasShaderCapabilityBit(0x800));
}
ManagedBool SystemInfo_get_supportsSparseTextures()
{
    return ToManagedBool(Caps().sparseTextureSupport != 0);
}
int32_t SystemInfo_get_supportedRenderTargetCount()
{
    return Caps().maxRenderTargets;
}
ManagedBool SystemInfo_get_usesReversedZBuffer()
{
    return ToManagedBool(Caps().usesReversedZBuffer);
}
ManagedBool SystemInfo_get_supportsStencil()
{
    return 1;
}
ManagedBool SystemInfo_SupportsRenderTextureFormat(int32_t format)
{
    if (format < 0 || format >= kRTFormatCount)
        RaiseArgumentException("Failed SupportsRenderTextureFormat; format is not a valid RenderTextureFormat");
    return ToManagedBool(Caps().supportsRenderTextureFormat[format] != 0);
}
ManagedBool SystemInfo_SupportsTextureFormat(int32_t format)
{
    constexpr int32_t kTextureFormatTableSize = int32_t(sizeof(GraphicsCaps::supportsTextureFormat));
    if (format < 1 || format >= kTextureFormatTableSize)
        RaiseArgumentException("Failed SupportsTextureFormat; format is not a valid TextureFormat");
    return ToManagedBool(Caps().supportsTextureFormat[format] != 0);
}
int32_t SystemInfo_get_npotSupport()
{
    return Caps().npotSupport;
}
MonoString* SystemInfo_get_deviceUniqueIdentifier()
{
    return ToManagedString(GetDeviceUniqueIdentifier());
}
MonoString* SystemInfo_get_deviceName()
{
    return ToManagedString(GetDeviceName());
}
MonoString* SystemInfo_get_deviceModel()
{
    return ToManagedString(GetDeviceModel());
}
// No sensors, no vibration on a desktop.
ManagedBool SystemInfo_get_supportsAccelerometer()
{
    return 0;
}
ManagedBool SystemInfo_get_supportsGyroscope()
{
    return 0;
}
ManagedBool SystemInfo_get_supportsLocationService()
{
    return 0;
}
ManagedBool SystemInfo_get_supportsVibration()
{
    return 0;
}
ManagedBool SystemInfo_get_supportsAudio()
{
    AudioModuleInterface* audio = GetAudioModuleInterface();
    return ToManagedBool(audio != nullptr && audio->GetOutputDriverCount() != 0);
}
// Desktop.
int32_t SystemInfo_get_deviceType()
{
    return 3;
}
int32_t SystemInfo_get_maxTextureSize()
{
    return Caps().maxTextureSize;
}
int32_t SystemInfo_get_maxCubemapSize()
{
    return Caps().maxCubemapSize;
}
int32_t SystemInfo_get_maxRenderTextureSize()
{
    return Caps().maxRenderTextureSize;
}

void ReleaseCoroutineOnMainThread(void* record)
{
    Coroutine::ReleaseCoroutine(static_cast<Coroutine*>(record));
}

// The finalizer thread gives the record up while the main thread's player loop uses the records: the
// release waits for the main thread's callbacks of the next frame. Without them (no player loop) the
// record stays, which only costs its memory.
void Coroutine_ReleaseCoroutine(MonoObject* self)
{
    Coroutine* record = NativeObjectOf<Coroutine>(self);
    if (record == nullptr)
        return;
    if (IsMainThread())
        Coroutine::ReleaseCoroutine(record);
    else if (BackgroundWorkerPool* pool = GetBackgroundWorkerPool())
        pool->PostToMainThread(&ReleaseCoroutineOnMainThread, record);
}

void ScriptableObject_Internal_CreateScriptableObject(MonoObject* self)
{
    CreateScriptableObjectForManagedInstance(self);
}

// Nothing to mark dirty in the player.
void ScriptableObject_INTERNAL_CALL_SetDirty(MonoObject* self)
{
    RequireNativeObject(self);
}

MonoObject* ScriptableObject_CreateInstance(MonoString* className)
{
    return CreateScriptableObjectByName(ToEngineString(className));
}

MonoObject* ScriptableObject_CreateInstanceFromType(MonoReflectionType* type)
{
    return CreateScriptableObjectFromType(type, true);
}
} // namespace

VELTO_DEFINE_BINDING_REGISTRAR(RegisterSystemInfoBindings, VELTO_SYSTEM_INFO_BINDINGS)
