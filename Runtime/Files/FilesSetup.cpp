#include "Runtime/Files/FilesSetup.h"

#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Files/MemoryBackend.h"
#include "Runtime/Files/PlayerLocalBackend.h"
#include "Runtime/Files/ProcessPaths.h"
#include "Runtime/Files/VirtualFileSystem.h"

void CreateVirtualFileSystem()
{
    LocalBackendBase* local = VELTO_NEW(PlayerLocalBackend, kLabelFile)();
    // The shared memory backend stays unregistered until its first acquirer.
    FileSystemBackend* memory = VELTO_NEW(MemoryBackend, kLabelFile)("mem:/");
    SetVirtualFileSystem(VELTO_NEW(VirtualFileSystem, kLabelFile)(local, memory));
}

void DestroyVirtualFileSystem()
{
    VirtualFileSystem* fileSystem = GetVirtualFileSystem();
    VELTO_DELETE(fileSystem, kLabelFile);
    SetVirtualFileSystem(nullptr);
    ClearProcessCurrentDirectory();
}
