#pragma once

// Native back-traces of the calling thread: as text (one frame per line, each ending '\n'), as an address
// array with a 32-bit hash, resolved to managed method descriptions, or printed into a fixed buffer.
// Capture is libunwind's; symbol lines are the C library's. Frames of run-time compiled script code are
// named by the scripting runtime when it has installed its frame namer.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Text/EngineString.h"

#include <cstdint>
#include <vector>

struct StackTraceRecord
{
    dynamic_array<void*> addresses;
    uint32_t hash = 0;
};

struct ManagedFrameInfo
{
    int32_t lineNumber = 0;
    EngineString sourceFile;
    EngineString methodName;
    EngineString fullMethodName;
    EngineString imageName;
};

// What the scripting runtime offers the back-traces; installed with InterfaceSlot<IManagedFrameNamer>
// once the runtime is up, cleared at its shutdown.
class IManagedFrameNamer
{
public:
    virtual ~IManagedFrameNamer() = default;
    virtual bool IsScriptingRuntimeInitialized() = 0;
    // The runtime's description of a code address, or null; freed with FreeName.
    virtual char* NameAddress(void* address) = 0;
    virtual void FreeName(char* name) = 0;
    virtual bool ResolveManagedFrame(void* address, ManagedFrameInfo& info) = 0;
};

// "[Mono JITed code]" and 18 blanks: 35 characters that put managed frames in the column of native ones.
constexpr const char kManagedFrameLabel[] = "[Mono JITed code]                  ";
static_assert(sizeof(kManagedFrameLabel) == 36);

constexpr int kMaxBacktraceFrames = 128;

// Serialised by one process-wide lock; any thread may call it.
EngineString GetStacktrace(int32_t framesToSkip);
void FormatBacktraceSymbols(void* const* addresses, int32_t count, int32_t framesToSkip, EngineString& output);
// Writes at most maximum - 1 addresses and a terminating null (nothing when maximum < 1); returns their hash.
uint32_t CaptureStackTrace(void** output, int32_t maximum, int32_t framesToSkip);
void CaptureStackTraceRecord(StackTraceRecord& record, int32_t maximum, int32_t framesToSkip);
EngineString StackTraceRecordToString(const StackTraceRecord& record);
std::vector<ManagedFrameInfo> ResolveManagedStackFrames(const StackTraceRecord& record);
// Never writes past size bytes; the text always ends with a NUL when size > 0.
void PrintStacktraceToBuffer(char* buffer, int32_t size, int32_t maximumLines);
// Writes at most capacity - 1 characters and a NUL (nothing when capacity < 1).
void WriteBacktraceSymbols(char* buffer, int32_t capacity, void* const* addresses, int32_t count);

// The hash CaptureStackTrace gives for the addresses.
uint32_t HashStackAddresses(void* const* addresses, int32_t count);
