#include "Runtime/Core/Memory/SystemMemory.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

namespace
{
size_t g_LastRequest;
void* RecordingAllocate(size_t size)
{
    g_LastRequest = size;
    return std::malloc(size);
}
} // namespace

TEST(SystemMemory, ZeroedVariantReportsAProductThatOverflows)
{
    CoreLogCapture capture;
    SystemMemoryHooks hooks;
    hooks.allocate = &RecordingAllocate;
    ScopedSystemMemoryHooks scope(hooks);
    g_LastRequest = 0;

    EXPECT_EQ(SystemMemoryAllocateZeroed(65536, 65536), nullptr);
    EXPECT_EQ(g_LastRequest, 0u);
    auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "Overflow in memory allocator.");
    EXPECT_EQ(lines[0].mode, 0x11u);
    EXPECT_EQ(lines[0].channel, CoreLogChannel::Report);
}

TEST(SystemMemory, ZeroedVariantZeroFillsTheProduct)
{
    uint8_t* p = static_cast<uint8_t*>(SystemMemoryAllocateZeroed(33, 4));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    for (int i = 0; i < 132; ++i)
        EXPECT_EQ(p[i], 0) << i;
    SystemMemoryRelease(p);
    SystemMemoryRelease(nullptr);

    // Count 0 is not an overflow, whatever the size.
    CoreLogCapture capture;
    void* empty = SystemMemoryAllocateZeroed(0, 0xFFFFFFFFu);
    EXPECT_TRUE(capture.Lines().empty());
    SystemMemoryRelease(empty);
}

TEST(SystemMemory, HooksReplaceTheCLibraryAndRestore)
{
    SystemMemoryHooks hooks;
    hooks.allocate = [](size_t) -> void* { return nullptr; };
    hooks.resize = [](void*, size_t) -> void* { return nullptr; };
    {
        ScopedSystemMemoryHooks scope(hooks);
        EXPECT_EQ(SystemMemoryAllocate(64), nullptr);
        EXPECT_EQ(SystemMemoryAllocateZeroed(4, 4), nullptr);
        int local;
        EXPECT_EQ(SystemMemoryResize(&local, 64), nullptr);
    }
    void* p = SystemMemoryAllocate(64);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    p = SystemMemoryResize(p, 4096);
    ASSERT_NE(p, nullptr);
    SystemMemoryRelease(p);
}
