#include "Runtime/Core/Text/ScrambledHex.h"

#include "Runtime/Core/Text/HexDigits.h"

namespace
{
const uint8_t kEmptyKeySubstitute = 0;

class KeyStream
{
public:
    KeyStream(const uint8_t* key, uint32_t keyLength)
        : m_Key(keyLength != 0 ? key : &kEmptyKeySubstitute), m_Length(keyLength != 0 ? keyLength : 1)
    {
    }
    explicit KeyStream(const EngineString& key) : KeyStream(reinterpret_cast<const uint8_t*>(key.data()), key.size()) {}
    uint8_t At(uint32_t i) const { return uint8_t(i + m_Key[i % m_Length]); }

private:
    const uint8_t* m_Key;
    uint32_t m_Length;
};
} // namespace

void ScrambleBytes(const uint8_t* key, uint32_t keyLength, const uint8_t* input, uint32_t count, uint8_t* output)
{
    KeyStream stream(key, keyLength);
    for (uint32_t i = 0; i < count; ++i)
        output[i] = input[i] ^ stream.At(i);
}

// Each byte is scrambled as it is written, so no intermediate buffer is needed.
void ScrambleToHex(const EngineString& key, const EngineString& data, EngineString& output)
{
    KeyStream stream(key);
    uint32_t count = data.size();
    const uint8_t* input = reinterpret_cast<const uint8_t*>(data.data());
    EngineString hex(output.GetLabel());
    if (count >= EngineString::npos / 2 || !hex.resize(2 * count))
        return;
    char* out = hex.MutableData();
    for (uint32_t i = 0; i < count; ++i)
    {
        uint8_t byte = input[i] ^ stream.At(i);
        out[2 * i] = kLowerHexDigits[byte >> 4];
        out[2 * i + 1] = kLowerHexDigits[byte & 15];
    }
    output = static_cast<EngineString&&>(hex);
}

void UnscrambleFromHex(const EngineString& key, const EngineString& text, EngineString& output)
{
    KeyStream stream(key);
    uint32_t count = text.size() / 2;
    const char* digits = text.data();
    EngineString bytes(output.GetLabel());
    if (!bytes.resize(count))
        return;
    char* out = bytes.MutableData();
    for (uint32_t i = 0; i < count; ++i)
    {
        uint8_t byte = uint8_t(HexDigitValueOrZero(digits[2 * i]) << 4 | HexDigitValueOrZero(digits[2 * i + 1]));
        out[i] = char(byte ^ stream.At(i));
    }
    output = static_cast<EngineString&&>(bytes);
}
