#pragma once

// The GL device's vertex declaration: the layout itself, which the draw hands to the vertex input
// set-up. One per distinct layout, kept until the device goes.

#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"

struct VertexDeclarationGLES : VertexDeclaration
{
    explicit VertexDeclarationGLES(const VertexChannelLayout& source) : layout(source) {}
    VertexChannelLayout layout;
};

class VertexDeclarationCacheGLES : public VertexDeclarationCache
{
public:
    ~VertexDeclarationCacheGLES() override { Clear(); }

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelLayout& layout) override
    {
        return VELTO_NEW(VertexDeclarationGLES, kLabelVertexData)(layout);
    }
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override
    {
        auto* object = static_cast<VertexDeclarationGLES*>(declaration);
        VELTO_DELETE(object, kLabelVertexData);
    }
};
