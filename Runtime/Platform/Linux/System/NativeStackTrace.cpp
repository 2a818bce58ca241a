#include "Runtime/Platform/Linux/System/NativeStackTrace.h"

#include "Runtime/Core/Registries/InterfaceSlot.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Platform/Linux/System/SystemSources.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <libunwind.h>
#include <memory>

namespace
{
Mutex g_BacktraceMutex;

// Temporary address arrays below this size stay on the stack.
constexpr size_t kStackArrayBytes = 2000;
constexpr int32_t kStackArrayEntries = int32_t(kStackArrayBytes / sizeof(void*)) - 1;

uint32_t MixAddress(uint32_t h, void* address)
{
    return h ^ (h << 7) ^ (h >> 21) ^ uint32_t(reinterpret_cast<uintptr_t>(address));
}

// An address array of the count on the stack when small, else on the heap.
class AddressScratch
{
public:
    explicit AddressScratch(int32_t count)
    {
        if (count > kStackArrayEntries)
        {
            m_Heap.reset(new (std::nothrow) void*[size_t(count)]);
            m_Data = m_Heap.get();
        }
    }
    void** Data() { return m_Data; }

private:
    void* m_Local[kStackArrayEntries];
    std::unique_ptr<void*[]> m_Heap;
    void** m_Data = m_Local;
};

void AppendLine(EngineString& output, void* address, const char* line)
{
    IManagedFrameNamer* namer = InterfaceSlot<IManagedFrameNamer>::Get();
    size_t length = std::strlen(line);
    if (namer != nullptr && length > 2 && std::strstr(line, "???") != nullptr && namer->IsScriptingRuntimeInitialized())
    {
        if (char* name = namer->NameAddress(address))
        {
            output.append(line, uint32_t(length < 4 ? length : 4));
            output.append(kManagedFrameLabel);
            output.append(name);
            output.push_back('\n');
            namer->FreeName(name);
            return;
        }
    }
    output.append(line, uint32_t(length));
    output.push_back('\n');
}
} // namespace

uint32_t HashStackAddresses(void* const* addresses, int32_t count)
{
    uint32_t h = 0;
    for (int32_t k = 0; k < count; ++k)
        h = MixAddress(h, addresses[k]);
    return h;
}

EngineString GetStacktrace(int32_t framesToSkip)
{
    MutexLock lock(g_BacktraceMutex);
    void* frames[kMaxBacktraceFrames];
    int count = unw_backtrace(frames, kMaxBacktraceFrames);
    EngineString result;
    FormatBacktraceSymbols(frames, count, framesToSkip, result);
    return result;
}

void FormatBacktraceSymbols(void* const* addresses, int32_t count, int32_t framesToSkip, EngineString& output)
{
    if (count <= 0)
        return;
    char** lines = GetSystemSources().backtraceSymbols(addresses, count);
    if (lines == nullptr)
        return;
    for (int32_t i = 0; i < count; ++i)
    {
        if (framesToSkip > 0)
        {
            --framesToSkip;
            continue;
        }
        if (lines[i] != nullptr)
            AppendLine(output, addresses[i], lines[i]);
    }
    std::free(lines);
}

uint32_t CaptureStackTrace(void** output, int32_t maximum, int32_t framesToSkip)
{
    if (maximum < 1 || output == nullptr)
        return 0;
    if (framesToSkip < 0)
        framesToSkip = 0;
    AddressScratch scratch(maximum + framesToSkip);
    void** temporary = scratch.Data();
    if (temporary == nullptr)
    {
        output[0] = nullptr;
        return 0;
    }
    int captured = maximum - 1 + framesToSkip > 0 ? unw_backtrace(temporary, maximum - 1 + framesToSkip) : 0;
    int32_t n = captured - framesToSkip;
    uint32_t h = 0;
    for (int32_t k = 0; k < n; ++k)
    {
        output[k] = temporary[framesToSkip + k];
        h = MixAddress(h, output[k]);
    }
    output[n > 0 ? n : 0] = nullptr;
    return h;
}

void CaptureStackTraceRecord(StackTraceRecord& record, int32_t maximum, int32_t framesToSkip)
{
    if (maximum < 1)
    {
        record.hash = 0;
        return;
    }
    AddressScratch scratch(maximum);
    void** temporary = scratch.Data();
    if (temporary == nullptr)
        return;
    record.hash = CaptureStackTrace(temporary, maximum, framesToSkip);
    uint32_t count = 0;
    while (temporary[count] != nullptr)
        ++count;
    record.addresses.reserve(record.addresses.size() + count);
    for (uint32_t i = 0; i < count; ++i)
        record.addresses.push_back(temporary[i]);
}

EngineString StackTraceRecordToString(const StackTraceRecord& record)
{
    EngineString result;
    FormatBacktraceSymbols(record.addresses.data(), int32_t(record.addresses.size()), 0, result);
    return result;
}

std::vector<ManagedFrameInfo> ResolveManagedStackFrames(const StackTraceRecord& record)
{
    std::vector<ManagedFrameInfo> frames;
    frames.reserve(record.addresses.size());
    IManagedFrameNamer* namer = InterfaceSlot<IManagedFrameNamer>::Get();
    if (namer == nullptr)
        return frames;
    for (void* address : record.addresses)
    {
        ManagedFrameInfo info;
        if (namer->ResolveManagedFrame(address, info))
            frames.push_back(std::move(info));
    }
    return frames;
}

void PrintStacktraceToBuffer(char* buffer, int32_t size, int32_t maximumLines)
{
    if (buffer == nullptr || size <= 0)
        return;
    buffer[0] = '\0';
    void* frames[kMaxBacktraceFrames];
    int count = unw_backtrace(frames, kMaxBacktraceFrames);
    if (count <= 0)
        return;
    char** lines = GetSystemSources().backtraceSymbols(frames, count);
    if (lines == nullptr)
        return;
    int32_t remaining = size;
    int32_t limit = maximumLines < count ? maximumLines : count;
    for (int32_t i = 0; i < limit && remaining > 0; ++i)
    {
        if (lines[i] == nullptr)
            continue;
        int written = std::snprintf(buffer, size_t(remaining), "%s\n", lines[i]);
        if (written < 0)
            break;
        // A cut line ends the printing; the NUL snprintf wrote stays at the end.
        if (written >= remaining)
            break;
        buffer += written;
        remaining -= written;
    }
    std::free(lines);
}

void WriteBacktraceSymbols(char* buffer, int32_t capacity, void* const* addresses, int32_t count)
{
    if (buffer == nullptr || capacity < 1)
        return;
    buffer[0] = '\0';
    if (count <= 0)
        return;
    char** lines = GetSystemSources().backtraceSymbols(addresses, count);
    if (lines == nullptr)
        return;
    EngineString text;
    for (int32_t i = 0; i < count; ++i)
        if (lines[i] != nullptr)
        {
            text.append(lines[i]);
            text.push_back('\n');
        }
    std::free(lines);
    uint32_t length = text.size() < uint32_t(capacity - 1) ? text.size() : uint32_t(capacity - 1);
    std::memcpy(buffer, text.c_str(), length);
    buffer[length] = '\0';
}
