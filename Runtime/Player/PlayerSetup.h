#pragma once

// The player library's part of SetupPlayerLibraries: its classes into their core class rows and its
// finders and settings into the seams of the lower libraries.

void SetupPlayerLibrary();
