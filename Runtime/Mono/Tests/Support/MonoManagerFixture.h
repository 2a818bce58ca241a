#pragma once

// The one script manager of a test program (the runtime allows one root domain): its assembly list is
// the engine, an engine slot never asked for, a missing file and the test scripts.

#include "Runtime/Mono/MonoManager.h"

#include <initializer_list>

MonoManager& LoadedManager();
// LoadedManager with the engine and the test scripts loaded and the domain callbacks run once.
MonoManager& ManagerWithScripts();
AssemblyMask Mask(std::initializer_list<uint32_t> bits, uint32_t count);
