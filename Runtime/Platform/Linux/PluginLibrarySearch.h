#pragma once

// Which file the native plug-in loader opens for a plug-in name: the data folder's "Plugins" folder,
// its processor folder first, else the name itself for the system loader's own search.

#include "Runtime/Core/Text/EngineString.h"

// The folder joined with the name's directory part and "lib<last component>.so" ("net/foo" in P gives
// P/net/libfoo.so; "bar.so" gives libbar.so.so).
EngineString PluginLibraryPath(const char* name, const EngineString& folder);
// Plugins/x86 when that folder exists, then Plugins; the name unchanged when neither holds the file.
EngineString FindPluginLibrary(const char* name);
