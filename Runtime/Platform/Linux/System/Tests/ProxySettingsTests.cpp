#include "Runtime/Platform/Linux/System/ProxySettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
constexpr const char* kNames[] = {"HTTP_PROXY", "http_proxy", "HTTPS_PROXY", "https_proxy"};

class ProxySettingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        for (int i = 0; i < 4; ++i)
        {
            const char* v = std::getenv(kNames[i]);
            m_Had[i] = v != nullptr;
            m_Saved[i] = v != nullptr ? v : "";
            unsetenv(kNames[i]);
        }
    }
    void TearDown() override
    {
        for (int i = 0; i < 4; ++i)
            if (m_Had[i])
                setenv(kNames[i], m_Saved[i].c_str(), 1);
            else
                unsetenv(kNames[i]);
    }
    bool m_Had[4];
    std::string m_Saved[4];
};

struct Answer
{
    bool applies;
    std::string proxy;
    std::string credentials;
};

Answer Ask(const char* url)
{
    EngineString proxy;
    EngineString credentials;
    bool applies = GetProxyForURL(EngineString(url), proxy, credentials);
    return {applies, proxy.c_str(), credentials.c_str()};
}
} // namespace

TEST_F(ProxySettingsTest, ValuesOfTheHttpVariable)
{
    struct Case
    {
        const char* value;
        Answer expected;
    };
    const Case cases[] = {
        {"http://user:pw@host:3128", {true, "http://host:3128", "user:pw"}},
        {"http://user:p@ss@host:3128", {true, "http://ss@host:3128", "user:p"}},
        {"http://host:3128", {true, "http://host:3128", ""}},
        {"socks5://host:1080", {true, "socks5://host:1080", ""}},
        {"host:3128", {false, "", ""}},
        {"", {false, "", ""}},
        {"a:", {false, "", ""}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        setenv("HTTP_PROXY", c.value, 1);
        Answer a = Ask("http://example.com/");
        EXPECT_EQ(a.applies, c.expected.applies);
        EXPECT_EQ(a.proxy, c.expected.proxy);
        EXPECT_EQ(a.credentials, c.expected.credentials);
    }
}

TEST_F(ProxySettingsTest, WhichVariableCountsForWhichUrl)
{
    setenv("http_proxy", "http://lower:1", 1);
    EXPECT_EQ(Ask("http://example.com/").proxy, "http://lower:1");
    setenv("HTTP_PROXY", "http://upper:2", 1);
    EXPECT_EQ(Ask("http://example.com/").proxy, "http://upper:2");

    // The https variables alone count for https URLs; scheme tests are exact and at the start only.
    EXPECT_FALSE(Ask("https://example.com/").applies);
    EXPECT_FALSE(Ask("HTTP://example.com/").applies);
    EXPECT_FALSE(Ask("ftp://x/http://example.com/").applies);
    EXPECT_FALSE(Ask("http:/").applies);
    setenv("https_proxy", "http://secure:3", 1);
    EXPECT_EQ(Ask("https://example.com/").proxy, "http://secure:3");
    setenv("HTTPS_PROXY", "http://u:p@secure:4", 1);
    Answer a = Ask("https://example.com/");
    EXPECT_EQ(a.proxy, "http://secure:4");
    EXPECT_EQ(a.credentials, "u:p");
}

TEST(ProxyString, RefusedTextsLeaveTheOutputsAlone)
{
    EngineString proxy("before");
    EngineString credentials("kept");
    EXPECT_FALSE(ParseProxyString(EngineString("host:3128"), proxy, credentials));
    EXPECT_TRUE(ParseProxyString(EngineString("http://"), proxy, credentials));
    EXPECT_EQ(std::string(proxy.c_str()), "http://");
    EXPECT_EQ(std::string(credentials.c_str()), "kept");
}
