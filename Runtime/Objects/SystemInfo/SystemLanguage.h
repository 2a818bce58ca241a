#pragma once

// The script-visible language values with their English names and two-letter codes, and the reading of
// a language tag ("de_DE.UTF-8", "zh-Hans") as one of them. The platform layer's own locale table is a
// separate mapping with results of its own.

#include "Runtime/Core/Text/EngineString.h"

#include <cstdint>

enum SystemLanguage : int32_t
{
    kSystemLanguageAfrikaans = 0,
    kSystemLanguageArabic = 1,
    kSystemLanguageBasque = 2,
    kSystemLanguageBelarusian = 3,
    kSystemLanguageBulgarian = 4,
    kSystemLanguageCatalan = 5,
    kSystemLanguageChinese = 6,
    kSystemLanguageCzech = 7,
    kSystemLanguageDanish = 8,
    kSystemLanguageDutch = 9,
    kSystemLanguageEnglish = 10,
    kSystemLanguageEstonian = 11,
    kSystemLanguageFaroese = 12,
    kSystemLanguageFinnish = 13,
    kSystemLanguageFrench = 14,
    kSystemLanguageGerman = 15,
    kSystemLanguageGreek = 16,
    kSystemLanguageHebrew = 17,
    kSystemLanguageHungarian = 18,
    kSystemLanguageIcelandic = 19,
    kSystemLanguageIndonesian = 20,
    kSystemLanguageItalian = 21,
    kSystemLanguageJapanese = 22,
    kSystemLanguageKorean = 23,
    kSystemLanguageLatvian = 24,
    kSystemLanguageLithuanian = 25,
    kSystemLanguageNorwegian = 26,
    kSystemLanguagePolish = 27,
    kSystemLanguagePortuguese = 28,
    kSystemLanguageRomanian = 29,
    kSystemLanguageRussian = 30,
    kSystemLanguageSerboCroatian = 31,
    kSystemLanguageSlovak = 32,
    kSystemLanguageSlovenian = 33,
    kSystemLanguageSpanish = 34,
    kSystemLanguageSwedish = 35,
    kSystemLanguageThai = 36,
    kSystemLanguageTurkish = 37,
    kSystemLanguageUkrainian = 38,
    kSystemLanguageVietnamese = 39,
    kSystemLanguageChineseSimplified = 40,
    kSystemLanguageChineseTraditional = 41,
    // Whenever the language cannot be determined.
    kSystemLanguageUnknown = 42,
};

// Both empty outside 0 to 39: the two Chinese scripts and the unknown language have neither.
EngineString GetSystemLanguageName(int32_t language);
EngineString GetSystemLanguageCode(int32_t language);

// Case-sensitive: only lower-case codes at the start of the tag match, and "zh" anywhere in it.
SystemLanguage SystemLanguageFromTag(const EngineString& tag);
