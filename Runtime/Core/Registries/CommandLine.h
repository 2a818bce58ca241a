#pragma once

// The command line as main received it, and the session flags derived from it. An option is one
// argument made of a dash and its name, matched ignoring ASCII letter case; its values are the
// arguments after its first occurrence up to the first empty argument or the next option (an
// argument starting with a dash and anything but a digit, so a lone dash and negative numbers are
// values). SetupCommandLineArguments runs first in main, before any other thread exists; afterwards
// the command line is only read.

#include "Runtime/Core/Text/EngineString.h"

#include <cstdint>
#include <vector>

// Stores argc and argv (not copied: they must outlive the process's use of them) and sets the batch
// mode, test run and automated flags and the stack-trace choice of "stackTraceLogType".
void SetupCommandLineArguments(int32_t argc, const char* const* argv);

bool HasCommandLineArgument(const EngineString& name);
// Empty when the option is absent or has no values.
std::vector<EngineString> GetCommandLineArgumentValues(const EngineString& name);
// The first value, or the empty text.
EngineString GetCommandLineArgumentValue(const EngineString& name);
int32_t GetCommandLineArgumentCount();
const char* const* GetCommandLineArgumentVector();
// The argument at index when it is a value, else null (also for an empty argument or an index
// outside the command line).
const char* GetCommandLineArgumentIfValue(int32_t index);
// Every argument after the program path.
std::vector<EngineString> GetCommandLineArguments();

// Extra arguments a host may hand over; nothing in the player fills them.
void SetAdditionalCommandLineArguments(const std::vector<EngineString>& arguments);
std::vector<EngineString> GetAdditionalCommandLineArguments();

bool RunsInBatchMode();
void SetBatchMode(bool batchMode);
bool IsTestRun();
bool IsAutomatedRun();
// False in batch mode, automated and test runs.
bool IsInteractiveSession();

// Logs a non-empty message as an error; in batch mode it then prints it and exits with status 1.
void AbortOnBatchModeFailure(const EngineString& message);
