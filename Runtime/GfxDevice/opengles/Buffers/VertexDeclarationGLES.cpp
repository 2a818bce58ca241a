#include "Runtime/GfxDevice/opengles/Buffers/VertexDeclarationGLES.h"

#include "Runtime/Core/Memory/LabelledAllocation.h"

VertexDeclaration* VertexDeclarationCacheGLES::CreateVertexDeclaration(const VertexChannelLayout& layout)
{
    return VELTO_NEW(VertexDeclarationGLES, kLabelGfxDevice)(layout);
}

void VertexDeclarationCacheGLES::DestroyVertexDeclaration(VertexDeclaration* declaration)
{
    VELTO_DELETE(static_cast<VertexDeclarationGLES*>(declaration), kLabelGfxDevice);
}
