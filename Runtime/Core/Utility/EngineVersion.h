#pragma once

// Engine version numbers such as 5.0.0a1, parsed into five integers so that versions order. Data
// written by other engine versions is compared with fixed versions through this type.

#include "Runtime/Core/Text/EngineString.h"

#include <cstdint>

struct EngineVersion
{
    enum ReleaseType : int32_t
    {
        kAlpha = 0,
        kBeta = 1,
        kFinal = 2,
        kPatch = 3,
        kExperimental = 4,
    };

    // Fields in the order of comparison.
    int32_t majorNumber = 0;
    int32_t minorNumber = 0;
    int32_t revision = 0;
    int32_t releaseType = 0;
    int32_t build = 0;

    EngineVersion() = default;
    // Parses "major.minor.revision", a letter a, b, f, p or x (either case) and a build number; a missing
    // tail reads as zeros with the letter f, and text after the build number is ignored. A malformed
    // text logs one error and keeps the fields read before the fault, the others 0. Numbers saturate at
    // 2,147,483,647.
    explicit EngineVersion(const char* text);

    bool operator==(const EngineVersion& other) const;
    bool operator!=(const EngineVersion& other) const { return !(*this == other); }
    bool operator<(const EngineVersion& other) const;
    bool operator>(const EngineVersion& other) const { return other < *this; }
};

// This build's version, parsed from GetVersionWithRevision once during static initialisation.
extern const EngineVersion CurrentEngineVersion;

// "UNKNOWN:%i" of the value: the text of an enumeration value that has no name.
EngineString UnknownValueToString(int32_t value);
