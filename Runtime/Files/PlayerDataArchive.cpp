#include "Runtime/Files/PlayerDataArchive.h"

#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Files/Archive/ArchiveBackend.h"
#include "Runtime/Files/ChainBackend.h"
#include "Runtime/Files/FileEntry.h"
#include "Runtime/Files/VirtualFileSystem.h"

bool InstallPlayerDataArchive(VirtualFileSystem& fileSystem, const char* dataFolder, const char* archivePath)
{
    FileEntry entry(archivePath);
    if (entry.backend == nullptr || !entry.backend->Exists(entry))
    {
        CoreLogConsoleFormat("Player data archive not found at `%s`, using local filesystem\n", archivePath);
        return false;
    }

    ArchiveBackend* archive = fileSystem.GetDataArchiveBackend();
    if (archive == nullptr)
    {
        archive = VELTO_NEW(ArchiveBackend, kLabelFile)(dataFolder);
        ChainBackend* chain = VELTO_NEW(ChainBackend, kLabelFile)();
        if (!fileSystem.InstallDataArchiveBackend(archive, chain))
        {
            // Another caller installed one meanwhile: mount into that.
            VELTO_DELETE(chain, kLabelFile);
            VELTO_DELETE(archive, kLabelFile);
            archive = fileSystem.GetDataArchiveBackend();
        }
    }
    if (!archive->MountArchive(archivePath, nullptr))
    {
        // The line ends here: without its line feed the next log line ran on after the "!".
        CoreLogConsoleFormat("Failed to install Player data archive: %s!\n", archivePath);
        return false;
    }
    return true;
}
