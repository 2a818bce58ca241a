#include "Runtime/Core/Memory/LabelledAllocation.h"

#include "Runtime/Core/Memory/AllocationManager.h"
#include "Runtime/Core/Memory/OutOfMemoryReport.h"
#include "Runtime/Core/Memory/SystemMemory.h"
#include "Runtime/Core/Memory/ThreadRoutedAllocator.h"
#include "Runtime/Core/Tests/MemoryTestHelpers.h"
#include "Runtime/Core/Threads/SleepSeconds.h"
#include "Tests/Support/CoreLogCapture.h"
#include "Tests/Support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <set>
#include <string>

namespace
{
constexpr uint32_t kReportMode = 0x8011;

MemoryAllocator* DefaultMainHeap()
{
    return static_cast<ThreadRoutedAllocator*>(GetAllocationManager().GetAllocator(kLabelDefault))->GetMainMember();
}

// Refuses system memory for requests of a gigabyte or more (the heaps' large path), and skips the
// pauses between the heap's retries.
class RefuseHugeSystemBlocks
{
public:
    RefuseHugeSystemBlocks() : m_Hooks(MakeHooks()), m_PreviousSleep(SetSleepSecondsHook([](double) {})) {}
    ~RefuseHugeSystemBlocks() { SetSleepSecondsHook(m_PreviousSleep); }

private:
    static SystemMemoryHooks MakeHooks()
    {
        SystemMemoryHooks hooks;
        hooks.allocate = [](size_t size) -> void* { return size >= (1u << 30) ? nullptr : memalign(16, size); };
        return hooks;
    }
    ScopedSystemMemoryHooks m_Hooks;
    SleepSecondsHook m_PreviousSleep;
};
} // namespace

TEST(LabelledAllocation, LabelNames)
{
    struct Case
    {
        MemoryLabel label;
        const char* name;
    };
    const Case cases[] = {{0, "TempLabels"},  {1, "TempAlloc"},        {5, "Default"},  {8, "NewDelete"},
                          {66, "String"},     {68, "DynamicArray"},    {113, "Yaml"},   {116, "WebViewCallback"},
                          {121, "Bootstrap"}, {137, "AssetReference"}, {138, "Custom"}, {100000, "Custom"},
                          {-1, "Custom"}};
    for (const Case& c : cases)
        EXPECT_STREQ(GetMemoryLabelName(c.label), c.name) << c.label;

    // The four labels without a fixed name still have names of their own.
    std::set<std::string> names;
    for (MemoryLabel label = 0; label < kBuiltinMemoryLabelCount; ++label)
        names.insert(GetMemoryLabelName(label));
    EXPECT_EQ(names.size(), size_t(kBuiltinMemoryLabelCount));
    EXPECT_EQ(names.count("Custom"), 0u);
}

TEST(LabelledAllocation, SizeZeroGivesDistinctBlocks)
{
    void* a = MallocWithLabel(0, 16, kLabelDefault);
    void* b = MallocWithLabel(0, 16, kLabelDefault);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    FreeWithLabel(a, kLabelDefault);
    FreeWithLabel(b, kLabelDefault);
}

TEST(LabelledAllocation, AlignmentIsAtLeastSixteenAndRoundedUp)
{
    struct Case
    {
        size_t alignment;
        uintptr_t expected;
    };
    const Case cases[] = {{1, 16}, {4, 16}, {8, 16}, {16, 16}, {17, 32}, {32, 32}, {64, 64}, {4096, 4096}};
    for (const Case& c : cases)
    {
        void* blocks[8];
        for (void*& p : blocks)
        {
            // Odd sizes, so that no block happens to leave the next one aligned.
            p = MallocWithLabel(3 + 40 * (&p - blocks), c.alignment, kLabelDefault);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.expected, 0u) << "alignment " << c.alignment;
        }
        for (void* p : blocks)
            FreeWithLabel(p, kLabelDefault);
    }
}

TEST(LabelledAllocation, OversizedRequestsAreRefused)
{
    struct Case
    {
        uint32_t options;
        uint32_t mode;
    };
    for (const Case& c : {Case{0, 0x11}, Case{kAllocateOptionCallerHandlesFailure, 0x200}})
    {
        CoreLogCapture capture;
        EXPECT_EQ(MallocWithLabel(0xFFFF0000u, 16, kLabelDefault, c.options), nullptr);
        auto lines = capture.Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].text, "Overflow in memory allocator.");
        EXPECT_EQ(lines[0].mode, c.mode);
    }

    // A reallocation refused the same way leaves the block as it was.
    char* p = static_cast<char*>(MallocWithLabel(32, 16, kLabelDefault));
    std::memset(p, 0x5A, 32);
    CoreLogCapture capture;
    EXPECT_EQ(ReallocWithLabel(p, 0xFFFF0000u, 16, kLabelDefault), nullptr);
    EXPECT_EQ(capture.Count("Overflow in memory allocator."), 1u);
    EXPECT_EQ(p[31], 0x5A);
    FreeWithLabel(p, kLabelDefault);
}

TEST(LabelledAllocation, CallocZeroFillsAndRefusesAWrappingProduct)
{
    // Dirty a block first so that the zero bytes are not the heap's own.
    void* dirty = MallocWithLabel(640, 16, kLabelDefault);
    std::memset(dirty, 0xCD, 640);
    FreeWithLabel(dirty, kLabelDefault);
    uint8_t* p = static_cast<uint8_t*>(CallocWithLabel(20, 32, 16, kLabelDefault));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 640; ++i)
        ASSERT_EQ(p[i], 0) << i;
    FreeWithLabel(p, kLabelDefault);

    // 65,536 x 65,537 wraps to 65,536 in 32 bits: it must not come back as a 64 KB block.
    CoreLogCapture capture;
    EXPECT_EQ(CallocWithLabel(65536, 65537, 16, kLabelDefault), nullptr);
    EXPECT_EQ(capture.Count("Overflow in memory allocator."), 1u);
}

TEST(LabelledAllocation, ReallocOfNullAllocatesAndToZeroFrees)
{
    MemoryAllocator* heap = DefaultMainHeap();
    uint32_t before = heap->GetNumberOfAllocations();
    char* p = static_cast<char*>(ReallocWithLabel(nullptr, 64, 16, kLabelDefault));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(heap->GetNumberOfAllocations(), before + 1);
    for (int i = 0; i < 64; ++i)
        p[i] = char(i);
    p = static_cast<char*>(ReallocWithLabel(p, 5000, 16, kLabelDefault));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(p[i], char(i));
    EXPECT_EQ(ReallocWithLabel(p, 0, 16, kLabelDefault), nullptr);
    EXPECT_EQ(heap->GetNumberOfAllocations(), before);

    // Freeing null does nothing under any label, even one without an allocator.
    CoreLogCapture capture;
    for (MemoryLabel label : {0, 1, 2, 3, 5, 137, 138, 5000, -7})
        FreeWithLabel(nullptr, label);
    EXPECT_TRUE(capture.Lines().empty());
}

TEST(LabelledAllocation, LabelledNewAndDelete)
{
    struct Counted
    {
        explicit Counted(int* counter) : m_Counter(counter) { ++*m_Counter; }
        virtual ~Counted() { --*m_Counter; }
        int* m_Counter;
    };
    struct alignas(64) Wide : Counted
    {
        using Counted::Counted;
        char bytes[100];
    };

    int live = 0;
    Counted* wide = VELTO_NEW(Wide, kLabelBaseObject)(&live);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wide) % 64, 0u);
    EXPECT_EQ(live, 1);
    EXPECT_NE(GetAllocationManager().FindAllocatorContaining(wide), nullptr);
    VELTO_DELETE(wide, kLabelBaseObject);
    EXPECT_EQ(live, 0);

    void* raw = NewWithLabel(24, kLabelManager, 16, "", __LINE__);
    ASSERT_NE(raw, nullptr);
    DeleteWithLabel(raw, kLabelManager, 0);
}

TEST(LabelledAllocation, OperatorNewReturnsNullAfterTheReport)
{
    void* a = ::operator new(0);
    void* b = ::operator new[](0);
    EXPECT_NE(a, nullptr);
    EXPECT_NE(a, b);
    ::operator delete(a);
    ::operator delete[](b);

    RefuseHugeSystemBlocks refuse;
    CoreLogCapture capture;
    // Through a volatile, so that the compiler does not see the oversized constant.
    volatile size_t hugeSize = 0xC0000000u;
    void* huge = ::operator new(hugeSize);
    EXPECT_EQ(huge, nullptr);
    void* hugeArray = ::operator new[](hugeSize, std::nothrow);
    EXPECT_EQ(hugeArray, nullptr);

    size_t reports = 0;
    for (const CapturedLogLine& line : capture.Lines())
    {
        if (line.channel != CoreLogChannel::Report || line.mode != kReportMode)
            continue;
        ++reports;
        EXPECT_NE(line.text.find("Trying to allocate: 3221225472B with 16 alignment. MemoryLabel: NewDelete"),
                  std::string::npos);
        EXPECT_NE(line.text.find(reports == 1 ? "Line:0 in Overloaded New\n" : "Line:0 in Overloaded New[]\n"),
                  std::string::npos);
    }
    EXPECT_EQ(reports, 2u);
}

namespace
{
// A sink that keeps the last report in a fixed buffer: while every system request is refused, a
// sink that allocates would itself run out of memory.
char g_LastReport[1024];
int g_Reports;

void RecordReportWithoutAllocating(CoreLogChannel channel, uint32_t mode, const char* text, const char*, int32_t)
{
    if (channel != CoreLogChannel::Report || mode != kReportMode)
        return;
    ++g_Reports;
    std::snprintf(g_LastReport, sizeof(g_LastReport), "%s", text);
}
} // namespace

TEST(LabelledAllocation, OperatorNewOfZeroAsksForFourBytesAndReportsFromTheStackBuffer)
{
    // A worker's requests go to the default thread heap, which has no pool until a worker allocates.
    auto* pair = static_cast<ThreadRoutedAllocator*>(GetAllocationManager().GetAllocator(kLabelNewDelete));
    if (pair->GetThreadMember()->GetReservedMemorySize() != 0)
        GTEST_SKIP() << "needs a process in which no worker has allocated yet (CTest runs each test alone)";

    void* result = &g_Reports;
    RunOnWorker(
        [&]
        {
            SystemMemoryHooks hooks;
            hooks.allocate = [](size_t) -> void* { return nullptr; };
            ScopedSystemMemoryHooks refuse(hooks);
            SleepSecondsHook previousSleep = SetSleepSecondsHook([](double) {});
            CoreLogSinkFunction previousSink = SetCoreLogSink(&RecordReportWithoutAllocating);
            result = ::operator new(0);
            SetCoreLogSink(previousSink);
            SetSleepSecondsHook(previousSleep);
        });
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(g_Reports, 1);
    // The report's own buffer could not be had either, so it is the short form without the overview.
    EXPECT_STREQ(g_LastReport, "Could not allocate memory: System out of memory!\n"
                               "Trying to allocate: 4B with 16 alignment. MemoryLabel: NewDelete\n"
                               "Allocation happend at: Line:0 in Overloaded New\n");
}

TEST(LabelledAllocation, ReportListsEveryRegisteredAllocator)
{
    AllocationManager& manager = GetAllocationManager();
    CountingAllocator failing("FAILING", CountingAllocator::Unregistered{});
    failing.refuse = true;
    MemoryLabel label = manager.RegisterCustomAllocator(&failing);
    ASSERT_GE(label, kFirstCustomMemoryLabel);

    {
        CoreLogCapture capture;
        EXPECT_EQ(MallocWithLabel(100, 16, label, 0, "Spawner.cpp", 42), nullptr);
        auto lines = capture.Lines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].channel, CoreLogChannel::Console);
        EXPECT_EQ(lines[1].channel, CoreLogChannel::Report);
        EXPECT_EQ(lines[1].mode, kReportMode);
        EXPECT_EQ(lines[0].text, lines[1].text);

        const std::string& text = lines[1].text;
        EXPECT_EQ(text.rfind("Could not allocate memory: System out of memory!\n"
                             "Trying to allocate: 100B with 16 alignment. MemoryLabel: Custom\n"
                             "Allocation happend at: Line:42 in Spawner.cpp\n"
                             "Memory overview\n\n",
                             0),
                  0u);
        size_t position = 0;
        for (int i = 0; i < manager.GetAllocatorCount(); ++i)
        {
            std::string prefix = std::string("[ ") + manager.GetAllocatorName(i) + " ] used: ";
            size_t found = text.find(prefix, position);
            ASSERT_NE(found, std::string::npos) << prefix;
            position = found + prefix.size();
        }
        EXPECT_EQ(text.find("[ ", position), std::string::npos);
    }

    // The caller that handles failure gets null quietly.
    {
        CoreLogCapture capture;
        EXPECT_EQ(MallocWithLabel(100, 16, label, kAllocateOptionCallerHandlesFailure), nullptr);
        EXPECT_TRUE(capture.Lines().empty());
    }
    manager.RemoveCustomAllocator(label);
}

TEST(LabelledAllocation, ReportWithoutItsBufferUsesTheStack)
{
    {
        CoreLogCapture capture;
        WriteOutOfMemoryReport(nullptr, 0, 100, 32, kLabelTexture, 7, "Upload.cpp");
        auto lines = capture.Lines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[1].mode, kReportMode);
        EXPECT_EQ(lines[1].text, "Could not allocate memory: System out of memory!\n"
                                 "Trying to allocate: 100B with 32 alignment. MemoryLabel: Texture\n"
                                 "Allocation happend at: Line:7 in Upload.cpp\n");
    }
    {
        // A text that does not fit the stack buffer falls back to the headline alone.
        std::string longFile(600, 'f');
        CoreLogCapture capture;
        WriteOutOfMemoryReport(nullptr, 0, 100, 32, kLabelTexture, 7, longFile.c_str());
        auto lines = capture.Lines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[1].text, "Could not allocate memory: System out of memory!\n");
    }
}
