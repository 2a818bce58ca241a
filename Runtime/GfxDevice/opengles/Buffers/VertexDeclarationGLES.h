#pragma once

// The GL device's vertex declarations: GL has no declaration object, so a declaration is the layout the
// vertex input reads when a draw binds its attributes. One object per distinct layout, so callers may
// compare declarations by pointer.

#include "Runtime/GfxDevice/GfxDeviceDescs.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"

struct VertexDeclarationGLES : VertexDeclaration
{
    explicit VertexDeclarationGLES(const VertexChannelLayout& channels) : layout(channels) {}
    VertexChannelLayout layout;
};

class VertexDeclarationCacheGLES : public VertexDeclarationCache
{
public:
    ~VertexDeclarationCacheGLES() override { Clear(); }

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelLayout& layout) override;
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override;
};
