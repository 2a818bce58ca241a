#include "Runtime/Objects/SystemInfo/SystemLanguage.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::string Text(const EngineString& s)
{
    return std::string(s.data(), s.size());
}

TEST(SystemLanguageTest, NamesAndCodes)
{
    struct Case
    {
        int32_t language;
        const char* name;
        const char* code;
    };
    const Case cases[] = {
        {0, "Afrikaans", "af"},
        {31, "SerboCroatian", "hr"},
        {39, "Vietnamese", "vi"},
        {15, "German", "de"},
        {6, "Chinese", "zh"},
        {40, "", ""},
        {41, "", ""},
        {42, "", ""},
        {43, "", ""},
        {-1, "", ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Text(GetSystemLanguageName(c.language)), c.name) << c.language;
        EXPECT_EQ(Text(GetSystemLanguageCode(c.language)), c.code) << c.language;
    }
}

TEST(SystemLanguageTest, FromTag)
{
    struct Case
    {
        const char* tag;
        SystemLanguage expected;
    };
    const Case cases[] = {
        {"de_DE.UTF-8", kSystemLanguageGerman},
        // The script words are matched in lower case only.
        {"zh-Hans", kSystemLanguageChinese},
        {"zh_hans", kSystemLanguageChineseSimplified},
        {"zh_hant_TW", kSystemLanguageChineseTraditional},
        {"zh_hans_hant", kSystemLanguageChineseSimplified},
        {"sr_RS", kSystemLanguageSerboCroatian},
        // "hr" is the table's code of 31 but not a tag code.
        {"hr_HR", kSystemLanguageUnknown},
        {"d", kSystemLanguageUnknown},
        {"", kSystemLanguageUnknown},
        {"DE", kSystemLanguageUnknown},
        {"en", kSystemLanguageEnglish},
        {"vi_VN", kSystemLanguageVietnamese},
        // The search for "zh" comes between the two code lists.
        {"en_zh", kSystemLanguageChinese},
        {"ca_zh", kSystemLanguageCatalan},
        {"af_zh_hans", kSystemLanguageAfrikaans},
        {"xx_zh_hant", kSystemLanguageChineseTraditional},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SystemLanguageFromTag(EngineString(c.tag)), c.expected) << '"' << c.tag << '"';
}

TEST(SystemLanguageTest, EveryNamedLanguageCodeReadsBackExceptSerboCroatian)
{
    for (int32_t language = 0; language < 40; ++language)
    {
        SystemLanguage read = SystemLanguageFromTag(GetSystemLanguageCode(language));
        if (language == kSystemLanguageSerboCroatian)
            EXPECT_EQ(read, kSystemLanguageUnknown);
        else
            EXPECT_EQ(read, language) << Text(GetSystemLanguageCode(language));
    }
}
} // namespace
