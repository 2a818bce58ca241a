#include "Runtime/Graphics/Mesh/VertexFormat.h"

#include "Runtime/Core/Registries/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <cassert>
#include <cstring>
#include <tuple>
#include <utility>

namespace
{
constexpr uint32_t kTexCoordChannels = 0x78;
constexpr uint32_t kNormalTangentChannels = (1u << kShaderChannelNormal) | (1u << kShaderChannelTangent);

bool IsTexCoord(uint32_t channel)
{
    return channel >= kShaderChannelTexCoord0 && channel <= kShaderChannelTexCoord3;
}

// The stand-in entry of a missing channel in its default stream.
ChannelInfo DefaultStreamEntry(uint32_t channel, uint8_t stream, bool floatDefaults)
{
    switch (channel)
    {
    case kShaderChannelVertex:
        return {stream, 4, kChannelFormatColor, 4};
    case kShaderChannelColor:
        return {stream, 0, kChannelFormatColor, 4};
    case kShaderChannelNormal:
        return floatDefaults ? ChannelInfo{stream, 0, kChannelFormatFloat, 3}
                             : ChannelInfo{stream, 0, kChannelFormatColor, 4};
    case kShaderChannelTangent:
        return floatDefaults ? ChannelInfo{stream, 12, kChannelFormatFloat, 4}
                             : ChannelInfo{stream, 4, kChannelFormatColor, 4};
    default:
        return {stream, 4, kChannelFormatColor, 4};
    }
}

// Among the runtime's managers; destroyed with its map by the cleanup pass.
LazyStaticObject<MeshVertexFormatManager> s_Manager(kLabelDefault, kLazyStaticCreateByOwner);

VertexFormat* LookUpStaticFormat(uint32_t channels)
{
    return GetMeshVertexFormatManager().GetVertexFormatForChannels(channels);
}
} // namespace

VertexFormat::VertexFormat(uint32_t identifier, const ChannelLayoutKey& layout, bool useBackendDevice)
    : m_Identifier(identifier), m_Layout(layout), m_UseBackendDevice(useBackendDevice)
{
    for (uint32_t c = 0; c < kShaderChannelCount; ++c)
        if (layout.channels[c].dimension != 0)
            m_AvailableChannels |= 1u << c;
}

int32_t VertexFormat::GetStreamCount() const
{
    int32_t highest = 0;
    for (const ChannelInfo& channel : m_Layout.channels)
        if (channel.dimension != 0 && channel.stream > highest)
            highest = channel.stream;
    return highest + 1;
}

VertexFormat::Cache::iterator VertexFormat::LowerBound(Cache& cache, uint32_t keyLow, uint32_t keyHigh)
{
    auto first = cache.begin();
    auto count = cache.size();
    while (count > 0)
    {
        const auto step = count / 2;
        const auto middle = first + step;
        if (std::tie(middle->keyHigh, middle->keyLow) < std::tie(keyHigh, keyLow))
        {
            first = middle + 1;
            count -= step + 1;
        }
        else
            count = step;
    }
    return first;
}

VertexChannelLayout VertexFormat::BuildDeclarationLayout(uint32_t channels, const VertexFormat* secondStream,
                                                         bool floatDefaults) const
{
    ChannelInfo merged[kShaderChannelCount];
    std::memcpy(merged, m_Layout.channels, sizeof(merged));
    uint32_t available = m_AvailableChannels;
    const int32_t ownStreams = GetStreamCount();
    int32_t nextStream = ownStreams;
    if (secondStream != nullptr)
    {
        for (uint32_t c = 0; c < kShaderChannelCount; ++c)
        {
            ChannelInfo info = secondStream->m_Layout.channels[c];
            if (info.dimension == 0)
                continue;
            info.stream = uint8_t(info.stream + ownStreams);
            merged[c] = info;
        }
        available |= secondStream->m_AvailableChannels;
        nextStream += secondStream->GetStreamCount();
    }

    const uint32_t deviceDefaults = GetGraphicsCaps().vertexChannelMask;
    int32_t kindStreams[3] = {-1, -1, -1};
    int32_t lastTexCoord = -1;
    VertexChannelLayout layout = {};
    for (uint32_t c = 0; c < kShaderChannelCount && (1u << c) <= channels; ++c)
    {
        const uint32_t bit = 1u << c;
        const bool present = (available & bit) != 0;
        if (channels & bit)
        {
            if (present)
                layout.channels[c] = merged[c];
            else if (IsTexCoord(c) && lastTexCoord >= 0)
                // A shader reading a higher set than the mesh has reads the last one it has.
                layout.channels[c] = merged[lastTexCoord];
            else if (deviceDefaults & bit)
            {
                const int32_t kind = (bit & kNormalTangentChannels) == 0 ? kDefaultStreamBytes
                                     : floatDefaults                     ? kDefaultStreamFloatNormalTangent
                                                                         : kDefaultStreamNormalTangent;
                if (kindStreams[kind] < 0)
                    kindStreams[kind] = nextStream++;
                layout.channels[c] = DefaultStreamEntry(c, uint8_t(kindStreams[kind]), floatDefaults);
            }
        }
        if (present && IsTexCoord(c))
            lastTexCoord = int32_t(c);
    }
    return layout;
}

VertexDeclaration* VertexFormat::GetVertexDeclaration(uint32_t shaderChannels, const VertexFormat* secondStream,
                                                      bool floatDefaults)
{
    const uint32_t reachable = m_AvailableChannels | GetGraphicsCaps().vertexChannelMask | kTexCoordChannels;
    const uint32_t channels = shaderChannels & reachable;
    const uint32_t keyLow = (uint32_t(floatDefaults) << 24) | channels;
    const uint32_t keyHigh = secondStream != nullptr ? secondStream->m_Identifier : 0;

    m_Guard.ReadLock();
    {
        const auto found = LowerBound(m_Cache, keyLow, keyHigh);
        if (found != m_Cache.end() && found->keyLow == keyLow && found->keyHigh == keyHigh)
        {
            VertexDeclaration* declaration = found->declaration;
            m_Guard.ReadUnlock();
            return declaration;
        }
    }
    m_Guard.ReadUnlock();

    // Built outside the guard: two threads may build the same one, and the device answers equal layouts
    // with its one object.
    const VertexChannelLayout layout = BuildDeclarationLayout(channels, secondStream, floatDefaults);
    GfxDevice* device = m_UseBackendDevice ? GetBackendGfxDevice() : CurrentGfxDevice();
    if (device == nullptr)
        return nullptr;
    VertexDeclaration* declaration = device->GetVertexDeclaration(layout);

    m_Guard.WriteLock();
    const auto position = LowerBound(m_Cache, keyLow, keyHigh);
    if (position == m_Cache.end() || position->keyLow != keyLow || position->keyHigh != keyHigh)
        m_Cache.insert(position, CacheEntry{keyLow, keyHigh, declaration});
    m_Guard.WriteUnlock();
    return declaration;
}

size_t VertexFormat::GetCachedDeclarationCount()
{
    ReadSpinLockScope hold(m_Guard);
    return m_Cache.size();
}

VertexFormat* MeshVertexFormatManager::GetVertexFormat(const ChannelLayoutKey& layout)
{
    // The map has no lock: every caller prepares geometry on the main thread.
    assert(IsMainThread());
    auto found = m_Formats.find(layout);
    if (found != m_Formats.end())
        return &found->second;
    const uint32_t identifier = ++m_LastIdentifier;
    auto inserted = m_Formats.emplace(std::piecewise_construct, std::forward_as_tuple(layout),
                                      std::forward_as_tuple(identifier, layout, false));
    return &inserted.first->second;
}

VertexFormat* MeshVertexFormatManager::GetVertexFormatForChannels(uint32_t channels)
{
    ChannelInfo infos[kShaderChannelCount] = {};
    BuildChannelInfoFromFormats(channels & kAllShaderChannels, DefaultChannelFormats(), infos);
    ChannelLayoutKey key;
    MakeChannelLayoutKey(key, infos);
    return GetVertexFormat(key);
}

MeshVertexFormatManager& GetMeshVertexFormatManager()
{
    if (s_Manager.object == nullptr)
        std::strncpy(s_Manager.name, "MeshVertexFormatManager", sizeof(s_Manager.name) - 1);
    return s_Manager.GetOrCreate();
}

void RegisterStaticVertexFormat(StaticVertexFormat& holder, uint32_t channels)
{
    RegisterVertexFormatRequest(holder, channels);
}

void InitializeStaticVertexFormats()
{
    ResolveVertexFormatRequests(&LookUpStaticFormat);
}

void AddDefaultStreams(GfxDevice& device, MeshDrawBuffers& buffers, int32_t vertexCount, uint32_t shaderChannels,
                       uint32_t availableChannels)
{
    const uint32_t missing = shaderChannels & GetGraphicsCaps().vertexChannelMask & ~availableChannels;
    bool appended[2] = {false, false};
    for (uint32_t c = 0; c < kShaderChannelCount && (1u << c) <= missing; ++c)
    {
        if ((missing & (1u << c)) == 0)
            continue;
        const int32_t kind =
            ((1u << c) & kNormalTangentChannels) != 0 ? kDefaultStreamNormalTangent : kDefaultStreamBytes;
        if (appended[kind] || buffers.streamCount >= kMaxVertexStreams)
            continue;
        const GfxDevice::DefaultVertexBuffer stream = device.GetDefaultVertexBuffer(kind, vertexCount);
        buffers.streams[buffers.streamCount++] = {stream.buffer, uint32_t(stream.stride)};
        appended[kind] = true;
    }
}
