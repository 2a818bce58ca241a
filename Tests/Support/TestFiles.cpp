#include "Tests/Support/TestFiles.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

ScratchDirectory::ScratchDirectory()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/velto-test-XXXXXX";
    if (char* made = mkdtemp(pattern.data()))
        m_Path = made;
}

ScratchDirectory::~ScratchDirectory()
{
    if (m_Path.empty())
        return;
    std::error_code ignored;
    std::filesystem::remove_all(m_Path, ignored);
}

std::string ScratchDirectory::Join(const std::string& relative) const
{
    return m_Path + "/" + relative;
}

std::string SourceTreePath(const std::string& relative)
{
    // CTest passes the tree root; running a test binary by hand falls back to the compiled-in root.
    const char* root = std::getenv("VELTO_SOURCE_DIR");
    return std::string(root && *root ? root : VELTO_SOURCE_DIR_FALLBACK) + "/" + relative;
}

bool WriteFileBytes(const std::string& path, const void* data, size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool ok = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && ok;
}

std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}
