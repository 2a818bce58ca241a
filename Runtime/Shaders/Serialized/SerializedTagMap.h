#pragma once

// Tags of a subshader, pass or state block: held as tag ids (name id to value id), stored as texts.

#include "Runtime/Core/Containers/LabelledStlAllocator.h"
#include "Runtime/Shaders/Serialized/SerializedShaderTransfer.h"
#include "Runtime/Shaders/Tags/ShaderTags.h"

#include <functional>
#include <map>
#include <utility>

class SerializedTagMap
{
public:
    using TagIdMap = std::map<ShaderTagID, ShaderTagID, std::less<ShaderTagID>,
                              LabelledStlAllocator<std::pair<const ShaderTagID, ShaderTagID>, kLabelShader>>;

    static const char* GetSerializedTypeName() { return "SerializedTagMap"; }
    static constexpr bool kSerializeHasNoReferences = true;

    // Writers store the texts sorted by tag text (two ids of one text keep the later value, in id
    // order); readers turn the texts back into ids, a repeated stored text keeping its first value.
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer);

    bool operator==(const SerializedTagMap& other) const { return tags == other.tags; }

    TagIdMap tags;

private:
    void ToTexts(TextPairList<EngineString>& pairs) const;
    void FromTexts(const TextPairList<EngineString>& pairs);
};

template <class TransferFunction>
void SerializedTagMap::Serialize(TransferFunction& transfer)
{
    TextPairList<EngineString> pairs;
    if constexpr (TransferFunction::kIsWriting)
        ToTexts(pairs);
    // Two length words at least per stored pair.
    bool found = TransferTextPairs(transfer, pairs, "tags", 8);
    if constexpr (TransferFunction::kIsReading)
    {
        if (found)
            FromTexts(pairs);
    }
}
