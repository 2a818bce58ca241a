#include "Runtime/Core/Text/VersionTexts.h"

#include "BuildVersionValues.h"

namespace
{
constexpr uint32_t HexPrefixValue(const char* digits, int count)
{
    uint32_t value = 0;
    for (int i = 0; i < count; ++i)
    {
        char c = digits[i];
        value = value * 16 + uint32_t(c <= '9' ? c - '0' : c - 'a' + 10);
    }
    return value;
}

constexpr uint32_t kSourceRevisionNumber = HexPrefixValue(VELTO_BUILD_SOURCE_REVISION, 6);
static_assert(sizeof(VELTO_BUILD_SOURCE_REVISION) == 13, "the source revision is 12 digits");
} // namespace

const char* GetVersionText()
{
    return VELTO_BUILD_VERSION;
}

const char* GetVersionBranch()
{
    return VELTO_BUILD_MAJOR_MINOR "/" VELTO_BUILD_SOURCE_BRANCH;
}

const char* GetVersionWithRevision()
{
    return VELTO_BUILD_VERSION " (" VELTO_BUILD_SOURCE_REVISION ")";
}

const char* GetVersionRevisionTag()
{
    return VELTO_BUILD_VERSION "_" VELTO_BUILD_SOURCE_REVISION;
}

uint64_t GetBuildTime()
{
    return VELTO_BUILD_TIME_SECONDS;
}

uint32_t GetSourceRevisionNumber()
{
    return kSourceRevisionNumber;
}
