#pragma once

// The number of online processors. The platform layer may install its own answer at start-up (and
// tests a fixed one); by default the system is asked, and a report of 0 or less counts as 1.

#include <cstdint>

using ProcessorCountProvider = int32_t (*)();

int32_t GetProcessorCount();
// Null restores the system query; returns the previous provider.
ProcessorCountProvider SetProcessorCountProvider(ProcessorCountProvider provider);
