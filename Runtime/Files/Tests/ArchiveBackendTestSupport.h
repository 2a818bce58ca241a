#pragma once

// Pieces of the archive backend tests: small archives written from a list of named contents, readers
// released at the end of the test, whole-file reads through a backend or the virtual file system, and
// a count of the process's open file descriptors.

#include "Runtime/Files/Tests/ArchiveTestSupport.h"

#include <dirent.h>

#include <string>
#include <vector>

struct DirectoryNodeTag
{
};
constexpr DirectoryNodeTag kDirectoryNode{};

struct TestNode
{
    TestNode(std::string nodePath, std::string nodeContent) : path(std::move(nodePath)), content(std::move(nodeContent))
    {
    }
    TestNode(std::string nodePath, DirectoryNodeTag) : path(std::move(nodePath)), directory(true) {}

    std::string path;
    std::string content;
    bool directory = false;
};

// One stored block holding the contents one after the other, a node for each in the given order.
inline ByteVector ArchiveBytes(const std::vector<TestNode>& nodes)
{
    ArchiveFileSpec spec;
    ByteVector data;
    std::vector<std::pair<std::string, uint64_t>> sizes;
    for (const TestNode& node : nodes)
    {
        data.insert(data.end(), node.content.begin(), node.content.end());
        sizes.emplace_back(node.path, node.content.size());
    }
    spec.blocks = {MakeBlock(data, CompressionType::None)};
    spec.nodes = LayOutNodes(sizes);
    for (size_t i = 0; i < nodes.size(); ++i)
        spec.nodes[i].flags = nodes[i].directory ? ArchiveNodeFlags::Directory : 0;
    return WriteArchiveFile(spec);
}

// The whole file read through the entry's serving object, then closed; "<unopened>" when it fails.
inline std::string ReadWholeEntry(FileEntry& entry)
{
    FileHandle handle;
    if (!handle.Open(entry, kFileOpenRead))
        return "<unopened>";
    std::string content(size_t(handle.Size()), '\0');
    uint64_t count = 0;
    if (!content.empty() && !handle.ReadAt(0, content.size(), content.data(), &count))
        return "<unread>";
    content.resize(size_t(count));
    handle.Close();
    return content;
}

inline std::string ReadThrough(FileSystemBackend& backend, const char* path)
{
    FileEntry entry(path, &backend);
    return ReadWholeEntry(entry);
}

inline std::string ReadThroughVfs(const std::string& path)
{
    FileEntry entry(path.c_str());
    return ReadWholeEntry(entry);
}

inline int CountOpenFileDescriptors()
{
    DIR* directory = opendir("/proc/self/fd");
    if (directory == nullptr)
        return -1;
    int count = 0;
    while (readdir(directory) != nullptr)
        ++count;
    closedir(directory);
    return count;
}

class ArchiveBackendFixture : public VirtualFileSystemTest
{
protected:
    void TearDown() override
    {
        for (ArchiveReader* reader : m_Readers)
            reader->Release();
        VirtualFileSystemTest::TearDown();
    }

    std::string WriteArchive(const std::string& name, const std::vector<TestNode>& nodes)
    {
        std::string path = Path(name);
        ByteVector bytes = ArchiveBytes(nodes);
        EXPECT_TRUE(WriteFileBytes(path, bytes.data(), bytes.size()));
        return path;
    }

    // Opened on the path and released at the end of the test.
    ArchiveReader* OpenReader(const std::string& path)
    {
        ArchiveReader* reader = NewArchiveReader();
        m_Readers.push_back(reader);
        EXPECT_EQ(reader->Open(path.c_str(), 0), 0);
        return reader;
    }

    std::vector<ArchiveReader*> m_Readers;
};
