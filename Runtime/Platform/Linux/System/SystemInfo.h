#pragma once

// Questions about the machine: the operating system line, processor model, frequency and count,
// memory sizes, host name, kernel release. Everything is read anew per call except the host name and the
// kernel release, which are kept for the process. GetOperatingSystem starts a process per call: keep it
// off per-frame paths.

#include "Runtime/Core/Text/EngineString.h"

#include <cstdint>
#include <utility>
#include <vector>

using KeyValueList = std::vector<std::pair<EngineString, EngineString>>;

// Appends the "key: value" lines of the text (blanks and tabs trimmed) in order; a line without ':' or
// with nothing after it is dropped.
void ParseKeyValueLines(const char* text, uint32_t length, KeyValueList& list);

EngineString GetOperatingSystem();
EngineString GetProcessorType();
int32_t GetProcessorFrequencyMHz();
// At least 1; installed as the core's processor-count provider.
int32_t GetOnlineProcessorCount();
// sysconf's physical pages times the page size, at least 64; installed as the core's memory provider.
int32_t GetSystemPhysicalMemoryMB();
const char* GetDeviceName();
const char* GetDeviceModel();
const char* GetOperatingSystemName();
const char* GetKernelRelease();
int32_t GetKernelVersionNumber();
int32_t GetUsedMemoryMB();
int32_t GetUsedPhysicalPagesMB();
int32_t GetExecutableFileSize();

// Forgets the kept host name and kernel release (tests).
void ResetSystemInfoCaches();
