#pragma once

// Per-thread platform hooks and queries that have nothing to do on Linux. Other platforms would act
// here; on this one the queries give fixed answers and the hooks are empty, and callers rely only on
// those answers.

#include <cstdint>

// The processor mask a Thread records is never handed to the system: every thread may run anywhere.
bool ProcessorMasksTakeEffect();
// SetCurrentThreadName does not reach the system, so debuggers and profilers see the default names.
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

// Names the calling thread for debuggers and profilers.
void SetCurrentThreadName(const char* name);
// Run by every Thread on its own thread before and after the entry function.
void OnThreadStart();
void OnThreadExit();
// Run by every Thread on its own thread with the mask it was started with (-1: any processor).
void ApplyCurrentThreadProcessorMask(int32_t processorMask);
// Mark a named stretch of the calling thread's work for a profiler; each begin needs one end.
void BeginThreadProfilerSample(const char* name);
void EndThreadProfilerSample();
