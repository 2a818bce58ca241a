#pragma once

// The text rules that adapt a variant's GLSL, written once for every context level and vendor, to the
// running context before its stages are compiled. Plain substring searches; nothing parses GLSL. Per
// stage: vertex clip-distance scan, version line, vertex texture refusal, Adreno define, external-image
// extension line; fragment version line, default precision, Adreno define.

#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/GfxDevice/GraphicsCapsGLES.h"

#include <cstdint>

class GLWrapper;

// Where inserted lines go: after leading blank space, comments and preprocessor lines.
uint32_t SkipShaderPreamble(const EngineString& text);

// On ES levels, "#version 100\n" first unless the text names a version anywhere.
void AddESVersionLine(EngineString& text, const GraphicsCapsGLES& caps);
// On ES levels, a default float precision after the preamble unless the text has a highp or mediump one.
void InsertDefaultFloatPrecision(EngineString& text, const GraphicsCapsGLES& caps);
// "#define VELTO_ADRENO_ES3 1\n" after the preamble (Adreno only).
EngineString InsertAdrenoDefine(const EngineString& text);
// Without vertex texture units a vertex text that samples a 2D texture cannot be compiled: reports
// "GLES20: vprog textures are used, but not supported.\n" and answers false.
bool CheckVertexTextureFetch(const EngineString& vertexText, const GraphicsCapsGLES& caps);
// NVIDIA without vertex texture units rejects the external-image extension line: its text goes, the
// line break stays.
void RemoveExternalImageExtension(EngineString& vertexText, const GraphicsCapsGLES& caps);
// The vertex rules after the version line, in order: false when the vertex stage must not be compiled.
bool PatchVertexText(EngineString& vertexText, const GraphicsCapsGLES& caps);
// The default precision and the Adreno define, in that order.
void PatchFragmentText(EngineString& fragmentText, const GraphicsCapsGLES& caps);

// The clip distances a trimmed vertex text writes: every "HLSLcc_ClipDistances_<n>" marker's number,
// ORed (each is itself a mask), kept to the distances the context has.
uint32_t ScanClipDistanceMarkers(const EngineString& vertexText, const GraphicsCapsGLES& caps);

// The fragment rules, then the compile as the fragment stage; the caller checks the result.
uint32_t CompileFragmentShaderPatched(GLWrapper& api, const EngineString& fragmentText);
