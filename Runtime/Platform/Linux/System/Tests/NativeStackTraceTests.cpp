#include "Runtime/Platform/Linux/System/NativeStackTrace.h"
#include "Runtime/Platform/Linux/System/SystemSources.h"

#include "Runtime/Core/Registries/InterfaceSlot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
std::vector<std::string> SplitLines(const EngineString& text)
{
    std::vector<std::string> lines;
    std::string all(text.c_str(), text.size());
    size_t start = 0;
    while (start < all.size())
    {
        size_t end = all.find('\n', start);
        EXPECT_NE(end, std::string::npos) << "line without its line feed";
        if (end == std::string::npos)
            break;
        lines.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Keeps the frames from being folded together so the stack really is this deep.
__attribute__((noinline)) EngineString TraceAtDepth(int depth)
{
    if (depth == 0)
        return GetStacktrace(0);
    EngineString result = TraceAtDepth(depth - 1);
    asm volatile("" ::: "memory");
    return result;
}

// Symbol lines of the fixture: one per address, made from the table, in one malloc'ed block.
std::vector<std::string> g_FakeLines;
char** FakeSymbols(void* const*, int count)
{
    size_t bytes = sizeof(char*) * size_t(count);
    for (int i = 0; i < count; ++i)
        bytes += g_FakeLines[size_t(i)].size() + 1;
    char** block = static_cast<char**>(std::malloc(bytes));
    char* text = reinterpret_cast<char*>(block + count);
    for (int i = 0; i < count; ++i)
    {
        const std::string& line = g_FakeLines[size_t(i)];
        if (line == "<null>")
        {
            block[i] = nullptr;
            continue;
        }
        std::memcpy(text, line.c_str(), line.size() + 1);
        block[i] = text;
        text += line.size() + 1;
    }
    return block;
}

void* const kManagedAddress = reinterpret_cast<void*>(0x1234);

class FakeRuntime : public IManagedFrameNamer
{
public:
    bool initialized = true;
    int freed = 0;
    bool IsScriptingRuntimeInitialized() override { return initialized; }
    char* NameAddress(void* address) override
    {
        return address == kManagedAddress ? ::strdup("Game.Player:Update ()") : nullptr;
    }
    void FreeName(char* name) override
    {
        ++freed;
        std::free(name);
    }
    bool ResolveManagedFrame(void* address, ManagedFrameInfo& info) override
    {
        if (address != kManagedAddress)
            return false;
        info.lineNumber = 42;
        info.methodName = "Update";
        return true;
    }
};

class FakeSymbolsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SystemSources sources = GetSystemSources();
        sources.backtraceSymbols = &FakeSymbols;
        m_Previous = SetSystemSources(sources);
        InterfaceSlot<IManagedFrameNamer>::Set(&m_Runtime);
    }
    void TearDown() override
    {
        InterfaceSlot<IManagedFrameNamer>::Set(nullptr);
        SetSystemSources(m_Previous);
    }
    FakeRuntime m_Runtime;
    SystemSources m_Previous;
};
} // namespace

TEST(NativeStackTrace, StacktraceHasAtMost128LinesEachEndingInLineFeed)
{
    for (int depth : {0, 300})
    {
        EngineString trace = TraceAtDepth(depth);
        ASSERT_FALSE(trace.empty());
        EXPECT_EQ(trace.c_str()[trace.size() - 1], '\n');
        std::vector<std::string> lines = SplitLines(trace);
        EXPECT_LE(lines.size(), 128u);
        if (depth == 300)
        {
            EXPECT_EQ(lines.size(), 128u);
        }
    }
    EXPECT_TRUE(GetStacktrace(100000).empty());
}

TEST(NativeStackTrace, StacktraceFromSeveralThreadsAtOnce)
{
    std::vector<std::thread> threads;
    std::vector<size_t> sizes(4);
    for (size_t i = 0; i < sizes.size(); ++i)
        threads.emplace_back(
            [&sizes, i]
            {
                for (int k = 0; k < 5; ++k)
                    sizes[i] = GetStacktrace(0).size();
            });
    for (std::thread& t : threads)
        t.join();
    for (size_t size : sizes)
        EXPECT_GT(size, 0u);
}

TEST(NativeStackTrace, CaptureWritesAddressesTerminatorAndHash)
{
    void* sentinel = reinterpret_cast<void*>(0x5a5a5a5a);
    std::vector<void*> output(64, sentinel);
    uint32_t hash = CaptureStackTrace(output.data(), 32, 0);
    size_t n = 0;
    while (n < output.size() && output[n] != nullptr)
        ++n;
    ASSERT_GT(n, 0u);
    EXPECT_LE(n, 31u);
    EXPECT_EQ(output[n + 1], sentinel) << "wrote past the terminator";
    EXPECT_EQ(hash, HashStackAddresses(output.data(), int32_t(n)));

    // A skip beyond the frames, maximum 1 and maximum 0.
    std::fill(output.begin(), output.end(), sentinel);
    EXPECT_EQ(CaptureStackTrace(output.data(), 32, 100000), 0u);
    EXPECT_EQ(output[0], nullptr);
    EXPECT_EQ(output[1], sentinel);
    output[0] = sentinel;
    EXPECT_EQ(CaptureStackTrace(output.data(), 1, 0), 0u);
    EXPECT_EQ(output[0], nullptr);
    EXPECT_EQ(output[1], sentinel);
    output[0] = sentinel;
    EXPECT_EQ(CaptureStackTrace(output.data(), 0, 0), 0u);
    EXPECT_EQ(output[0], sentinel);

    // A maximum whose scratch array goes to the heap.
    std::vector<void*> large(800, sentinel);
    EXPECT_NE(CaptureStackTrace(large.data(), 700, 0), 0u);
    EXPECT_NE(large[0], nullptr);
}

TEST(NativeStackTrace, RecordHoldsExactlyTheHashedAddresses)
{
    StackTraceRecord record;
    CaptureStackTraceRecord(record, 16, 0);
    ASSERT_GT(record.addresses.size(), 0u);
    EXPECT_LE(record.addresses.size(), 15u);
    EXPECT_EQ(record.hash, HashStackAddresses(record.addresses.data(), int32_t(record.addresses.size())));
    std::vector<std::string> lines = SplitLines(StackTraceRecordToString(record));
    EXPECT_EQ(lines.size(), record.addresses.size());
}

TEST(NativeStackTrace, PrintIntoABufferNeverPassesItsSize)
{
    char buffer[64];
    std::memset(buffer, 'X', sizeof(buffer));
    PrintStacktraceToBuffer(buffer, 16, 128);
    EXPECT_LE(std::strlen(buffer), 15u);
    for (size_t i = 16; i < sizeof(buffer); ++i)
        ASSERT_EQ(buffer[i], 'X') << i;

    char large[8192];
    PrintStacktraceToBuffer(large, sizeof(large), 2);
    std::vector<std::string> lines = SplitLines(EngineString(large));
    EXPECT_GE(lines.size(), 1u);
    EXPECT_LE(lines.size(), 2u);
}

TEST_F(FakeSymbolsTest, RuntimeNamesUnknownFramesWithTheLabel)
{
    void* addresses[] = {reinterpret_cast<void*>(0x10), kManagedAddress, kManagedAddress, reinterpret_cast<void*>(0x20),
                         kManagedAddress};
    g_FakeLines = {"skipped", "???", "lib(+0x1) ??? [0x1234]", "<null>", "?? [0x1234]"};
    EngineString output;
    FormatBacktraceSymbols(addresses, 5, 1, output);
    std::vector<std::string> lines = SplitLines(output);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], std::string("???") + kManagedFrameLabel + "Game.Player:Update ()");
    EXPECT_EQ(lines[1], std::string("lib(") + kManagedFrameLabel + "Game.Player:Update ()");
    EXPECT_EQ(lines[2], "?? [0x1234]");
    EXPECT_EQ(m_Runtime.freed, 2);

    // Before the runtime is up the lines stay as printed.
    m_Runtime.initialized = false;
    output.clear();
    FormatBacktraceSymbols(addresses, 3, 0, output);
    EXPECT_EQ(std::string(output.c_str()), "skipped\n???\nlib(+0x1) ??? [0x1234]\n");
}

TEST_F(FakeSymbolsTest, ResolvesOnlyTheFramesTheRuntimeKnows)
{
    StackTraceRecord record;
    record.addresses.push_back(reinterpret_cast<void*>(0x10));
    record.addresses.push_back(kManagedAddress);
    std::vector<ManagedFrameInfo> frames = ResolveManagedStackFrames(record);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].lineNumber, 42);
    EXPECT_EQ(std::string(frames[0].methodName.c_str()), "Update");
}

TEST_F(FakeSymbolsTest, WriteSymbolsKeepsToTheCapacity)
{
    void* addresses[] = {reinterpret_cast<void*>(0x10), reinterpret_cast<void*>(0x20)};
    g_FakeLines = {"first frame", "second frame"};
    char buffer[32];
    std::memset(buffer, 'X', sizeof(buffer));
    WriteBacktraceSymbols(buffer, 10, addresses, 2);
    EXPECT_STREQ(buffer, "first fra");
    EXPECT_EQ(buffer[10], 'X');
    WriteBacktraceSymbols(buffer, sizeof(buffer), addresses, 2);
    EXPECT_STREQ(buffer, "first frame\nsecond frame\n");
    std::memset(buffer, 'X', sizeof(buffer));
    WriteBacktraceSymbols(buffer, 0, addresses, 2);
    EXPECT_EQ(buffer[0], 'X');
}
