#pragma once

// Turns a vertex layout into a device's declaration, making one per distinct layout. New declarations wait
// in a pending map under a lock; PublishPending moves them to the published map, which lookups read
// without locking. Publishing happens only where no other thread can be looking up (the device's own
// thread between frames, or shutdown), so the published map never changes under a reader.

#include "Runtime/Core/Containers/LabelledStlAllocator.h"
#include "Runtime/GfxDevice/GfxDeviceDescs.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>

class VertexDeclarationCache
{
public:
    VertexDeclarationCache() = default;
    // The declarations are not touched here: a derived cache calls Clear from its own destructor.
    virtual ~VertexDeclarationCache() = default;
    VertexDeclarationCache(const VertexDeclarationCache&) = delete;
    VertexDeclarationCache& operator=(const VertexDeclarationCache&) = delete;

    virtual VertexDeclaration* GetVertexDeclaration(const VertexChannelLayout& layout);

    void PublishPending();
    // Publishes, then destroys every declaration and empties both maps.
    void Clear();

    size_t GetPublishedCount() const { return m_Published.size(); }
    size_t GetPendingCount() const;

protected:
    virtual VertexDeclaration* CreateVertexDeclaration(const VertexChannelLayout& layout) = 0;
    virtual void DestroyVertexDeclaration(VertexDeclaration* declaration) = 0;

private:
    // The byte order of memcmp, a word at a time: the first differing word decides, its bytes taken in
    // address order (the player runs little-endian).
    struct LayoutLess
    {
        bool operator()(const VertexChannelLayout& a, const VertexChannelLayout& b) const
        {
            uint32_t left[8];
            uint32_t right[8];
            std::memcpy(left, &a, sizeof(left));
            std::memcpy(right, &b, sizeof(right));
            for (int i = 0; i < 8; ++i)
                if (left[i] != right[i])
                    return __builtin_bswap32(left[i]) < __builtin_bswap32(right[i]);
            return false;
        }
    };
    static_assert(sizeof(VertexChannelLayout) == 32, "eight words");
    using Map =
        std::map<VertexChannelLayout, VertexDeclaration*, LayoutLess,
                 LabelledStlAllocator<std::pair<const VertexChannelLayout, VertexDeclaration*>, kLabelVertexData>>;

    Map m_Published;
    Map m_Pending;
    mutable std::recursive_mutex m_Mutex;
};
