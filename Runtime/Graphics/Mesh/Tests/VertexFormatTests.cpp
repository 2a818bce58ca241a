#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/Mesh/VertexFormat.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace
{
// A device that answers each distinct layout with one object of its own and records what it was asked.
class RecordingDevice : public NullGfxDevice
{
public:
    struct Declaration : VertexDeclaration
    {
        VertexChannelLayout layout;
    };

    VertexDeclaration* GetVertexDeclaration(const VertexChannelLayout& layout) override
    {
        std::lock_guard<std::mutex> hold(m_Mutex);
        ++m_Calls;
        std::array<uint8_t, 32> key;
        std::memcpy(key.data(), &layout, 32);
        std::unique_ptr<Declaration>& slot = m_Declarations[key];
        if (!slot)
        {
            slot = std::make_unique<Declaration>();
            slot->layout = layout;
        }
        return slot.get();
    }
    int32_t Calls()
    {
        std::lock_guard<std::mutex> hold(m_Mutex);
        return m_Calls;
    }

private:
    std::mutex m_Mutex;
    std::map<std::array<uint8_t, 32>, std::unique_ptr<Declaration>> m_Declarations;
    int32_t m_Calls = 0;
};

const VertexChannelLayout& LayoutOf(VertexDeclaration* declaration)
{
    return static_cast<RecordingDevice::Declaration*>(declaration)->layout;
}

void ExpectChannel(const VertexChannelLayout& layout, uint32_t channel, ChannelInfo expected)
{
    SCOPED_TRACE(testing::Message() << "channel " << channel);
    EXPECT_EQ(layout.channels[channel].stream, expected.stream);
    EXPECT_EQ(layout.channels[channel].offset, expected.offset);
    EXPECT_EQ(layout.channels[channel].format, expected.format);
    EXPECT_EQ(layout.channels[channel].dimension, expected.dimension);
}

// The recording device is the thread's device, with a chosen set of channels it can default.
class VertexFormatTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_SavedDefaults = GetGraphicsCaps().vertexChannelMask;
        GetGraphicsCaps().vertexChannelMask = 0x86; // normal, colour, tangent
        m_SavedDevice = CurrentGfxDevice();
        BindGfxDeviceToCurrentThread(&m_Device);
    }
    void TearDown() override
    {
        BindGfxDeviceToCurrentThread(m_SavedDevice);
        GetGraphicsCaps().vertexChannelMask = m_SavedDefaults;
    }

    // A layout of its own (not shared with other tests): the formats live for the whole process.
    static ChannelLayoutKey Key(uint32_t channels, ChannelFormatList formats = DefaultChannelFormats(),
                                const StreamLayout& streams = DefaultStreamLayout())
    {
        VertexData data;
        data.ComputeLayout(1, channels, 0, streams, formats);
        ChannelLayoutKey key;
        MakeChannelLayoutKey(key, data.GetChannels());
        return key;
    }

    RecordingDevice m_Device;
    GfxDevice* m_SavedDevice = nullptr;
    uint32_t m_SavedDefaults = 0;
};

TEST_F(VertexFormatTest, EqualLayoutsShareOneFormatAndNewOnesCountUp)
{
    MeshVertexFormatManager& manager = GetMeshVertexFormatManager();
    ChannelFormatList formats = DefaultChannelFormats();
    formats.channels[kShaderChannelTexCoord3] = {kChannelFormatSInt16, 3};
    VertexFormat* first = manager.GetVertexFormat(Key(0x41, formats));
    VertexFormat* again = manager.GetVertexFormat(Key(0x41, formats));
    EXPECT_EQ(first, again);
    EXPECT_EQ(first->GetIdentifier(), again->GetIdentifier());
    EXPECT_NE(first->GetIdentifier(), 0u);
    const size_t count = manager.GetFormatCount();
    formats.channels[kShaderChannelTexCoord3] = {kChannelFormatUInt16, 3}; // one format byte differs
    VertexFormat* other = manager.GetVertexFormat(Key(0x41, formats));
    EXPECT_NE(other, first);
    EXPECT_EQ(manager.GetFormatCount(), count + 1);
    VertexFormat* newest = manager.GetVertexFormat(Key(0x43, formats));
    EXPECT_EQ(newest->GetIdentifier(), other->GetIdentifier() + 1);
    EXPECT_EQ(first->GetAvailableChannels(), 0x41u);
    EXPECT_EQ(first->GetStreamCount(), 1);

    // The default formats packed into stream 0.
    VertexFormat* defaults = manager.GetVertexFormatForChannels(0x9F);
    EXPECT_EQ(defaults, manager.GetVertexFormat(Key(0x9F)));
    EXPECT_EQ(defaults->GetLayout().channels[kShaderChannelTangent].offset, 44);
    EXPECT_EQ(defaults->GetLayout().channels[kShaderChannelTexCoord1].offset, 36);
    EXPECT_EQ(
        manager.GetVertexFormat(Key(0x3, DefaultChannelFormats(), StreamLayout{{0x1, 0x2, 0, 0}}))->GetStreamCount(),
        2);
}

TEST_F(VertexFormatTest, AMissingHigherTexCoordRepeatsTheLastPresentOne)
{
    ChannelFormatList formats = DefaultChannelFormats();
    formats.channels[kShaderChannelTexCoord0] = {kChannelFormatFloat16, 2};
    VertexFormat* format = GetMeshVertexFormatManager().GetVertexFormat(Key(0x09, formats));
    const VertexChannelLayout& layout = LayoutOf(format->GetVertexDeclaration(0x19));
    ExpectChannel(layout, kShaderChannelTexCoord0, {0, 12, kChannelFormatFloat16, 2});
    ExpectChannel(layout, kShaderChannelTexCoord1, {0, 12, kChannelFormatFloat16, 2});
    // Asked without texcoord 0 itself: the present one still counts.
    const VertexChannelLayout& alone = LayoutOf(format->GetVertexDeclaration(0x21));
    ExpectChannel(alone, kShaderChannelTexCoord0, {0, 0, 0, 0});
    ExpectChannel(alone, kShaderChannelTexCoord2, {0, 12, kChannelFormatFloat16, 2});
}

TEST_F(VertexFormatTest, MissingDefaultableChannelsReadTheDefaultStreams)
{
    VertexFormat* format =
        GetMeshVertexFormatManager().GetVertexFormat(Key(0x9, DefaultChannelFormats(), StreamLayout{{0x1, 0x8, 0, 0}}));
    ASSERT_EQ(format->GetStreamCount(), 2);
    const VertexChannelLayout& bytes = LayoutOf(format->GetVertexDeclaration(0x8B));
    ExpectChannel(bytes, kShaderChannelNormal, {2, 0, kChannelFormatColor, 4});
    ExpectChannel(bytes, kShaderChannelTangent, {2, 4, kChannelFormatColor, 4});
    ExpectChannel(bytes, kShaderChannelTexCoord0, {1, 0, kChannelFormatFloat, 2});
    const VertexChannelLayout& floats = LayoutOf(format->GetVertexDeclaration(0x8B, nullptr, true));
    ExpectChannel(floats, kShaderChannelNormal, {2, 0, kChannelFormatFloat, 3});
    ExpectChannel(floats, kShaderChannelTangent, {2, 12, kChannelFormatFloat, 4});
    EXPECT_EQ(format->GetCachedDeclarationCount(), 2u);

    // Position and colour defaults share one kind-0 stream; the normal's kind-1 stream comes next.
    GetGraphicsCaps().vertexChannelMask = 0x87;
    VertexFormat* texcoords = GetMeshVertexFormatManager().GetVertexFormat(Key(0x8));
    const VertexChannelLayout& shared = LayoutOf(texcoords->GetVertexDeclaration(0x0F));
    ExpectChannel(shared, kShaderChannelVertex, {1, 4, kChannelFormatColor, 4});
    ExpectChannel(shared, kShaderChannelNormal, {2, 0, kChannelFormatColor, 4});
    ExpectChannel(shared, kShaderChannelColor, {1, 0, kChannelFormatColor, 4});
    // Neither present nor defaultable: texcoord 3 with no texture coordinate below it, and the tangent.
    GetGraphicsCaps().vertexChannelMask = 0x06;
    VertexFormat* positions = GetMeshVertexFormatManager().GetVertexFormat(Key(0x1));
    const VertexChannelLayout& absent = LayoutOf(positions->GetVertexDeclaration(0xC1));
    ExpectChannel(absent, kShaderChannelTexCoord3, {0, 0, 0, 0});
    ExpectChannel(absent, kShaderChannelTangent, {0, 0, 0, 0});
    ExpectChannel(absent, kShaderChannelVertex, {0, 0, kChannelFormatFloat, 3});
}

TEST_F(VertexFormatTest, TheCacheAnswersRepeatsAndKeysBySecondStreamAndFlag)
{
    MeshVertexFormatManager& manager = GetMeshVertexFormatManager();
    ChannelFormatList formats = DefaultChannelFormats();
    formats.channels[kShaderChannelVertex] = {kChannelFormatFloat, 4};
    VertexFormat* format = manager.GetVertexFormat(Key(0x1, formats));
    VertexFormat* normals = manager.GetVertexFormat(Key(0x2, formats));
    ChannelFormatList halfNormals = formats;
    halfNormals.channels[kShaderChannelNormal] = {kChannelFormatFloat16, 4};
    VertexFormat* otherNormals = manager.GetVertexFormat(Key(0x2, halfNormals));

    const int32_t before = m_Device.Calls();
    VertexDeclaration* plain = format->GetVertexDeclaration(0x3);
    EXPECT_EQ(format->GetVertexDeclaration(0x3), plain);
    EXPECT_EQ(m_Device.Calls(), before + 1);
    VertexDeclaration* withNormals = format->GetVertexDeclaration(0x3, normals);
    VertexDeclaration* withOther = format->GetVertexDeclaration(0x3, otherNormals);
    EXPECT_NE(withNormals, withOther);
    EXPECT_EQ(format->GetCachedDeclarationCount(), 3u);
    // The second format's channels follow this format's streams.
    ExpectChannel(LayoutOf(withNormals), kShaderChannelNormal, {1, 0, kChannelFormatFloat, 3});
    ExpectChannel(LayoutOf(withOther), kShaderChannelNormal, {1, 0, kChannelFormatFloat16, 4});
    ExpectChannel(LayoutOf(plain), kShaderChannelNormal, {1, 0, kChannelFormatColor, 4});
    // Channels neither present, defaultable nor texture coordinates do not split the cache.
    EXPECT_EQ(format->GetVertexDeclaration(0x3 | 0x01000000), plain);
    EXPECT_EQ(format->GetCachedDeclarationCount(), 3u);
}

TEST_F(VertexFormatTest, DefaultStreamsAreAppendedOncePerKind)
{
    GetGraphicsCaps().vertexChannelMask = 0x87;
    MeshDrawBuffers buffers;
    buffers.streamCount = 1;
    AddDefaultStreams(m_Device, buffers, 100, 0xFF, 0x08);
    ASSERT_EQ(buffers.streamCount, 3);
    EXPECT_EQ(buffers.streams[1].stride, 8u);
    EXPECT_EQ(buffers.streams[2].stride, 8u);
    EXPECT_EQ(buffers.streams[1].buffer, m_Device.GetDefaultVertexBuffer(0, 100).buffer);
    EXPECT_EQ(buffers.streams[2].buffer, m_Device.GetDefaultVertexBuffer(1, 100).buffer);
    // The declaration numbers its default streams the same way.
    VertexFormat* format = GetMeshVertexFormatManager().GetVertexFormatForChannels(0x08);
    const VertexChannelLayout& layout = LayoutOf(format->GetVertexDeclaration(0xFF));
    EXPECT_EQ(layout.channels[kShaderChannelVertex].stream, 1);
    EXPECT_EQ(layout.channels[kShaderChannelNormal].stream, 2);

    MeshDrawBuffers normalsOnly;
    normalsOnly.streamCount = 2;
    AddDefaultStreams(m_Device, normalsOnly, 4, 0x83, 0x01);
    EXPECT_EQ(normalsOnly.streamCount, 3);
    MeshDrawBuffers full;
    full.streamCount = kMaxVertexStreams;
    AddDefaultStreams(m_Device, full, 4, 0xFF, 0);
    EXPECT_EQ(full.streamCount, kMaxVertexStreams);
}

TEST_F(VertexFormatTest, StaticFormatsResolveToTheManagersFormats)
{
    static StaticVertexFormat holder;
    RegisterStaticVertexFormat(holder, 0x9F);
    EXPECT_EQ(holder.format, nullptr);
    InitializeStaticVertexFormats();
    ASSERT_NE(holder.format, nullptr);
    EXPECT_EQ(holder.format, GetMeshVertexFormatManager().GetVertexFormatForChannels(0x9F));
    // Position, normal, colour, two texture coordinates and tangent: 60 bytes in stream 0.
    const ChannelInfo& tangent = holder.format->GetLayout().channels[kShaderChannelTangent];
    EXPECT_EQ(tangent.offset + 16, 60);
    for (uint32_t i = 0; i < GetVertexFormatRequestCount(); ++i)
        EXPECT_EQ(GetVertexFormatRequest(i).format,
                  GetMeshVertexFormatManager().GetVertexFormatForChannels(GetVertexFormatRequest(i).channelMask));
}

// Readers search while writers insert new channel sets; every thread must see the single-threaded answer.
TEST_F(VertexFormatTest, ConcurrentLookupsWhileTheCacheGrowsGiveTheSingleThreadedAnswers)
{
    VertexFormat* format = GetMeshVertexFormatManager().GetVertexFormat(Key(0x1F));
    // The answers of one thread alone, from a second format of the same layout outside the manager.
    VertexFormat reference(0xFFFF, format->GetLayout(), false);
    std::vector<VertexDeclaration*> expected(256);
    for (uint32_t channels = 0; channels < 256; ++channels)
        expected[channels] = reference.GetVertexDeclaration(channels);

    constexpr int32_t kThreads = 8;
    constexpr int32_t kIterations = 2000;
    std::atomic<int32_t> mismatches{0};
    std::vector<std::thread> threads;
    for (int32_t t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                BindGfxDeviceToCurrentThread(&m_Device);
                std::mt19937 random(uint32_t(t) * 7919u + 1u);
                for (int32_t i = 0; i < kIterations; ++i)
                {
                    const uint32_t channels = random() & 0xFF;
                    if (format->GetVertexDeclaration(channels) != expected[channels])
                        mismatches.fetch_add(1);
                }
                BindGfxDeviceToCurrentThread(nullptr);
            });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_LE(format->GetCachedDeclarationCount(), 256u);
    EXPECT_EQ(format->GetCachedDeclarationCount(), reference.GetCachedDeclarationCount());
}
} // namespace
