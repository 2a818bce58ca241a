#pragma once

// Installs the texture library's core class (Texture) into its row of the core class table; called by
// start-up before the core classes are registered.
void SetupTexturesLibrary();
