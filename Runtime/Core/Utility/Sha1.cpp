#include "Runtime/Core/Utility/Sha1.h"

#include "Runtime/Core/Logging/LogMessage.h"

#include <openssl/evp.h>

EngineString ComputeSHA1Hex(const char* characters, uint32_t length)
{
    static const char kDigits[] = "0123456789abcdef";
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    static const char kEmpty = 0;
    const void* bytes = characters != nullptr ? characters : &kEmpty;
    if (characters == nullptr)
        length = 0;
    if (EVP_Digest(bytes, length, digest, &digestLength, EVP_sha1(), nullptr) != 1 || digestLength != 20)
    {
        LogMessage("SHA-1 digest failed", 0, "", 0, kLogModeError);
        return EngineString();
    }
    char text[40];
    for (unsigned int i = 0; i < 20; ++i)
    {
        text[i * 2] = kDigits[digest[i] >> 4];
        text[i * 2 + 1] = kDigits[digest[i] & 15];
    }
    return EngineString(text, 40);
}
