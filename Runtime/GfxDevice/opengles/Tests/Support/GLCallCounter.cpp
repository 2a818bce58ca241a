#include "Runtime/GfxDevice/opengles/Tests/Support/GLCallCounter.h"

#include "Runtime/GfxDevice/opengles/GLWrapper.h"

#include <type_traits>

namespace gltest
{
namespace
{
GLCallCounter* s_Counter = nullptr;

#define VELTO_COUNTED_GL(X)                                                                                            \
    X(glGenFramebuffers)                                                                                               \
    X(glDeleteFramebuffers)                                                                                            \
    X(glBindFramebuffer)                                                                                               \
    X(glViewport)                                                                                                      \
    X(glScissor)                                                                                                       \
    X(glBlitFramebuffer)                                                                                               \
    X(glDrawBuffers)                                                                                                   \
    X(glDrawBuffer)                                                                                                    \
    X(glActiveTexture)                                                                                                 \
    X(glBindSampler)                                                                                                   \
    X(glBindTexture)                                                                                                   \
    X(glGenTextures)                                                                                                   \
    X(glDeleteTextures)                                                                                                \
    X(glInvalidateFramebuffer)                                                                                         \
    X(glFramebufferTexture2D)                                                                                          \
    X(glFramebufferRenderbuffer)                                                                                       \
    X(glPatchParameteri)                                                                                               \
    X(glUseProgram)                                                                                                    \
    X(glClear)

#define VELTO_COUNTED_INDEX(name) kCounted_##name,
enum CountedIndex : size_t
{
    VELTO_COUNTED_GL(VELTO_COUNTED_INDEX) kCountedCount
};
#undef VELTO_COUNTED_INDEX

#define VELTO_COUNTED_NAME(name) #name,
constexpr const char* kCountedNames[kCountedCount] = {VELTO_COUNTED_GL(VELTO_COUNTED_NAME)};
#undef VELTO_COUNTED_NAME

template <typename T>
double ToArgument(T value)
{
    if constexpr (std::is_pointer_v<T>)
        return double(reinterpret_cast<uintptr_t>(value));
    else
        return double(value);
}

template <size_t Index, typename Fn>
struct CountingShim;
template <size_t Index, typename R, typename... A>
struct CountingShim<Index, R(APIENTRYP)(A...)>
{
    static inline R(APIENTRYP original)(A...) = nullptr;
    static R APIENTRY Call(A... args)
    {
        if (s_Counter)
            s_Counter->Record(kCountedNames[Index], {ToArgument(args)...});
        return original(args...);
    }
};
} // namespace

GLCallCounter::GLCallCounter(GLWrapper& api) : m_Api(api)
{
    s_Counter = this;
#define VELTO_COUNTED_SWAP(name)                                                                                       \
    if (api.gl.name)                                                                                                   \
    {                                                                                                                  \
        using Shim = CountingShim<kCounted_##name, decltype(api.gl.name)>;                                             \
        Shim::original = api.gl.name;                                                                                  \
        api.gl.name = &Shim::Call;                                                                                     \
    }
    VELTO_COUNTED_GL(VELTO_COUNTED_SWAP)
#undef VELTO_COUNTED_SWAP
}

GLCallCounter::~GLCallCounter()
{
#define VELTO_COUNTED_RESTORE(name)                                                                                    \
    if (m_Api.gl.name == &CountingShim<kCounted_##name, decltype(m_Api.gl.name)>::Call)                                \
        m_Api.gl.name = CountingShim<kCounted_##name, decltype(m_Api.gl.name)>::original;
    VELTO_COUNTED_GL(VELTO_COUNTED_RESTORE)
#undef VELTO_COUNTED_RESTORE
    s_Counter = nullptr;
}

size_t GLCallCounter::Count(const std::string& name) const
{
    return CountCallsNamed(m_Calls, name);
}

std::vector<FakeGLCall> GLCallCounter::CallsNamed(const std::string& name) const
{
    return SelectCallsNamed(m_Calls, name);
}
} // namespace gltest
