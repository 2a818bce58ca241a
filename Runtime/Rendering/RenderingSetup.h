#pragma once

// Installs the registrations of the rendering library's engine classes; run before the core classes are
// registered.
void SetupRenderingLibrary();
