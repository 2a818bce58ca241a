#pragma once

// Installs the mesh library's core class (Mesh) into its row of the core class table; called by start-up
// before the core classes are registered.
void SetupMeshLibrary();
