#pragma once

// Opens every shared library below the data folder's "Plugins" folder before the engine starts, so
// plug-ins and the libraries they need are in the process when they are asked for by name. Libraries
// are only opened, never closed. Main thread, once, before any engine thread exists.

// Candidates: paths ending in ".so" or holding ".so." (versioned libraries), not ending in ".meta" (in
// any letter case), and no folders. Folder links are not descended into. Passes in byte order repeat
// while one opens something, so a library that needs a later one loads in a later pass; each success
// prints "Preloaded '%s'\n", the leftovers are listed after "Unable to preload the following
// plugins:\n". True when at least one library was opened.
bool PreloadNativePlugins();
