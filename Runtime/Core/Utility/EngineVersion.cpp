#include "Runtime/Core/Utility/EngineVersion.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Core/Text/VersionTexts.h"

namespace
{
constexpr int32_t kLargestNumber = 0x7FFFFFFF;

class VersionParser
{
public:
    explicit VersionParser(const char* text) : m_Text(text) {}

    bool Number(int32_t& value)
    {
        if (*m_Text == '\0')
            return true;
        if (!IsDigit(*m_Text))
            return Fail("number digit(0 - 9)");
        int64_t accumulated = 0;
        for (; IsDigit(*m_Text); ++m_Text)
        {
            // Saturate rather than overflow: a stored text can hold any digits.
            accumulated = accumulated * 10 + (*m_Text - '0');
            if (accumulated > kLargestNumber)
                accumulated = kLargestNumber;
        }
        value = int32_t(accumulated);
        return true;
    }

    bool Separator()
    {
        if (*m_Text == '\0')
            return true;
        if (*m_Text != '.')
            return Fail("separator (.)");
        ++m_Text;
        return true;
    }

    // False when parsing ends here, on an error or after the letter x.
    bool ReleaseType(int32_t& releaseType)
    {
        char c = *m_Text;
        if (c == '\0')
        {
            releaseType = EngineVersion::kFinal;
            return true;
        }
        switch (c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c)
        {
        case 'a':
            releaseType = EngineVersion::kAlpha;
            break;
        case 'b':
            releaseType = EngineVersion::kBeta;
            break;
        case 'f':
            releaseType = EngineVersion::kFinal;
            break;
        case 'p':
            releaseType = EngineVersion::kPatch;
            break;
        case 'x':
            releaseType = EngineVersion::kExperimental;
            return false;
        default:
            return Fail("release type(a|b|f|p|x)");
        }
        ++m_Text;
        return true;
    }

private:
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

    bool Fail(const char* expected)
    {
        EngineString message =
            FormatString("Invalid version provided - %s or end of string expected, got %c", expected, *m_Text);
        LogMessage(message.c_str(), 0, "", __LINE__, kLogModeError);
        return false;
    }

    const char* m_Text;
};
} // namespace

EngineVersion::EngineVersion(const char* text)
{
    VersionParser parser(text);
    parser.Number(majorNumber) && parser.Separator() && parser.Number(minorNumber) && parser.Separator() &&
        parser.Number(revision) && parser.ReleaseType(releaseType) && parser.Number(build);
}

bool EngineVersion::operator==(const EngineVersion& other) const
{
    return majorNumber == other.majorNumber && minorNumber == other.minorNumber && revision == other.revision &&
           releaseType == other.releaseType && build == other.build;
}

bool EngineVersion::operator<(const EngineVersion& other) const
{
    const int32_t left[] = {majorNumber, minorNumber, revision, releaseType, build};
    const int32_t right[] = {other.majorNumber, other.minorNumber, other.revision, other.releaseType, other.build};
    for (int i = 0; i < 5; ++i)
    {
        if (left[i] != right[i])
            return left[i] < right[i];
    }
    return false;
}

// The text after the build number (the source revision) is ignored by the parser.
const EngineVersion CurrentEngineVersion(GetVersionWithRevision());

EngineString UnknownValueToString(int32_t value)
{
    return FormatString("UNKNOWN:%i", value);
}
