#pragma once

// The number that names a GL context's API and version: 0 none, 1 to 4 OpenGL ES 2.0, 3.0, 3.1 and
// 3.1 AEP, 5 to 12 OpenGL core 3.2, 3.3, 4.0, 4.1, 4.2, 4.3, 4.4 and 4.5. It selects the renderer id,
// the entry points loaded and the capabilities. The version lookup is the window layer's
// LevelFromVersion, so both sides read one table.

#include <cstdint>

enum GLContextLevel : int32_t
{
    kGLContextLevelNone = 0,
    kGLContextLevelES20 = 1,
    kGLContextLevelES30 = 2,
    kGLContextLevelES31 = 3,
    kGLContextLevelES31AEP = 4,
    kGLContextLevelCore32 = 5,
    kGLContextLevelCore33 = 6,
    kGLContextLevelCore40 = 7,
    kGLContextLevelCore41 = 8,
    kGLContextLevelCore42 = 9,
    kGLContextLevelCore43 = 10,
    kGLContextLevelCore44 = 11,
    kGLContextLevelCore45 = 12,
};

inline bool IsESContextLevel(int32_t level)
{
    return level >= kGLContextLevelES20 && level <= kGLContextLevelES31AEP;
}
inline bool IsDesktopContextLevel(int32_t level)
{
    return level >= kGLContextLevelCore32 && level <= kGLContextLevelCore45;
}
// Inclusive range test, the form most capability rules take.
inline bool LevelIn(int32_t level, int32_t first, int32_t last)
{
    return level >= first && level <= last;
}

struct GLContextLevelInfo
{
    int32_t major;
    int32_t minor;
    uint32_t defaultShaderCaps;
};
// Zeros for 0 and for values outside 1 ... 12.
const GLContextLevelInfo& GetContextLevelInfo(int32_t level);

// 8 gives 1, 11 gives 4, 17 gives 12; every other renderer 0.
int32_t GetDefaultContextLevel(int32_t renderer);
// 1 gives 8, 2 to 4 give 11, 5 to 12 give 17; any other level keeps currentRenderer.
int32_t GetRendererForContextLevel(int32_t level, int32_t currentRenderer);

// " <OpenGL>" for 0 (and unknown levels); the "(no extensions)" form under "force-clamped".
const char* GetContextLevelName(int32_t level);
// The name of the level the calling thread's device reports.
const char* GetCurrentContextLevelName();
