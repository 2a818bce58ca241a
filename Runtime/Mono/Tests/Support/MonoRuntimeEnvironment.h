#pragma once

#include <string>

// What InitializeMono printed while the environment started the runtime.
const std::string& RuntimeStartupOutput();
bool RuntimeStarted();
