#pragma once

// The vertex input bindings of one program variant: which vertex channel arrives at which program input,
// and the set of source channels the program reads. Stored as pairs of signed bytes, held as 32-bit
// values.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Serialization/Transfer/TransferBase.h"

#include <cstdint>

class ShaderErrors;

struct ShaderBindChannel
{
    // A vertex channel: 0 vertex, 1 normal, 2 colour, 3 to 6 texture coordinates 0 to 3, 7 tangent.
    int32_t source = -1;
    // A program input slot 0 to 27, or -1 for none.
    int32_t target = -1;

    static const char* GetSerializedTypeName() { return "ShaderBindChannel"; }
    static constexpr bool kSerializeHasNoReferences = true;
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer);
};

// True when the pair may be bound; otherwise "Invalid channel binding (%d to %d)" goes to errors (when
// given) as an error on line 0.
bool IsValidChannelBinding(int32_t source, int32_t target, ShaderErrors* errors);

class ParserBindChannels
{
public:
    static const char* GetSerializedTypeName() { return "ParserBindChannels"; }
    static constexpr bool kSerializeHasNoReferences = true;

    // At most one entry per target, kept where the target was first bound; a later source replaces the
    // earlier one. The source's bit (taken modulo 32) is set whatever the target; with validate, an
    // invalid pair changes nothing.
    void Bind(int32_t source, int32_t target, bool validate, ShaderErrors* errors);
    // Every pair of the other list in order, without validation; pairs without a source are skipped.
    void BindAll(const ParserBindChannels& other);

    template <class TransferFunction>
    void Serialize(TransferFunction& transfer);

    dynamic_array<ShaderBindChannel> m_Channels{kLabelShader};
    // Bit s set once source channel s has been bound; never cleared by binding.
    uint32_t m_SourceMap = 0;

private:
    void BindUnchecked(int32_t source, int32_t target);
};

template <class TransferFunction>
void ShaderBindChannel::Serialize(TransferFunction& transfer)
{
    // One signed byte each on disk: sign-extended when read, the low byte written.
    int8_t storedSource = int8_t(source);
    int8_t storedTarget = int8_t(target);
    transfer.Transfer(storedSource, "source");
    transfer.Transfer(storedTarget, "target");
    if constexpr (TransferFunction::kIsReading)
    {
        source = storedSource;
        target = storedTarget;
    }
}

template <class TransferFunction>
void ParserBindChannels::Serialize(TransferFunction& transfer)
{
    transfer.Transfer(m_Channels, "m_Channels");
    int32_t sourceMap = int32_t(m_SourceMap);
    transfer.Transfer(sourceMap, "m_SourceMap");
    if constexpr (TransferFunction::kIsReading)
        m_SourceMap = uint32_t(sourceMap);
}
