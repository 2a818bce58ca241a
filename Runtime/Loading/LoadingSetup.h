#pragma once

// The set-up of the loading library: installs the registration functions of the core classes it
// implements (ResourceManager, PreloadData, AssetBundle, AssetBundleManifest) into their rows. Start-up and the test
// executables call it after SetupGameObjectsLibrary, before RegisterAllCoreClasses.

void SetupLoadingLibrary();
