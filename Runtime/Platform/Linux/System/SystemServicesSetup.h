#pragma once

// Installs the system services into the core's seams: the native back-traces of log entries, the
// processor count, the physical memory size and the launcher of programs and documents. Start-up calls it once on the
// main thread; the clean-up call restores the defaults and reaps finished children.

void SetupPlatformLinuxSystemLibrary();
void CleanupPlatformLinuxSystemLibrary();
