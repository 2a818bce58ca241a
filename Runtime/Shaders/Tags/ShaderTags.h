#pragma once

// Shader tag names and values as small integers. One process-wide registry numbers every text it is
// given, ignoring ASCII case (Vertex, VERTEX and vertex are one tag, spelled as first registered); 0 is
// the empty text. The names below are registered first, so their ids are fixed and code compares with
// the constants instead of looking texts up. Every call may come from any thread.

#include "Runtime/Core/Text/EngineString.h"

#include <cstdint>

using ShaderTagID = int32_t;

constexpr ShaderTagID kShaderTagInvalid = 0;
constexpr ShaderTagID kShaderTagLightMode = 1;
constexpr ShaderTagID kShaderTagShadowCaster = 2;
constexpr ShaderTagID kShaderTagShadowCollector = 3;
constexpr ShaderTagID kShaderTagVertex = 4;
constexpr ShaderTagID kShaderTagVertexLM = 5;
constexpr ShaderTagID kShaderTagVertexLMRGBM = 6;
constexpr ShaderTagID kShaderTagTrue = 7;
constexpr ShaderTagID kShaderTagQueue = 8;
constexpr ShaderTagID kShaderTagRequireOptions = 9;
constexpr ShaderTagID kShaderTagForceNoShadowCasting = 10;
constexpr ShaderTagID kShaderTagIgnoreProjector = 11;
constexpr ShaderTagID kShaderTagShadowSupport = 12;
constexpr ShaderTagID kShaderTagPassFlags = 13;
constexpr ShaderTagID kShaderTagRenderType = 14;
constexpr ShaderTagID kShaderTagDisableBatching = 15;
constexpr ShaderTagID kShaderTagLodFading = 16;
constexpr ShaderTagID kShaderTagRenderPipeline = 17;

// The light modes of passes, by their index.
enum PassLightMode : int32_t
{
    kPassLightModeAlways = 0,
    kPassLightModeVertex = 1,
    kPassLightModeVertexLM = 2,
    kPassLightModeVertexLMRGBM = 3,
    kPassLightModeForwardBase = 4,
    kPassLightModeForwardAdd = 5,
    kPassLightModePrepassBase = 6,
    kPassLightModePrepassFinal = 7,
    kPassLightModeShadowCaster = 8,
    kPassLightModeShadowCollector = 9,
    kPassLightModeDeferred = 10,
    kPassLightModeMeta = 11,
    kPassLightModeMotionVectors = 12,
    kPassLightModeNeverExecuted = 13,
    kPassLightModeCount = 14,
};

// The tag id of a light mode's name; 0 outside 0..13 and before start-up.
ShaderTagID GetPassLightModeTag(int32_t lightMode);

// The id of the text, registering a new one; 0 for the empty text (nothing is registered) and before
// the registry exists.
ShaderTagID GetOrCreateShaderTagId(const EngineString& name);
ShaderTagID GetOrCreateShaderTagId(const char* name);
// "" for 0, the registered spelling, or "<unknown tag>" for an id never given (label "String").
EngineString GetShaderTagName(ShaderTagID id);
// Texts registered so far, "<invalid>" at 0 included.
int32_t GetShaderTagCount();

// Creates the registry with the fixed names and the light modes; a second call does nothing.
void InitializeShaderTags();
void CleanupShaderTags();
