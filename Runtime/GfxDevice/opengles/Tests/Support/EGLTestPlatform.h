#pragma once

// A GL platform over Mesa's EGL on its surfaceless platform: a 320 x 240 RGBA8 pbuffer with a 24-bit
// depth and 8-bit stencil buffer stands in for the window's default framebuffer, with a desktop core
// 4.5 or an ES 3 context on it, rendered by llvmpipe. No X server is needed. libEGL is opened at run
// time, never linked. A test asks for it and skips (with the reason) when it is not available.

#include <string>

struct GLContext;
class GfxDeviceGLES;

namespace gltest
{
enum class EGLContextKind
{
    DesktopCore,
    ES3,
};

class EGLTestPlatform
{
public:
    // Installs the EGL platform and makes a context of the kind the master context (registered and
    // current). When that fails, Available() is false and Reason() says why; nothing stays installed.
    explicit EGLTestPlatform(EGLContextKind kind);
    // Destroys a master the test left, the pbuffer, and restores the previous platform.
    ~EGLTestPlatform();
    EGLTestPlatform(const EGLTestPlatform&) = delete;
    EGLTestPlatform& operator=(const EGLTestPlatform&) = delete;

    bool Available() const { return m_Master != nullptr; }
    const std::string& Reason() const { return m_Reason; }
    GLContext* Master() const { return m_Master; }
    // A further context on the same pbuffer, sharing nothing; freed by DestroyGraphicsContext.
    GLContext* CreateContext();
    // The device of the context's kind (renderer 17 or 11) on a fresh capabilities record; it takes the
    // master context with it when deleted.
    GfxDeviceGLES* CreateDevice() const;

private:
    std::string m_Reason;
    GLContext* m_Master = nullptr;
    void* m_Surface = nullptr;
    void* m_Config = nullptr;
    EGLContextKind m_Kind;
    bool m_Installed = false;
    struct SavedPlatform;
    SavedPlatform* m_Saved = nullptr;
};
} // namespace gltest

// Skips the test with the reason when the EGL platform is not available.
#define VELTO_REQUIRE_EGL(platform)                                                                                    \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!(platform).Available())                                                                                   \
            GTEST_SKIP() << "no EGL/llvmpipe context: " << (platform).Reason();                                        \
    } while (0)
