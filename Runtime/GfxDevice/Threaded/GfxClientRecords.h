#pragma once

// What the threaded client hands its callers in place of back-end objects that exist only once the worker
// has run the creating command. The client owns each record; the worker (or, on the direct path, the
// client itself) stores the back-end object in it, and every later command names the record.

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceDescs.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"

#include <atomic>
#include <cstdint>
#include <vector>

template <typename Desc, typename DeviceState>
struct ClientStateRecord
{
    Desc desc;
    DeviceState* device;
};

using ClientBlendState = ClientStateRecord<GfxBlendStateDesc, DeviceBlendState>;
using ClientDepthState = ClientStateRecord<GfxDepthStateDesc, DeviceDepthState>;
using ClientStencilState = ClientStateRecord<GfxStencilStateDesc, DeviceStencilState>;
using ClientRasterState = ClientStateRecord<GfxRasterStateDesc, DeviceRasterState>;

// Callers hold it as a GfxBuffer*.
struct ClientBufferRecord
{
    GfxBufferDesc desc;
    void* writeMemory;
    uint32_t writeOffset;
    uint32_t writeSize;
    GfxBuffer* device;
};

// Callers hold it as a RenderSurfaceHandle: the head comes first and is the caller's view of the surface.
struct ClientSurfaceRecord
{
    RenderSurface head;
    RenderSurface* device;
    uint32_t word;
    int32_t contentsHint;
};
static_assert(sizeof(ClientSurfaceRecord) == 44, "the client surface record is 44 bytes");
static_assert(offsetof(ClientSurfaceRecord, head) == 0, "a record is used through its head");

enum ClientContentsHint : int32_t
{
    kContentsUnknown = 0,
    kContentsCleared = 1,
    kContentsDrawn = 2,
    kContentsLeftWithContents = 3,
};

inline ClientSurfaceRecord* AsClientSurface(RenderSurfaceHandle surface)
{
    return reinterpret_cast<ClientSurfaceRecord*>(surface);
}
inline ClientBufferRecord* AsClientBuffer(GfxBuffer* buffer)
{
    return reinterpret_cast<ClientBufferRecord*>(buffer);
}
// The back-end surface behind a record; null for no record.
inline RenderSurfaceHandle DeviceSurface(RenderSurfaceHandle surface)
{
    return surface != nullptr ? AsClientSurface(surface)->device : nullptr;
}
inline GfxBuffer* DeviceBuffer(GfxBuffer* buffer)
{
    return buffer != nullptr ? AsClientBuffer(buffer)->device : nullptr;
}

// A draw's streams with each client buffer record replaced by its back-end buffer; more streams than a
// draw normally has go to the heap.
struct DeviceVertexStreams
{
    DeviceVertexStreams(const GfxVertexStream* streams, int32_t count)
    {
        if (count > int32_t(std::size(fixed)))
        {
            heap.resize(size_t(count));
            data = heap.data();
        }
        for (int32_t i = 0; i < count; ++i)
            data[i] = {DeviceBuffer(streams[i].buffer), streams[i].stride};
    }
    GfxVertexStream fixed[8];
    std::vector<GfxVertexStream> heap;
    GfxVertexStream* data = fixed;
};

// Callers hold it as a GfxTimerQuery*.
struct ClientTimerQuery
{
    virtual ~ClientTimerQuery() = default;
    uint32_t zero = 0;
    GfxTimerQuery* device = nullptr;
};

// Callers hold it as a ComputeProgramHandle*.
struct ClientComputeProgram
{
    ComputeProgramHandle* device;
};
inline ComputeProgramHandle* DeviceComputeProgram(ComputeProgramHandle* program)
{
    return program != nullptr ? reinterpret_cast<ClientComputeProgram*>(program)->device : nullptr;
}

// Callers hold its address as a ComputeBufferID.
struct ClientConstantBuffer
{
    ComputeBufferID device;
    uint32_t size;
};
static_assert(sizeof(ClientConstantBuffer) == 8, "the client constant-buffer handle is two words");
inline ClientConstantBuffer* AsClientConstantBuffer(ComputeBufferID handle)
{
    return reinterpret_cast<ClientConstantBuffer*>(uintptr_t(uint32_t(handle)));
}

// Made by the shared cache of the clients; the back-end declaration is made on first use by whoever runs
// the draw (the worker, or the client on the direct path).
struct ClientVertexDeclaration : VertexDeclaration
{
    explicit ClientVertexDeclaration(const VertexChannelLayout& l) : layout(l) {}
    VertexDeclaration* device = nullptr;
    VertexChannelLayout layout;
};

// The back-end declaration of a client declaration, made on the device the first time it is needed.
inline VertexDeclaration* ResolveClientVertexDeclaration(GfxDevice& device, VertexDeclaration* declaration)
{
    if (declaration == nullptr)
        return nullptr;
    auto* record = static_cast<ClientVertexDeclaration*>(declaration);
    if (record->device == nullptr)
        record->device = device.GetVertexDeclaration(record->layout);
    return record->device;
}

// The one cache every client shares; the clients hold references and the last one destroys it.
class ClientVertexDeclarationCache : public VertexDeclarationCache
{
public:
    ~ClientVertexDeclarationCache() override { Clear(); }

    static ClientVertexDeclarationCache* AddReference();
    // Publishes pending entries, drops one reference and destroys the cache at the last.
    static void RemoveReference();
    static ClientVertexDeclarationCache* Get();
    static int32_t GetReferenceCount();

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelLayout& layout) override;
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override;
};
