#pragma once

// Suspends the caller for a number of seconds with one nanosleep, at a resolution of one microsecond.
// SleepSeconds(0) gives up the processor once; a negative duration or NaN returns at once, and a
// duration beyond the 32-bit seconds field sleeps that longest time; a signal that interrupts the
// sleep ends it early.
//
// Test seam: SetSleepSecondsHook installs a function that receives every duration in place of the
// real sleep (so retry loops can be observed without waiting); it returns the previous hook, and null
// restores the real sleep. Hooks are process-wide: install them only while no other thread sleeps.

using SleepSecondsHook = void (*)(double seconds);

void SleepSeconds(double seconds);

SleepSecondsHook SetSleepSecondsHook(SleepSecondsHook hook);

// The sleep itself, without the hook.
void SleepSecondsWithNanosleep(double seconds);

struct timespec;
// The nanosleep request for a duration; false when the duration returns at once.
bool ComputeSleepRequest(double seconds, timespec& request);
