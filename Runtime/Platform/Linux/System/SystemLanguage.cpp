#include "Runtime/Platform/Linux/System/SystemLanguage.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace
{
std::atomic<int32_t> g_Language{-1};

struct LanguageCode
{
    const char* code;
    SystemLanguage value;
};

// Compared in this order; "iw" and "in" are the older codes of Hebrew and Indonesian.
constexpr LanguageCode kLanguageCodes[] = {
    {"af", 0},  {"ar", 1},  {"eu", 2},  {"be", 3},  {"bg", 4},  {"ca", 5},  {"zh", 6},  {"hr", 31}, {"cs", 7},
    {"da", 8},  {"nl", 9},  {"en", 10}, {"et", 11}, {"fo", 12}, {"fi", 13}, {"fr", 14}, {"de", 15}, {"el", 16},
    {"he", 17}, {"iw", 17}, {"hu", 18}, {"is", 19}, {"id", 20}, {"in", 20}, {"it", 21}, {"ja", 22}, {"ko", 23},
    {"lv", 24}, {"lt", 25}, {"no", 26}, {"pl", 27}, {"pt", 28}, {"ro", 29}, {"ru", 30}, {"sr", 31}, {"sk", 32},
    {"sl", 33}, {"es", 34}, {"sv", 35}, {"th", 36}, {"tr", 37}, {"uk", 38}, {"vi", 39},
};
} // namespace

EngineString GetLocaleLanguageCode()
{
    const char* value = nullptr;
    for (const char* name : {"LC_MESSAGES", "LC_ALL", "LANG"})
        if ((value = std::getenv(name)) != nullptr)
            break;
    if (value != nullptr && std::strlen(value) > 1)
        return EngineString(value, 2);
    return EngineString("en");
}

SystemLanguage GetSystemLanguage()
{
    int32_t known = g_Language.load(std::memory_order_relaxed);
    if (known != -1)
        return known;
    g_Language.store(kSystemLanguageUnknown, std::memory_order_relaxed);
    EngineString code = GetLocaleLanguageCode();
    for (const LanguageCode& entry : kLanguageCodes)
        if (code == entry.code)
        {
            g_Language.store(entry.value, std::memory_order_relaxed);
            break;
        }
    return g_Language.load(std::memory_order_relaxed);
}

void ResetSystemLanguage()
{
    g_Language.store(-1, std::memory_order_relaxed);
}
