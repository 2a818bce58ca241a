#pragma once

// The set-up of the serialization library: installs the registration functions of the core classes it
// implements into their rows. Start-up and the test executables call it before RegisterAllCoreClasses.

void SetupSerializationLibrary();
