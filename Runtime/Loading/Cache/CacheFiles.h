#pragma once

// The files of the download cache: the version info file of a cached bundle version, the cache info
// file of a cache folder, folder creation, guarded moves and deletes. Times are Unix seconds, kept in
// 64 bits in memory; the files keep their text forms.

#include "Runtime/Core/Text/EngineString.h"

#include <cstdint>
#include <vector>

using CacheFileList = std::vector<EngineString>;

extern const char* const kCacheInfoFileName;   // "__info"
extern const char* const kCacheLockFileName;   // "__lock"
extern const char* const kCacheWorkFolderName; // "Temp"

// Seconds since the Unix epoch.
int64_t GetCacheTimestamp();

// A version info file: "-1", the last-use time, the file count, then one line per file. False when the
// file is missing, unreadable or not a version info file; with a list, also when fewer names than the
// count follow (a count of 0 needs one further line and gives an empty list; a negative count is malformed).
bool ReadCacheInfoFile(const EngineString& folder, int64_t* lastUsed, CacheFileList* files);
// Bytes written, 0 on failure.
uint32_t WriteCacheInfoFile(const EngineString& folder, const CacheFileList& files, int64_t lastUsed);

// The cache info file of a cache folder ("%llu\n%d\n%llu\n": expiration, format 1, oldest use).
bool ReadCacheFolderInfo(const EngineString& folder, int64_t& expirationTime);
bool WriteCacheFolderInfo(const EngineString& folder, int64_t expirationTime, int64_t oldestUse);

// The path when it is an existing folder, else creates it with its parents; empty on failure.
EngineString EnsureFolderExists(const EngineString& path);

// True when the path, made canonical (symbolic links and "." / ".." resolved), lies strictly below the
// canonical root. Every delete and move of the cache asks this first.
bool IsPathStrictlyInside(const EngineString& path, const EngineString& root);
// Deletes recursively only a path strictly inside the root; false (with an error) otherwise.
bool RemoveCachePath(const EngineString& path, const EngineString& root);

// Moves a file or folder; the destination must not exist. Each end must lie inside its root.
bool MoveCacheFile(const EngineString& source, const EngineString& destination, const EngineString& sourceRoot,
                   const EngineString& destinationRoot);
// Replaces an existing destination folder, creating the destination's parents as needed.
bool MoveCacheFolder(const EngineString& source, const EngineString& destination, const EngineString& sourceRoot,
                     const EngineString& destinationRoot);
