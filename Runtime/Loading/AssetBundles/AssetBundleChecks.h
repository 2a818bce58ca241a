#pragma once

// Where a loaded bundle archive's files are mounted, and the two checks that a bundle was built for
// this player: the type hashes of each serialized file and the bundle object's compatibility mark.
// Each check answers false with its message filled on failure.

#include "Runtime/Core/Text/EngineString.h"

class AssetBundle;

// The folder under which an archive's files are mounted, from the path of its first node: the whole
// name and '/' for names starting with "CustomAssetBundle" or "CAB", the last component without
// extension and '/' for "BuildPlayer", else empty. Prefix tests are case-sensitive.
EngineString MountPrefixForArchive(const EngineString& name);
// "archive:/" followed by the mount prefix.
EngineString ArchiveMountBase(const EngineString& name);
// Names of the files a bundle build writes: "BuildPlayer-", "CustomAssetBundle" or "CAB" first.
bool IsBundleDataFileName(const EngineString& name);

// A file that stores its type trees is read by field name and always passes; otherwise every type
// entry's stored hash must equal this build's (zero where the build holds none).
bool CheckTypeHashes(const EngineString& path, const EngineString& bundleName, EngineString& message);
bool CheckRuntimeCompatibility(const AssetBundle& bundle, const EngineString& bundleName, EngineString& message);
