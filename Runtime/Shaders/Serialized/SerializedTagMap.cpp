#include "Runtime/Shaders/Serialized/SerializedTagMap.h"

namespace
{
using TextMap = std::map<EngineString, EngineString, std::less<EngineString>,
                         LabelledStlAllocator<std::pair<const EngineString, EngineString>, kLabelTempAlloc>>;
}

void SerializedTagMap::ToTexts(TextPairList<EngineString>& pairs) const
{
    TextMap texts;
    for (const auto& [tag, value] : tags)
        texts[GetShaderTagName(tag)] = GetShaderTagName(value);
    pairs.clear();
    pairs.reserve(texts.size());
    for (const auto& [tag, value] : texts)
    {
        TextPair<EngineString>& pair = pairs.emplace_back();
        pair.first = tag;
        pair.second = value;
    }
}

void SerializedTagMap::FromTexts(const TextPairList<EngineString>& pairs)
{
    TextMap texts;
    for (const TextPair<EngineString>& pair : pairs)
        texts.emplace(pair.first, pair.second);
    tags.clear();
    for (const auto& [tag, value] : texts)
        tags[GetOrCreateShaderTagId(tag)] = GetOrCreateShaderTagId(value);
}
