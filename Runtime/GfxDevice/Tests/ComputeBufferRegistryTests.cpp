// The registry of buffers by native handle: lookups, a handle reused by another buffer, removal of every
// handle of a buffer, and concurrent lookups while buffers come and go.

#include "Runtime/GfxDevice/ComputeBufferRegistry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
GfxBuffer* Fake(uintptr_t value)
{
    return reinterpret_cast<GfxBuffer*>(value);
}

TEST(ComputeBufferRegistry, AHandleNamesTheBufferRegisteredLastAndRemovalTakesEveryHandle)
{
    ComputeBufferRegistry registry;
    registry.Register(7, Fake(0x100));
    registry.Register(8, Fake(0x100));
    registry.Register(0, Fake(0x200));
    registry.Register(9, nullptr);
    EXPECT_EQ(registry.Count(), 2u) << "handle 0 and null buffers are not registered";
    EXPECT_EQ(registry.FindByNativeHandle(7), Fake(0x100));
    // A GL name deleted and made again belongs to its new owner only.
    registry.Register(7, Fake(0x200));
    EXPECT_EQ(registry.FindByNativeHandle(7), Fake(0x200));
    registry.Unregister(Fake(0x100));
    EXPECT_EQ(registry.FindByNativeHandle(8), nullptr);
    EXPECT_EQ(registry.FindByNativeHandle(7), Fake(0x200)) << "the old owner's removal leaves it alone";
    registry.Clear();
    EXPECT_EQ(registry.FindByNativeHandle(7), nullptr);
}

TEST(ComputeBufferRegistry, LookupsFromAnotherThreadSeeWholeEntries)
{
    ComputeBufferRegistry registry;
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::thread reader(
        [&]
        {
            while (!done.load())
                if (GfxBuffer* found = registry.FindByNativeHandle(5); found && found != Fake(0x500))
                    ++wrong;
        });
    for (int i = 0; i < 20000; ++i)
    {
        registry.Register(5, Fake(0x500));
        registry.Unregister(Fake(0x500));
    }
    done = true;
    reader.join();
    EXPECT_EQ(wrong.load(), 0);
}
} // namespace
