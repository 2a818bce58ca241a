#pragma once

// Connects the player layer's seams to the libraries below it that fill them: the graphics device and
// window functions the engine stages call, the data-archive mount and loading's view of the build
// settings. Called once by the start-up registration driver; tests fill the seams with fakes instead.
void InstallPlayerLibraryWiring();
