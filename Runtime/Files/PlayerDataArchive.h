#pragma once

// The optional player data archive: when the data folder holds "data.velto3d", every path inside the
// folder is served from that archive first and from the local disk second. The engine start calls
// this once on the main thread, after making the data folder the current directory.

class VirtualFileSystem;

// The archive's name inside the player data folder.
constexpr const char kPlayerDataArchiveName[] = "data.velto3d";

// Mounts the archive file into the file system's data-archive backend, creating that backend and the
// chain that becomes the default backend on the first call. A missing file prints a note and changes
// nothing; a file that does not mount prints an error and leaves the chain in place. True when the
// archive is mounted.
bool InstallPlayerDataArchive(VirtualFileSystem& fileSystem, const char* dataFolder, const char* archivePath);
