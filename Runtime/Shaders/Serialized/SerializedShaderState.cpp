#include "Runtime/Shaders/Serialized/SerializedShaderState.h"

bool SerializedShaderRTBlendState::operator==(const SerializedShaderRTBlendState& other) const
{
    return srcBlend == other.srcBlend && destBlend == other.destBlend && srcBlendAlpha == other.srcBlendAlpha &&
           destBlendAlpha == other.destBlendAlpha && blendOp == other.blendOp && blendOpAlpha == other.blendOpAlpha &&
           colMask == other.colMask;
}

bool SerializedShaderState::operator==(const SerializedShaderState& other) const
{
    for (int32_t i = 0; i < kSerializedRenderTargetCount; ++i)
    {
        if (!(rtBlend[i] == other.rtBlend[i]))
            return false;
    }
    return m_Name == other.m_Name && zTest == other.zTest && zWrite == other.zWrite && culling == other.culling &&
           offsetFactor == other.offsetFactor && offsetUnits == other.offsetUnits && alphaToMask == other.alphaToMask &&
           stencilOp == other.stencilOp && stencilOpFront == other.stencilOpFront &&
           stencilOpBack == other.stencilOpBack && stencilReadMask == other.stencilReadMask &&
           stencilWriteMask == other.stencilWriteMask && stencilRef == other.stencilRef && fogStart == other.fogStart &&
           fogEnd == other.fogEnd && fogDensity == other.fogDensity && fogColor == other.fogColor &&
           fogMode == other.fogMode && gpuProgramID == other.gpuProgramID && m_Tags == other.m_Tags &&
           m_LOD == other.m_LOD && lighting == other.lighting && rtSeparateBlend == other.rtSeparateBlend;
}
