#pragma once

// The set-up of the game-object library: installs the registration functions of the core classes it
// implements into their rows. Start-up and the test executables call it, after SetupObjectsLibrary and
// SetupSerializationLibrary, before RegisterAllCoreClasses.

void SetupGameObjectsLibrary();
