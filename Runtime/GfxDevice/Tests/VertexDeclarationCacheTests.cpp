#include "Runtime/GfxDevice/VertexDeclarationCache.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace
{
struct CountedDeclaration : VertexDeclaration
{
    explicit CountedDeclaration(int& destroyed) : destroyedCount(destroyed) {}
    ~CountedDeclaration() override { ++destroyedCount; }
    int& destroyedCount;
};

class CountingCache : public VertexDeclarationCache
{
public:
    ~CountingCache() override { Clear(); }
    int created = 0;
    int destroyed = 0;

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelLayout&) override
    {
        ++created;
        return new CountedDeclaration(destroyed);
    }
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override { delete declaration; }
};

VertexChannelLayout PositionAt(uint8_t offset)
{
    VertexChannelLayout layout{};
    layout.channels[0] = {0, offset, 0, 3};
    layout.channels[1] = {0, uint8_t(offset + 12), 0, 3};
    return layout;
}
} // namespace

TEST(VertexDeclarationCache, OneDeclarationPerLayoutBeforeAndAfterPublishing)
{
    CountingCache cache;
    VertexDeclaration* a = cache.GetVertexDeclaration(PositionAt(0));
    VertexDeclaration* b = cache.GetVertexDeclaration(PositionAt(4)); // one offset differs
    EXPECT_NE(a, b);
    // Never published: every lookup takes the lock and still finds the same object.
    EXPECT_EQ(cache.GetVertexDeclaration(PositionAt(0)), a);
    EXPECT_EQ(cache.GetPendingCount(), 2u);
    EXPECT_EQ(cache.GetPublishedCount(), 0u);

    cache.PublishPending();
    EXPECT_EQ(cache.GetPendingCount(), 0u);
    EXPECT_EQ(cache.GetPublishedCount(), 2u);
    EXPECT_EQ(cache.GetVertexDeclaration(PositionAt(4)), b);
    VertexDeclaration* c = cache.GetVertexDeclaration(PositionAt(8)); // new after publishing: pending again
    EXPECT_EQ(cache.GetPendingCount(), 1u);
    EXPECT_EQ(cache.GetVertexDeclaration(PositionAt(8)), c);
    EXPECT_EQ(cache.created, 3);
}

TEST(VertexDeclarationCache, ClearDestroysPublishedAndPendingDeclarations)
{
    CountingCache cache;
    cache.GetVertexDeclaration(PositionAt(0));
    cache.PublishPending();
    cache.GetVertexDeclaration(PositionAt(4)); // created since the last publish
    cache.Clear();
    EXPECT_EQ(cache.destroyed, 2);
    EXPECT_EQ(cache.GetPublishedCount() + cache.GetPendingCount(), 0u);
    cache.GetVertexDeclaration(PositionAt(0));
    EXPECT_EQ(cache.created, 3); // made again after the clear
}

TEST(VertexDeclarationCache, ThreadsAskingForOneNewLayoutShareOneDeclaration)
{
    CountingCache cache;
    std::vector<VertexDeclaration*> seen(4, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back(
            [&, i]
            {
                for (int n = 0; n < 200; ++n)
                    seen[i] = cache.GetVertexDeclaration(PositionAt(uint8_t(n % 5)));
            });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(cache.created, 5);
    for (VertexDeclaration* declaration : seen)
        EXPECT_EQ(declaration, seen[0]);
}

TEST(VertexDeclarationCache, EveryByteOfTheLayoutTellsLayoutsApart)
{
    CountingCache cache;
    std::vector<VertexDeclaration*> made;
    // One layout per byte position and value: any byte the key comparison overlooked would merge two.
    for (size_t byte = 0; byte < sizeof(VertexChannelLayout); ++byte)
        for (uint8_t value : {uint8_t(1), uint8_t(0x80), uint8_t(0xFF)})
        {
            VertexChannelLayout layout{};
            reinterpret_cast<uint8_t*>(&layout)[byte] = value;
            made.push_back(cache.GetVertexDeclaration(layout));
        }
    cache.PublishPending();
    EXPECT_EQ(cache.GetPublishedCount(), made.size());
    size_t index = 0;
    for (size_t byte = 0; byte < sizeof(VertexChannelLayout); ++byte)
        for (uint8_t value : {uint8_t(1), uint8_t(0x80), uint8_t(0xFF)})
        {
            VertexChannelLayout layout{};
            reinterpret_cast<uint8_t*>(&layout)[byte] = value;
            EXPECT_EQ(cache.GetVertexDeclaration(layout), made[index++]) << byte;
        }
}
