#pragma once

// The set-up of the transform library. Start-up and the test executables call it; calling it also keeps
// this library's start-up hooks (the two change dispatches, created at order -2) in a static link.

void SetupTransformLibrary();
