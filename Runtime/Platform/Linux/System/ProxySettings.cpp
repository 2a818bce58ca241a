#include "Runtime/Platform/Linux/System/ProxySettings.h"

#include <cstdlib>
#include <cstring>

namespace
{
const char* FirstSet(const char* upper, const char* lower)
{
    const char* value = std::getenv(upper);
    return value != nullptr ? value : std::getenv(lower);
}

bool ProxyFromVariables(const char* upper, const char* lower, EngineString& proxy, EngineString& credentials)
{
    const char* value = FirstSet(upper, lower);
    return value != nullptr && ParseProxyString(EngineString(value), proxy, credentials);
}
} // namespace

bool GetProxyForURL(const EngineString& url, EngineString& proxy, EngineString& credentials)
{
    if (url.size() < 7)
        return false;
    if (url.Find("http://") == 0)
        return ProxyFromVariables("HTTP_PROXY", "http_proxy", proxy, credentials);
    if (url.size() < 8)
        return false;
    if (url.Find("https://") == 0)
        return ProxyFromVariables("HTTPS_PROXY", "https_proxy", proxy, credentials);
    return false;
}

bool ParseProxyString(const EngineString& text, EngineString& proxy, EngineString& credentials)
{
    if (text.size() < 3)
        return false;
    uint32_t scheme = text.Find("://");
    if (scheme == EngineString::npos)
        return false;
    uint32_t start = scheme + 3;
    uint32_t at = start < text.size() ? text.Find('@', start) : EngineString::npos;
    if (at == EngineString::npos)
    {
        proxy = text;
        return true;
    }
    credentials = text.substr(start, at - start);
    proxy = text.substr(0, start);
    proxy.append(text.substr(at + 1));
    return true;
}
