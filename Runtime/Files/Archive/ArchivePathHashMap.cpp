#include "Runtime/Files/Archive/ArchivePathHashMap.h"

#include <xxhash.h>

#include <cstring>

namespace
{
constexpr uint32_t kArchivePathHashSeed = 0x8f37154b;
} // namespace

uint32_t HashArchivePath(const char* characters, uint32_t length)
{
    return XXH32(characters, length, kArchivePathHashSeed);
}

size_t ArchivePathHash::operator()(const EngineString& key) const
{
    return HashArchivePath(key.c_str(), key.size());
}

bool IsReservedArchivePathKey(const char* key)
{
    return key[0] == '\0' || std::strcmp(key, "<>") == 0;
}
