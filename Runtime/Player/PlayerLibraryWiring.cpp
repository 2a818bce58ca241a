#include "Runtime/Player/PlayerLibraryWiring.h"

#include "Runtime/Files/PlayerDataArchive.h"
#include "Runtime/Files/VirtualFileSystem.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RendererSelection.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Platform/Linux/Window/Displays.h"
#include "Runtime/Platform/Linux/Window/Events/PlatformEventPump.h"
#include "Runtime/Platform/Linux/Window/SDLWindow.h"
#include "Runtime/Platform/Linux/Window/ScreenManagerLinux.h"
#include "Runtime/Player/BuildSettingsAccess.h"
#include "Runtime/Player/EngineInitialization.h"
#include "Runtime/Player/HardwareCursors.h"
#include "Runtime/Player/NativePlugins.h"
#include "Runtime/Player/PlayerGraphicsEntryPoints.h"
#include "Runtime/Player/PlayerSettings.h"

namespace
{
bool SelectAndCreateMainDevice()
{
    return SelectAndCreateGfxDevice(0) != nullptr;
}

EngineString CheckGraphicsCapsMinimum()
{
    return CheckGPURequirements(GetGraphicsCaps());
}

void WaitAllGeometryJobFences()
{
    if (GfxDevice* device = CurrentGfxDeviceOrMain())
        device->WaitAllGeometryJobFences();
}

void FinishRendering()
{
    if (GfxDevice* device = CurrentGfxDeviceOrMain())
        device->FinishRendering();
}

bool ProbeOpenGLCoreWindow(int32_t openGLLevel, void* window)
{
    return ProbeOpenGLCoreSupport(openGLLevel, static_cast<SDL_Window*>(window));
}

void DestroyTheScreenManager(ScreenManagerLinux*)
{
    DestroyScreenManager();
}

void DetectTheDisplays()
{
    InitDisplays();
}

bool MountDataArchive(const EngineString& dataFolder, const EngineString& archivePath)
{
    VirtualFileSystem* fileSystem = GetVirtualFileSystem();
    return fileSystem != nullptr && InstallPlayerDataArchive(*fileSystem, dataFolder.c_str(), archivePath.c_str());
}
} // namespace

void InstallPlayerLibraryWiring()
{
    PlayerGraphicsEntryPoints entryPoints;
    entryPoints.selectAndCreateGfxDevice = &SelectAndCreateMainDevice;
    entryPoints.hasGfxDevice = &HasGfxDevice;
    entryPoints.checkGraphicsCapsMinimum = &CheckGraphicsCapsMinimum;
    entryPoints.waitAllGeometryJobFences = &WaitAllGeometryJobFences;
    entryPoints.finishRendering = &FinishRendering;
    entryPoints.destroyMainGfxDevice = &DestroyMainGfxDevice;
    entryPoints.createScreenManager = &CreateScreenManager;
    entryPoints.destroyScreenManager = &DestroyTheScreenManager;
    entryPoints.detectDisplays = &DetectTheDisplays;
    entryPoints.clearEventPumpCounters = &ClearEventPumpCounters;
    entryPoints.recordBatchMode = &SetContextCreationDisabled;
    SetPlayerGraphicsEntryPoints(entryPoints);
    // Renderers 8, 11 and 17 are made by the OpenGL device.
    RegisterGfxDeviceGLES();
    SetOpenGLCoreSupportProbe(&ProbeOpenGLCoreWindow);
    SetDataArchiveMounter(&MountDataArchive);
    InstallBuildSettingsAccess();
    InstallNativePluginServices();
    SetDefaultCursorApplier(&SetDefaultCursor);
}
