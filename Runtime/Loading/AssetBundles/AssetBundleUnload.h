#pragma once

// Taking an asset bundle out of the player: the bundle leaves the registry, its serialized files leave
// the object store (their live objects destroyed when asked, else kept as objects of no file), the
// bundle object is destroyed, the archive unmounted and released, and the archive file let go (the
// cache's in-use mark, or the converted copy deleted). Main thread.

#include "Runtime/Loading/AssetBundles/AssetBundleManager.h"

class AssetBundle;

void UnloadAssetBundleObjects(AssetBundle* bundle, bool unloadAllLoadedObjects);

// A copy of the registry's (name, bundle) list, in name order.
void GetAllLoadedAssetBundles(AssetBundleManager::BundleList& bundles);
// Unloads each bundle of a copy of that list; streamed-scene bundles are not in it and stay.
void UnloadAllAssetBundles(bool unloadAllLoadedObjects);
