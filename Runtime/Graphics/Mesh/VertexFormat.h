#pragma once

// One shared, never-freed object per distinct vertex channel layout. Users keep the pointer and compare
// layouts by it or by its identifier. At draw time a format turns a shader's channel set into a device
// vertex declaration, pointing channels the layout lacks at the device's constant default streams;
// declarations are cached per format and looked up from render jobs and the render thread.

#include "Runtime/Core/Containers/LabelledStlAllocator.h"
#include "Runtime/Core/Threads/ReadWriteSpinLock.h"
#include "Runtime/GfxDevice/GfxDeviceDescs.h"
#include "Runtime/Graphics/Formats/VertexFormatRequest.h"
#include "Runtime/Graphics/Mesh/VertexData.h"

#include <cstdint>
#include <map>
#include <vector>

class GfxDevice;

// Kinds of the device's constant vertex streams that stand in for missing channels.
enum DefaultVertexStreamKind : int32_t
{
    // Position, colour and texture coordinates: Color x 4 words.
    kDefaultStreamBytes = 0,
    // Normal and tangent as Color x 4.
    kDefaultStreamNormalTangent = 1,
    // Normal Float x 3 and tangent Float x 4.
    kDefaultStreamFloatNormalTangent = 2,
};

class VertexFormat
{
public:
    VertexFormat(uint32_t identifier, const ChannelLayoutKey& layout, bool useBackendDevice);
    ~VertexFormat() = default;
    VertexFormat(const VertexFormat&) = delete;
    VertexFormat& operator=(const VertexFormat&) = delete;

    uint32_t GetIdentifier() const { return m_Identifier; }
    uint32_t GetAvailableChannels() const { return m_AvailableChannels; }
    const ChannelLayoutKey& GetLayout() const { return m_Layout; }
    // 1 + the highest stream a present channel uses; 1 without channels.
    int32_t GetStreamCount() const;

    // Any thread. secondStream's channels follow this format's streams; floatDefaults binds normal and
    // tangent defaults to the float stream, which the caller then binds itself. Null without a device.
    VertexDeclaration* GetVertexDeclaration(uint32_t shaderChannels, const VertexFormat* secondStream = nullptr,
                                            bool floatDefaults = false);

    size_t GetCachedDeclarationCount();

private:
    struct CacheEntry
    {
        uint32_t keyLow;
        uint32_t keyHigh;
        VertexDeclaration* declaration;
    };
    using Cache = std::vector<CacheEntry, LabelledStlAllocator<CacheEntry, kLabelGeometry>>;

    VertexChannelLayout BuildDeclarationLayout(uint32_t channels, const VertexFormat* secondStream,
                                               bool floatDefaults) const;
    static Cache::iterator LowerBound(Cache& cache, uint32_t keyLow, uint32_t keyHigh);

    uint32_t m_Identifier;
    uint32_t m_AvailableChannels = 0;
    ChannelLayoutKey m_Layout;
    Cache m_Cache;
    // 0 free, n readers, -15 one writer inserting.
    ReadWriteSpinLock m_Guard;
    bool m_UseBackendDevice;
};

class MeshVertexFormatManager
{
public:
    MeshVertexFormatManager() = default;
    MeshVertexFormatManager(const MeshVertexFormatManager&) = delete;
    MeshVertexFormatManager& operator=(const MeshVertexFormatManager&) = delete;

    // Main thread only. The format of the layout, created on first request; valid until shutdown.
    VertexFormat* GetVertexFormat(const ChannelLayoutKey& layout);
    // The default formats of the channels packed into stream 0.
    VertexFormat* GetVertexFormatForChannels(uint32_t channels);
    size_t GetFormatCount() const { return m_Formats.size(); }

private:
    struct KeyLess
    {
        bool operator()(const ChannelLayoutKey& a, const ChannelLayoutKey& b) const
        {
            return ChannelLayoutKeyLess(a, b);
        }
    };
    using Map = std::map<ChannelLayoutKey, VertexFormat, KeyLess,
                         LabelledStlAllocator<std::pair<const ChannelLayoutKey, VertexFormat>, kLabelGeometry>>;

    Map m_Formats;
    uint32_t m_LastIdentifier = 0;
};

// Created on first use, destroyed by the runtime cleanup pass.
MeshVertexFormatManager& GetMeshVertexFormatManager();

// Formats asked for by static initialisers: the one request list of the graphics formats library.
using StaticVertexFormat = VertexFormatRequest;
void RegisterStaticVertexFormat(StaticVertexFormat& holder, uint32_t channels);
// Gives every registered holder the format of its channels; run by graphics start-up once the device
// exists.
void InitializeStaticVertexFormats();

// The draw-time buffer list of a mesh: index buffer, vertex streams, declaration.
struct MeshDrawBuffers
{
    GfxBuffer* indexBuffer = nullptr;
    int32_t streamCount = 0;
    GfxVertexStream streams[kMaxVertexStreams] = {};
    VertexDeclaration* declaration = nullptr;
};
static_assert(sizeof(void*) != 4 || sizeof(MeshDrawBuffers) == 44, "eleven words");

// Appends one kind-0 and one kind-1 default stream when requested channels the device can default are
// missing, numbered from the list's stream count as the declaration numbers them. A full list takes none.
void AddDefaultStreams(GfxDevice& device, MeshDrawBuffers& buffers, int32_t vertexCount, uint32_t shaderChannels,
                       uint32_t availableChannels);
