#include "Runtime/Files/DirectoryWalker.h"
#include "Runtime/Files/Tests/FilesTestSupport.h"

#include <sys/stat.h>

#include <algorithm>
#include <vector>

namespace
{
struct Visits
{
    std::string root;
    std::vector<std::string> seen;
};

bool RecordAndSkipClosed(const FileInfo& record, void* userData)
{
    auto* visits = static_cast<Visits*>(userData);
    std::string relative = std::string(record.path).substr(visits->root.size() + 1);
    visits->seen.push_back(relative);
    return relative.find("closed") == std::string::npos;
}

TEST_F(VirtualFileSystemTest, WalkerVisitsLevelsAndSkipsRefusedFolders)
{
    for (const char* folder : {"a", "a/inner", "closed", "closed/hidden"})
        ASSERT_EQ(mkdir(Path(folder).c_str(), 0755), 0);
    ASSERT_TRUE(WriteFileBytes(Path("a/inner/f"), "", 0));
    ASSERT_TRUE(WriteFileBytes(Path("top"), "", 0));

    DirectoryWalker walker;
    Visits visits{m_Scratch.Path(), {}};
    ASSERT_TRUE(walker.AddRoot(m_Scratch.Path().c_str()));
    EXPECT_TRUE(walker.Walk(&RecordAndSkipClosed, &visits, 0));
    std::vector<std::string> firstLevel(visits.seen.begin(), visits.seen.begin() + 3);
    std::sort(firstLevel.begin(), firstLevel.end());
    EXPECT_EQ(firstLevel, (std::vector<std::string>{"a", "closed", "top"}));
    std::vector<std::string> deeper(visits.seen.begin() + 3, visits.seen.end());
    EXPECT_EQ(deeper, (std::vector<std::string>{"a/inner", "a/inner/f"}));

    walker.Clear();
    visits.seen.clear();
    EXPECT_TRUE(walker.Walk(&RecordAndSkipClosed, &visits, 0));
    EXPECT_TRUE(visits.seen.empty());
    EXPECT_FALSE(walker.AddRoot(std::string(kMaxFilePath + 1, 'r').c_str()));
}
} // namespace
