#pragma once

// Starting the runtime over the test data folder that the build lays out (Debian's runtime under a
// game's folder names), and reaching the test scripts. No test framework here: benchmarks use it too.

#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Mono/MonoTypes.h"

#include <string>

std::string MonoTestDataFolder();
std::string MonoStubPath(const char* stubName);

// The data folder, the file system and the library path of the generation; then InitializeMono with
// the test registrar of internal calls ("VeltoTests.NativeCalls::Add" and "::Crash").
bool StartTestRuntime(int32_t version);
// The runtime library of the generation in the test data folder.
std::string TestRuntimeLibraryPath(int32_t version);
std::string TestConfigFolder(int32_t version);

// VeltoMonoTestScripts.dll in the root domain; null when it cannot be loaded.
MonoImage* TestScriptsImage();
MonoClass* TestScriptClass(const char* name);
MonoMethod* TestScriptMethod(const char* className, const char* methodName, int32_t parameterCount);
// Runs a static method; the exception slot receives what it throws.
MonoObject* InvokeTestScriptMethod(const char* className, const char* methodName, void** arguments,
                                   int32_t parameterCount, MonoObject** exception);

// Writes through a null pointer: a SIGSEGV in native code.
void TriggerSegmentationFault();

// Whether the tests run under user-mode emulation: VELTO_EMULATED of the environment, else what CMake
// found. Under emulation StartTestRuntime sets MONO_DEBUG=explicit-null-checks unless it is set.
bool RunningUnderEmulation();
// Sends standard output to standard error, where death tests read a child's output.
void RedirectStandardOutputToStandardError();

// Records the plain console text (PrintToConsole) while it lives, instead of writing it; reports are
// suppressed (CoreLogCapture sees them).
class ConsoleCapture
{
public:
    ConsoleCapture();
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;
    std::string Text() const;
};
