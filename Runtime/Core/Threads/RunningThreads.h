#pragma once

// The threads started through Thread and not yet joined, for the player's check as main returns that
// every thread it started has been joined.

#include <cstdint>

// Each one is printed as "Thread '%s' still running at exit"; the count is the result.
int32_t ReportThreadsStillRunning();
