#pragma once

// The shader module's start-up and clean-up, registered on the runtime start-up registry at order -1 so
// that keywords and tags exist before the property-name registry (order 0) and everything after it.

// Creates the keyword registry, then the tag registry, and installs the property tables' services for
// the graphics device.
void ShaderModuleInitialize();
// Removes the services and frees both registries.
void ShaderModuleCleanup();

// Links the module's start-up registration into the program; the player calls it with the other
// libraries' set-up.
void SetupShadersLibrary();
