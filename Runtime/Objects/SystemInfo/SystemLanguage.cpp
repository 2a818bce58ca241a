#include "Runtime/Objects/SystemInfo/SystemLanguage.h"

#include <cstring>

namespace
{
struct LanguageEntry
{
    const char* name;
    const char* code;
};

// Indexed by value. Serbo-Croatian carries the code "hr", though tags read "sr" as it.
constexpr LanguageEntry kLanguages[] = {
    {"Afrikaans", "af"},  {"Arabic", "ar"},        {"Basque", "eu"},   {"Belarusian", "be"}, {"Bulgarian", "bg"},
    {"Catalan", "ca"},    {"Chinese", "zh"},       {"Czech", "cs"},    {"Danish", "da"},     {"Dutch", "nl"},
    {"English", "en"},    {"Estonian", "et"},      {"Faroese", "fo"},  {"Finnish", "fi"},    {"French", "fr"},
    {"German", "de"},     {"Greek", "el"},         {"Hebrew", "he"},   {"Hungarian", "hu"},  {"Icelandic", "is"},
    {"Indonesian", "id"}, {"Italian", "it"},       {"Japanese", "ja"}, {"Korean", "ko"},     {"Latvian", "lv"},
    {"Lithuanian", "lt"}, {"Norwegian", "no"},     {"Polish", "pl"},   {"Portuguese", "pt"}, {"Romanian", "ro"},
    {"Russian", "ru"},    {"SerboCroatian", "hr"}, {"Slovak", "sk"},   {"Slovenian", "sl"},  {"Spanish", "es"},
    {"Swedish", "sv"},    {"Thai", "th"},          {"Turkish", "tr"},  {"Ukrainian", "uk"},  {"Vietnamese", "vi"},
};
constexpr int32_t kNamedLanguageCount = int32_t(sizeof(kLanguages) / sizeof(kLanguages[0]));
static_assert(kNamedLanguageCount == 40);

struct TagCode
{
    const char* code;
    SystemLanguage language;
};

// Tested before the search for "zh", so that "ca_zh" stays Catalan while "en_zh" becomes Chinese.
constexpr TagCode kCodesBeforeChinese[] = {
    {"af", kSystemLanguageAfrikaans},  {"ar", kSystemLanguageArabic},    {"eu", kSystemLanguageBasque},
    {"be", kSystemLanguageBelarusian}, {"bg", kSystemLanguageBulgarian}, {"ca", kSystemLanguageCatalan},
};

constexpr TagCode kCodesAfterChinese[] = {
    {"cs", kSystemLanguageCzech},         {"da", kSystemLanguageDanish},     {"nl", kSystemLanguageDutch},
    {"en", kSystemLanguageEnglish},       {"et", kSystemLanguageEstonian},   {"fo", kSystemLanguageFaroese},
    {"fi", kSystemLanguageFinnish},       {"fr", kSystemLanguageFrench},     {"de", kSystemLanguageGerman},
    {"el", kSystemLanguageGreek},         {"he", kSystemLanguageHebrew},     {"hu", kSystemLanguageHungarian},
    {"is", kSystemLanguageIcelandic},     {"id", kSystemLanguageIndonesian}, {"it", kSystemLanguageItalian},
    {"ja", kSystemLanguageJapanese},      {"ko", kSystemLanguageKorean},     {"lv", kSystemLanguageLatvian},
    {"lt", kSystemLanguageLithuanian},    {"no", kSystemLanguageNorwegian},  {"pl", kSystemLanguagePolish},
    {"pt", kSystemLanguagePortuguese},    {"ro", kSystemLanguageRomanian},   {"ru", kSystemLanguageRussian},
    {"sr", kSystemLanguageSerboCroatian}, {"sk", kSystemLanguageSlovak},     {"sl", kSystemLanguageSlovenian},
    {"es", kSystemLanguageSpanish},       {"sv", kSystemLanguageSwedish},    {"th", kSystemLanguageThai},
    {"tr", kSystemLanguageTurkish},       {"uk", kSystemLanguageUkrainian},  {"vi", kSystemLanguageVietnamese},
};

EngineString StaticText(const char* text)
{
    return EngineString::Reference(text, uint32_t(std::strlen(text)));
}

// Every code has two characters, so a tag's first two characters (all of a shorter tag) equal a code
// only when the tag has at least two and they are the code's.
bool StartsWithCode(const EngineString& tag, const char* code)
{
    return tag.size() >= 2 && tag[0] == code[0] && tag[1] == code[1];
}

template <size_t N>
bool FindCode(const EngineString& tag, const TagCode (&codes)[N], SystemLanguage& language)
{
    for (const TagCode& entry : codes)
    {
        if (StartsWithCode(tag, entry.code))
        {
            language = entry.language;
            return true;
        }
    }
    return false;
}
} // namespace

EngineString GetSystemLanguageName(int32_t language)
{
    if (language < 0 || language >= kNamedLanguageCount)
        return EngineString();
    return StaticText(kLanguages[language].name);
}

EngineString GetSystemLanguageCode(int32_t language)
{
    if (language < 0 || language >= kNamedLanguageCount)
        return EngineString();
    return StaticText(kLanguages[language].code);
}

SystemLanguage SystemLanguageFromTag(const EngineString& tag)
{
    SystemLanguage language = kSystemLanguageUnknown;
    if (FindCode(tag, kCodesBeforeChinese, language))
        return language;
    if (tag.Find("zh") != EngineString::npos)
    {
        if (tag.Find("hans") != EngineString::npos)
            return kSystemLanguageChineseSimplified;
        if (tag.Find("hant") != EngineString::npos)
            return kSystemLanguageChineseTraditional;
        return kSystemLanguageChinese;
    }
    if (FindCode(tag, kCodesAfterChinese, language))
        return language;
    return kSystemLanguageUnknown;
}
