#pragma once

// Per-thread platform hooks and queries. On Linux only thread names reach the system; the other queries
// give fixed answers, the other hooks are empty, and callers rely only on those answers.

#include <cstdint>

// The processor mask a Thread records is never handed to the system: every thread may run anywhere.
bool ProcessorMasksTakeEffect();
// SetCurrentThreadName reaches the system (its first kSystemThreadNameLength bytes).
bool ThreadNamesReachTheSystem();
// No thread can be suspended and resumed from another one.
bool ThreadsCanBeSuspended();
// All processors count as alike: the job system places no worker by the kind of core.
bool ProcessorsDifferInKind();
// Nothing captures the profiler samples below.
bool ThreadProfilerIsCapturing();
// The main thread is not bound to one processor.
bool MainThreadIsBoundToOneProcessor();
// Processor time the calling thread has used, in seconds; 0.0 where it is not measured, as here.
double CurrentThreadProcessorSeconds();

// Bytes of a thread name the system keeps.
constexpr uint32_t kSystemThreadNameLength = 15;
// Names the calling thread for debuggers and profilers with the first kSystemThreadNameLength bytes;
// null leaves the name as it is.
void SetCurrentThreadName(const char* name);
// Run by every Thread on its own thread before and after the entry function.
void OnThreadStart();
void OnThreadExit();
// Run by every Thread on its own thread with the mask it was started with (-1: any processor).
void ApplyCurrentThreadProcessorMask(int32_t processorMask);
// Mark a named stretch of the calling thread's work for a profiler; each begin needs one end.
void BeginThreadProfilerSample(const char* name);
void EndThreadProfilerSample();
