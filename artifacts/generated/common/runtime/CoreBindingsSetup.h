#pragma once

// The core bindings' part of start-up: their registrar becomes the one the managed runtime's set-up
// runs (the scripting layer's internal-call slot), so every internal call is registered once, before
// the first assembly loads.

void SetupCoreBindingsLibrary();
