#pragma once

// The user's language from the locale variables, as a SystemLanguage value; worked out once per process.

#include "Runtime/Core/Text/EngineString.h"

#include <cstdint>

// 0..39 name languages; 42 is a language not recognised.
using SystemLanguage = int32_t;
constexpr SystemLanguage kSystemLanguageUnknown = 42;

// The first two characters of the first of LC_MESSAGES, LC_ALL, LANG that is set (an empty one ends the
// search too), or "en".
EngineString GetLocaleLanguageCode();
SystemLanguage GetSystemLanguage();

// Forgets the kept answer (tests).
void ResetSystemLanguage();
