#pragma once

// File helpers for tests: a scratch folder removed at the end of the test, and the path of the
// project's own test data.

#include <string>

// A fresh, empty folder under the system temporary folder; removed with everything in it on destruction.
class ScratchDirectory
{
public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::string& Path() const { return m_Path; }
    // Path() + "/" + relative
    std::string Join(const std::string& relative) const;

private:
    std::string m_Path;
};

// Absolute path of a file below the source tree's TestData folders, e.g. "Runtime/Core/Tests/Data/x.bin".
std::string SourceTreePath(const std::string& relative);

// Writes bytes to a file, creating it or replacing it; returns false on failure.
bool WriteFileBytes(const std::string& path, const void* data, size_t size);
std::string ReadFileBytes(const std::string& path);
