#include "Runtime/Mono/MonoCrashHandler.h"

#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/Mono/MonoFunctionTable.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <unistd.h>

#define UNW_LOCAL_ONLY
#include <libunwind.h>

// The handler runs on whatever stack the fault left it, often the runtime's own signal stack, whose
// shadow memory the address sanitizer does not keep: its code is not instrumented.
#define VELTO_SIGNAL_HANDLER_CODE __attribute__((no_sanitize("address", "undefined")))

namespace
{
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr size_t kProcedureNameSize = 8192;
constexpr size_t kLineSize = kProcedureNameSize * 2 + 64;

std::atomic<bool> g_InCrashHandler{false};
// Made at installation: __cxa_demangle writes into it instead of allocating (it grows it only for
// names that do not fit).
char* g_DemangleBuffer = nullptr;
size_t g_DemangleBufferSize = 0;
char g_ProcedureName[kProcedureNameSize];
char g_Line[kLineSize];

VELTO_SIGNAL_HANDLER_CODE int ConsoleDescriptor()
{
    FILE* stream = PeekConsoleStream();
    return stream != nullptr ? fileno_unlocked(stream) : STDOUT_FILENO;
}

VELTO_SIGNAL_HANDLER_CODE void WriteAll(int descriptor, const char* text, size_t length)
{
    while (length > 0)
    {
        ssize_t written = write(descriptor, text, length);
        if (written <= 0)
            return;
        text += written;
        length -= size_t(written);
    }
}

VELTO_SIGNAL_HANDLER_CODE void WriteToConsoleSafely(const char* text, size_t length)
{
    WriteAll(ConsoleDescriptor(), text, length);
}

VELTO_SIGNAL_HANDLER_CODE void AbortWithDefaultAction()
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(SIGABRT, &action, nullptr);
    abort();
}

// Appends text, keeping one byte for the terminator.
VELTO_SIGNAL_HANDLER_CODE size_t Append(char* buffer, size_t capacity, size_t position, const char* text, size_t length)
{
    if (position + 1 >= capacity)
        return position;
    size_t room = capacity - 1 - position;
    if (length > room)
        length = room;
    std::memcpy(buffer + position, text, length);
    return position + length;
}

void SetDefaultAction(int signal)
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}
} // namespace

VELTO_SIGNAL_HANDLER_CODE size_t FormatCrashFrameLine(char* buffer, size_t capacity, int32_t frame, uintptr_t address,
                                                      const char* name)
{
    if (capacity == 0)
        return 0;
    char number[16];
    size_t digits = 0;
    uint32_t magnitude = frame < 0 ? uint32_t(-int64_t(frame)) : uint32_t(frame);
    char reversed[12];
    do
    {
        reversed[digits++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    size_t length = 0;
    if (frame < 0)
        number[length++] = '-';
    while (digits > 0)
        number[length++] = reversed[--digits];
    // "%-3d": left-justified in three columns.
    while (length < 3)
        number[length++] = ' ';

    // "%016p" of the C library: "0x" and the hexadecimal digits, zero-padded to sixteen columns.
    char hex[2 + 2 * sizeof(uintptr_t) + 16];
    char hexDigits[2 * sizeof(uintptr_t)];
    size_t hexCount = 0;
    uintptr_t value = address;
    do
    {
        hexDigits[hexCount++] = "0123456789abcdef"[value & 0xF];
        value >>= 4;
    } while (value != 0);
    size_t hexLength = 0;
    hex[hexLength++] = '0';
    hex[hexLength++] = 'x';
    for (size_t pad = hexCount + 2; pad < 16; ++pad)
        hex[hexLength++] = '0';
    while (hexCount > 0)
        hex[hexLength++] = hexDigits[--hexCount];

    size_t position = 0;
    position = Append(buffer, capacity, position, "#", 1);
    position = Append(buffer, capacity, position, number, length);
    position = Append(buffer, capacity, position, hex, hexLength);
    position = Append(buffer, capacity, position, " in ", 4);
    position = Append(buffer, capacity, position, name, std::strlen(name));
    position = Append(buffer, capacity, position, "\n", 1);
    buffer[position] = '\0';
    return position;
}

void InstallCrashSignalHandlers()
{
    if (g_DemangleBuffer == nullptr)
    {
        g_DemangleBufferSize = kProcedureNameSize;
        g_DemangleBuffer = static_cast<char*>(std::malloc(g_DemangleBufferSize));
        if (g_DemangleBuffer == nullptr)
            g_DemangleBufferSize = 0;
    }
    for (int signal : kCrashSignals)
    {
        struct sigaction action = {};
        action.sa_sigaction = &HandleCrashSignal;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        if (sigaction(signal, &action, nullptr) != 0)
            PrintToConsole("Error setting signal handler for signal %d\n", signal);
    }
    if (g_MonoFunctions.mono_set_signal_chaining != nullptr)
        g_MonoFunctions.mono_set_signal_chaining(1);
}

VELTO_SIGNAL_HANDLER_CODE void HandleCrashSignal(int, siginfo_t*, void*)
{
    // A fault while the report is written goes straight to the end.
    if (g_InCrashHandler.exchange(true))
        AbortWithDefaultAction();
    static const char kCrashLine[] = "Receiving unhandled NULL exception\n";
    WriteToConsoleSafely(kCrashLine, sizeof(kCrashLine) - 1);
    PrintCrashBacktrace();
    AbortWithDefaultAction();
}

VELTO_SIGNAL_HANDLER_CODE void PrintCrashBacktrace()
{
    unw_context_t context;
    unw_cursor_t cursor;
    if (unw_getcontext(&context) != 0 || unw_init_local(&cursor, &context) != 0)
        return;
    // Passes over the back-trace, the handler and the signal frame.
    for (int skip = 0; skip < 3; ++skip)
        if (unw_step(&cursor) <= 0)
            return;
    int32_t frame = 0;
    while (unw_step(&cursor) > 0)
    {
        unw_word_t ip = 0;
        unw_get_reg(&cursor, UNW_REG_IP, &ip);
        unw_word_t offset = 0;
        g_ProcedureName[0] = '\0';
        const char* name = nullptr;
        if (unw_get_proc_name(&cursor, g_ProcedureName, sizeof(g_ProcedureName), &offset) == 0 &&
            g_ProcedureName[0] != '\0')
        {
            int status = -1;
            char* demangled = nullptr;
            if (g_DemangleBuffer != nullptr)
            {
                size_t size = g_DemangleBufferSize;
                demangled = abi::__cxa_demangle(g_ProcedureName, g_DemangleBuffer, &size, &status);
                if (demangled != nullptr)
                {
                    g_DemangleBuffer = demangled;
                    if (size > g_DemangleBufferSize)
                        g_DemangleBufferSize = size;
                }
            }
            name = (status == 0 && demangled != nullptr) ? demangled : g_ProcedureName;
        }
        else
        {
            char* managed =
                g_MonoFunctions.mono_pmip != nullptr ? g_MonoFunctions.mono_pmip(reinterpret_cast<void*>(ip)) : nullptr;
            if (managed != nullptr)
                name = managed;
            else
                name = g_ProcedureName[0] != '\0' ? g_ProcedureName : "(Unknown)";
        }
        size_t length = FormatCrashFrameLine(g_Line, sizeof(g_Line), frame++, uintptr_t(ip), name);
        WriteToConsoleSafely(g_Line, length);
    }
}

void RestoreDefaultCrashSignals()
{
    SetDefaultAction(SIGSEGV);
    SetDefaultAction(SIGABRT);
}
