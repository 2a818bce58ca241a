#pragma once

// The process-wide registry of shader keyword names. Every distinct name gets the next index, once and
// for good; the 32 built-in keywords always hold 0 to 31 and the others follow in the order they are
// first seen (so those indices are never stored). Names are case-sensitive. At most 256 exist: a name
// past that is reported once and ignored (it has no index, -1). Every call may come from any thread;
// lookups share the registry's reader lock and only a new name takes the writer side.

#include "Runtime/Core/Containers/LabelledStlAllocator.h"
#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Shaders/Keywords/ShaderKeywordMask.h"

#include <cstdint>
#include <vector>

// Keyword names handed to callers: the list and each name under "String".
using ShaderKeywordNames = std::vector<EngineString, LabelledStlAllocator<EngineString, kLabelString>>;

enum BuiltinShaderKeyword : int32_t
{
    kShaderKeywordSpot = 0,
    kShaderKeywordDirectional = 1,
    kShaderKeywordDirectionalCookie = 2,
    kShaderKeywordPoint = 3,
    kShaderKeywordPointCookie = 4,
    kShaderKeywordShadowsDepth = 5,
    kShaderKeywordShadowsScreen = 6,
    kShaderKeywordShadowsCube = 7,
    kShaderKeywordShadowsSoft = 8,
    kShaderKeywordShadowsSplitSpheres = 9,
    kShaderKeywordShadowsSingleCascade = 10,
    kShaderKeywordLightmapOn = 11,
    kShaderKeywordDirLightmapCombined = 12,
    kShaderKeywordDynamicLightmapOn = 13,
    kShaderKeywordLightmapShadowMixing = 14,
    kShaderKeywordShadowsShadowmask = 15,
    kShaderKeywordFogLinear = 16,
    kShaderKeywordFogExp = 17,
    kShaderKeywordFogExp2 = 18,
    kShaderKeywordEmission = 19,
    kShaderKeywordVertexLightOn = 20,
    kShaderKeywordSoftParticlesOn = 21,
    kShaderKeywordHDROn = 22,
    kShaderKeywordLodFadePercentage = 23,
    kShaderKeywordLodFadeCrossfade = 24,
    kShaderKeywordInstancingOn = 25,
    kShaderKeywordProceduralInstancingOn = 26,
    kShaderKeywordSinglePassStereo = 27,
    kShaderKeywordEtc1ExternalAlpha = 28,
    kShaderKeywordStereoInstancingOn = 29,
    kShaderKeywordStereoMultiviewOn = 30,
    kShaderKeywordEditorVisualization = 31,
    kBuiltinShaderKeywordCount = 32,
};

// The keyword's index, registering a new name; kInvalidShaderKeyword for a name the full registry
// ignores, and before the registry exists.
int32_t GetOrCreateShaderKeyword(const char* name);
// Registered keywords so far.
int32_t GetShaderKeywordCount();
// The name with that index, or "" when none has it; valid for as long as the registry exists.
const char* GetShaderKeywordName(int32_t index);

// Clears the mask, then sets one bit per space-separated name of the text (registering new names). Only
// the space separates: empty pieces are skipped, tabs belong to names.
void ShaderKeywordMaskFromString(const EngineString& text, ShaderKeywordMask& mask);
// Replaces the list by the names of the mask's bits, sorted byte-wise.
void ShaderKeywordMaskToNames(const ShaderKeywordMask& mask, ShaderKeywordNames& names);
// The sorted names joined by single spaces.
void ShaderKeywordMaskToString(const ShaderKeywordMask& mask, EngineString& text);
// A sorted, space-joined copy of the names; the list is left as it is.
void ShaderKeywordNamesToString(const ShaderKeywordNames& names, EngineString& text);

// Creates the registry with the built-in keywords in their order; a second call does nothing.
void InitializeShaderKeywords();
// Frees every name and the registry; no keyword call may follow until the next initialisation.
void CleanupShaderKeywords();
