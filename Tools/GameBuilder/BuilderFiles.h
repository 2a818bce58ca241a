#pragma once

// The file and process services of the builder: programs run with an argument vector (never through a
// shell, so names in a description cannot change the command), their output captured; files copied,
// folders made and removed without following links.

#include <string>
#include <vector>

// Runs the program with the arguments and waits; output gets what it wrote to standard output and
// standard error. The exit status, or -1 when it could not be started or was killed.
int RunProgram(const std::vector<std::string>& arguments, std::string& output);

bool CopyFileContents(const std::string& from, const std::string& to);
bool WriteWholeFile(const std::string& path, const std::string& bytes);
bool ReadWholeFile(const std::string& path, std::string& bytes);
// Makes the folder and its missing parents.
bool MakeFolders(const std::string& path);
// Removes the folder and everything below it; links are removed, not followed.
bool RemoveTree(const std::string& path);
bool PathExists(const std::string& path);
