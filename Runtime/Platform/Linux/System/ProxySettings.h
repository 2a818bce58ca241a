#pragma once

// The proxy of a web request from the desktop's environment variables: "HTTP_PROXY" / "http_proxy" for
// http:// URLs, "HTTPS_PROXY" / "https_proxy" for https:// ones. Credentials written into the variable
// are split off. Proxy values and credentials are secrets: nothing here logs them.

#include "Runtime/Core/Text/EngineString.h"

// True when a proxy applies; proxy and (when the variable holds them) credentials are written only then.
bool GetProxyForURL(const EngineString& url, EngineString& proxy, EngineString& credentials);
// True when the text has a scheme ("://"); "user:password@" after it moves into credentials.
bool ParseProxyString(const EngineString& text, EngineString& proxy, EngineString& credentials);
