#pragma once

// Child processes of the system services. Children start with posix_spawnp, so none of our code runs in
// the child (after fork in a threaded process a lock another thread held could never be released there).
// Children that are not waited for are kept in a list and reaped on later launches and at shutdown;
// SIGCHLD stays with whoever owns it.

#include "Runtime/Core/Text/EngineString.h"

#include <cstdint>
#include <sys/types.h>

// The program as execvp would find it: a path with a '/' as given, else the first executable entry of
// PATH. Empty with errno set (ENOENT or EACCES) when there is none.
EngineString FindExecutable(const char* program);

// Starts the program with the argument vector (argv[0] first, null at the end). 0 and the child's id,
// or the error number.
int SpawnChild(const char* program, char* const* argv, pid_t& child, int standardOutput = -1);

// Remembers a child that was not waited for, so it is reaped later.
void KeepChildForReaping(pid_t child);
// Reaps every kept child that has ended; returns how many are still running.
int ReapFinishedChildren();

struct CapturedOutput
{
    EngineString text;
    bool exitedWithZero = false;
    bool timedOut = false;
};

// Runs the program with its standard output in a pipe and reads it until end of file or the time limit;
// past the limit the child is killed and reaped. A failed read ends reading, keeping what came.
bool RunAndCaptureOutput(const char* program, char* const* argv, int timeoutMilliseconds, CapturedOutput& output);
