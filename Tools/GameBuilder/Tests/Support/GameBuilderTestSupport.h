#pragma once

// Running the builder program as a user does (under the emulator where the build needs one), and the
// sample's folder.

#include <string>
#include <vector>

namespace gamebuildertest
{
std::string SampleFolder();
// The builder's exit status (-1 when it could not run) and what it printed.
int RunGameBuilder(const std::vector<std::string>& arguments, std::string& output);
// Every entry below the folder, as paths relative to it, sorted; links are not followed.
std::vector<std::string> ListTree(const std::string& folder);
} // namespace gamebuildertest
