#pragma once

// The start-up registration driver: the first act of main and of each test executable that needs the
// engine's classes. It calls every library's set-up function in link order (each installs its classes
// into their core class rows and its modules into their static module rows) and makes
// RegisterAllCoreClasses end with EnsureStaticModulesRegistered, so that the modules are registered
// once, by whichever of class registration and engine initialisation comes first.

void SetupPlayerLibraries();
