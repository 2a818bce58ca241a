#include "Runtime/Shaders/Serialized/ParserBindChannels.h"

#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Shaders/Serialized/ShaderErrors.h"

bool IsValidChannelBinding(int32_t source, int32_t target, ShaderErrors* errors)
{
    bool valid = target == -1 || (target >= 12 && target <= 27) || (source == 0 && target == 0) ||
                 (source == 1 && target == 2) || (source == 2 && target == 1) ||
                 (source >= 3 && source <= 7 && target >= 3 && target <= 11);
    if (!valid && errors != nullptr)
        errors->AddShaderError(FormatString("Invalid channel binding (%d to %d)", source, target), 0, false);
    return valid;
}

void ParserBindChannels::Bind(int32_t source, int32_t target, bool validate, ShaderErrors* errors)
{
    if (validate && !IsValidChannelBinding(source, target, errors))
        return;
    BindUnchecked(source, target);
}

void ParserBindChannels::BindAll(const ParserBindChannels& other)
{
    for (const ShaderBindChannel& channel : other.m_Channels)
    {
        if (channel.source != -1)
            BindUnchecked(channel.source, channel.target);
    }
}

void ParserBindChannels::BindUnchecked(int32_t source, int32_t target)
{
    if (target != -1)
    {
        bool replaced = false;
        for (ShaderBindChannel& channel : m_Channels)
        {
            if (channel.target == target)
            {
                channel.source = source;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            m_Channels.push_back(ShaderBindChannel{source, target});
    }
    // Sources come unchecked from blobs and files: a negative one must not become a negative shift.
    m_SourceMap |= 1u << (uint32_t(source) & 31u);
}
