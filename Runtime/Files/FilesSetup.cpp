#include "Runtime/Files/FilesSetup.h"

#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Files/PlayerLocalBackend.h"
#include "Runtime/Files/ProcessPaths.h"
#include "Runtime/Files/VirtualFileSystem.h"

void CreateVirtualFileSystem()
{
    LocalBackendBase* local = VELTO_NEW(PlayerLocalBackend, kLabelFile)();
    SetVirtualFileSystem(VELTO_NEW(VirtualFileSystem, kLabelFile)(local, nullptr));
}

void DestroyVirtualFileSystem()
{
    VirtualFileSystem* fileSystem = GetVirtualFileSystem();
    VELTO_DELETE(fileSystem, kLabelFile);
    SetVirtualFileSystem(nullptr);
    ClearProcessCurrentDirectory();
}
