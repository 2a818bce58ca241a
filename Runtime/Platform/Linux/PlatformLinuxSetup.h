#pragma once

// The set-up of the Linux platform library: installs the registration of the core classes it implements
// (TimeManager) into their rows. Start-up and the test executables call it before RegisterAllCoreClasses.

void SetupPlatformLinuxLibrary();
