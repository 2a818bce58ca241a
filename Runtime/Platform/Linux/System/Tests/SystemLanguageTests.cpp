#include "Runtime/Platform/Linux/System/SystemLanguage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
constexpr const char* kNames[] = {"LC_MESSAGES", "LC_ALL", "LANG"};

class SystemLanguageTest : public testing::Test
{
protected:
    void SetUp() override
    {
        for (int i = 0; i < 3; ++i)
        {
            const char* v = std::getenv(kNames[i]);
            m_Had[i] = v != nullptr;
            m_Saved[i] = v != nullptr ? v : "";
        }
    }
    void TearDown() override
    {
        for (int i = 0; i < 3; ++i)
            if (m_Had[i])
                setenv(kNames[i], m_Saved[i].c_str(), 1);
            else
                unsetenv(kNames[i]);
        ResetSystemLanguage();
    }
    bool m_Had[3];
    std::string m_Saved[3];
};
} // namespace

TEST_F(SystemLanguageTest, LanguageFromTheFirstLocaleVariableSet)
{
    struct Case
    {
        const char* messages; // null: unset
        const char* all;
        const char* lang;
        SystemLanguage expected;
    };
    const Case cases[] = {
        {nullptr, "de_DE.UTF-8", "fr_FR.UTF-8", 15},
        {"", "de_DE.UTF-8", "fr_FR.UTF-8", 10},
        {"", nullptr, "fr_FR.UTF-8", 10},
        {nullptr, nullptr, "C", 10},
        {nullptr, nullptr, "POSIX", 42},
        {nullptr, nullptr, "DE_DE", 42},
        {nullptr, nullptr, "zh_TW.UTF-8", 6},
        {nullptr, nullptr, "zh_CN.UTF-8", 6},
        {nullptr, nullptr, "nb_NO.UTF-8", 42},
        {"no_NO", nullptr, nullptr, 26},
        {nullptr, nullptr, "hr_HR", 31},
        {nullptr, nullptr, "iw_IL", 17},
        {nullptr, nullptr, nullptr, 10},
    };
    for (const Case& c : cases)
    {
        const char* values[] = {c.messages, c.all, c.lang};
        for (int i = 0; i < 3; ++i)
            if (values[i] != nullptr)
                setenv(kNames[i], values[i], 1);
            else
                unsetenv(kNames[i]);
        ResetSystemLanguage();
        EXPECT_EQ(GetSystemLanguage(), c.expected) << (c.lang ? c.lang : "") << " " << (c.all ? c.all : "");
    }
}

TEST_F(SystemLanguageTest, AnswerIsKeptForTheProcess)
{
    unsetenv("LC_MESSAGES");
    unsetenv("LC_ALL");
    setenv("LANG", "ja_JP.UTF-8", 1);
    ResetSystemLanguage();
    EXPECT_EQ(GetSystemLanguage(), 22);
    setenv("LANG", "ko_KR.UTF-8", 1);
    EXPECT_EQ(GetSystemLanguage(), 22);
    EXPECT_EQ(std::string(GetLocaleLanguageCode().c_str()), "ko");
}
