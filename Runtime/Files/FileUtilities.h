#pragma once

// The engine's file-level functions over the virtual file system: path queries, creation, removal,
// moves, whole-file transfers and listings. Unless noted, a path is made absolute first. Failures are
// return values (false, 0, empty); a path longer than the file system keeps is refused the same way.
// Only a failed folder creation (a console line) and a folder given to MoveFile are also reported.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/LabelledStlAllocator.h"
#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Core/Time/DateTime.h"
#include "Runtime/Files/FileSystemBackend.h"

#include <set>

// Byte-wise ordered, without repeats.
using PathSet = std::set<EngineString, std::less<EngineString>, LabelledStlAllocator<EngineString, kLabelString>>;

enum ListingKind : int32_t
{
    // Paths with the file system's current directory removed from their start.
    kListRelativeToCurrentDirectory = 0,
    // Paths with the given base folder removed from their start.
    kListRelativeToBase = 1,
    kListFullPaths = 2,
};

bool FileExists(const EngineString& path);
bool DirectoryExists(const EngineString& path);
bool PathExists(const EngineString& path);
bool PathIsAbsolute(const EngineString& path);
EngineString GetAbsolutePath(const EngineString& path);
uint64_t GetFileSize(const EngineString& path);
bool IsFileLocked(const EngineString& path);
bool IsSymbolicLink(const EngineString& path);
// The input unchanged when the real path cannot be found.
EngineString ResolveRealPath(const EngineString& path);
DateTime GetFileModificationTime(const EngineString& path);
bool TouchFile(const EngineString& path);
bool SetFileFlags(const EngineString& path, uint32_t mask, uint32_t value);
bool GetFileFlag(const EngineString& path);

bool CreateDirectory(const EngineString& path);
bool CreateDirectoryWithParents(const EngineString& path);
bool CreateDirectoryIfMissing(const char* path, bool withParents);
bool CreateFileIfMissing(const char* path);
bool CreateFileInExistingFolder(const EngineString& path);
bool RemovePath(const EngineString& path);
bool RemoveFileOrEmptyFolder(const EngineString& path);
bool RemovePathIfExists(const char* path, bool recursive);
// Replaces the destination, keeping its old content as a backup until the move has succeeded.
bool MovePath(const EngineString& source, const EngineString& destination);
bool MoveFile(const EngineString& source, const EngineString& destination);
bool MoveReplacingFile(const EngineString& source, const EngineString& destination);

// True when the whole file is in the output. A file that cannot be opened or does not fit the output
// leaves it untouched; a short read empties it.
bool ReadWholeFile(EngineString& text, const EngineString& path);
bool ReadWholeFileToArray(dynamic_array<uint8_t>& bytes, const EngineString& path);
bool WriteBytesToFile(const void* source, uint32_t count, const EngineString& path);
// The path is used as given.
bool ReadFileRange(const EngineString& path, void* destination, uint64_t offset, uint32_t count);

bool ListDirectory(const EngineString& path, PathSet& output, ListingKind kind, const EngineString& base);
bool ListDirectoryFiltered(const EngineString& path, EnumerateFlags flags, PathSet& output, ListingKind kind,
                           const EngineString& base);
bool ListDirectoryRecursive(const EngineString& path, PathSet& output, ListingKind kind, const EngineString& base);
// Also true for a missing folder.
bool IsDirectoryEmpty(const EngineString& path);
