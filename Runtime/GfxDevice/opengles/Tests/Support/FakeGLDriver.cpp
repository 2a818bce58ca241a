#include "Runtime/GfxDevice/opengles/Tests/Support/FakeGLDriver.h"

#include "Runtime/GfxDevice/opengles/GLFunctionTable.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace gltest
{
namespace
{
FakeGLDriver* s_Driver = nullptr;
char s_FakeContext;

template <typename T>
double ToArgument(T value)
{
    if constexpr (std::is_pointer_v<T>)
        return double(reinterpret_cast<uintptr_t>(value));
    else
        return double(value);
}

// Every entry of the table and every extension-suffixed name the loader tries (name, entry it fills).
#define VELTO_FAKE_GL_ALIASES(X)                                                                                       \
    X(glBlendFuncSeparateiARB, glBlendFuncSeparatei)                                                                   \
    X(glBlendEquationiARB, glBlendEquationi)                                                                           \
    X(glBlendEquationSeparateiARB, glBlendEquationSeparatei)                                                           \
    X(glRenderbufferStorageMultisampleEXT, glRenderbufferStorageMultisample)                                           \
    X(glRenderbufferStorageMultisampleIMG, glRenderbufferStorageMultisample)                                           \
    X(glRenderbufferStorageMultisampleAPPLE, glRenderbufferStorageMultisample)                                         \
    X(glRenderbufferStorageMultisampleNV, glRenderbufferStorageMultisample)                                            \
    X(glFramebufferTexture2DMultisampleEXT, glFramebufferTexture2DMultisample)                                         \
    X(glFramebufferTexture2DMultisampleIMG, glFramebufferTexture2DMultisample)                                         \
    X(glResolveMultisampleFramebufferAPPLE, glResolveMultisampleFramebuffer)                                           \
    X(glDebugMessageControlKHR, glDebugMessageControl)                                                                 \
    X(glDebugMessageCallbackKHR, glDebugMessageCallback)                                                               \
    X(glDebugMessageInsertKHR, glDebugMessageInsert)                                                                   \
    X(glObjectLabelKHR, glObjectLabel)                                                                                 \
    X(glGetObjectLabelKHR, glGetObjectLabel)                                                                           \
    X(glPushDebugGroupKHR, glPushDebugGroup)                                                                           \
    X(glPopDebugGroupKHR, glPopDebugGroup)                                                                             \
    X(glGenQueriesEXT, glGenQueries)                                                                                   \
    X(glDeleteQueriesEXT, glDeleteQueries)                                                                             \
    X(glGetQueryObjectui64vEXT, glGetQueryObjectui64v)                                                                 \
    X(glGetQueryObjectui64vNV, glGetQueryObjectui64v)                                                                  \
    X(glBeginQueryEXT, glBeginQuery)                                                                                   \
    X(glEndQueryEXT, glEndQuery)                                                                                       \
    X(glTexBufferEXT, glTexBuffer)                                                                                     \
    X(glTexImage3DOES, glTexImage3D)                                                                                   \
    X(glTexSubImage3DOES, glTexSubImage3D)                                                                             \
    X(glBindVertexArrayOES, glBindVertexArray)                                                                         \
    X(glDeleteVertexArraysOES, glDeleteVertexArrays)                                                                   \
    X(glGenVertexArraysOES, glGenVertexArrays)                                                                         \
    X(glDrawBuffersEXT, glDrawBuffers)                                                                                 \
    X(glDrawBuffersNV, glDrawBuffers)                                                                                  \
    X(glReadBufferNV, glReadBuffer)                                                                                    \
    X(glBlitFramebufferNV, glBlitFramebuffer)                                                                          \
    X(glDiscardFramebufferEXT, glInvalidateFramebuffer)                                                                \
    X(glMapBufferRangeEXT, glMapBufferRange)                                                                           \
    X(glFlushMappedBufferRangeEXT, glFlushMappedBufferRange)                                                           \
    X(glUnmapBufferOES, glUnmapBuffer)                                                                                 \
    X(glUnmapBufferEXT, glUnmapBuffer)                                                                                 \
    X(glMapBufferOES, glMapBuffer)                                                                                     \
    X(glGetProgramBinaryOES, glGetProgramBinary)                                                                       \
    X(glProgramBinaryOES, glProgramBinary)                                                                             \
    X(glCopyImageSubDataOES, glCopyImageSubData)                                                                       \
    X(glCopyImageSubDataEXT, glCopyImageSubData)                                                                       \
    X(glPatchParameteriOES, glPatchParameteri)                                                                         \
    X(glPatchParameteriEXT, glPatchParameteri)                                                                         \
    X(glDrawElementsBaseVertexOES, glDrawElementsBaseVertex)                                                           \
    X(glDrawElementsBaseVertexEXT, glDrawElementsBaseVertex)                                                           \
    X(glDrawElementsInstancedBaseVertexOES, glDrawElementsInstancedBaseVertex)                                         \
    X(glDrawElementsInstancedBaseVertexEXT, glDrawElementsInstancedBaseVertex)                                         \
    X(glTexPageCommitmentARB, glTexPageCommitment)                                                                     \
    X(glTexPageCommitmentEXT, glTexPageCommitment)                                                                     \
    X(glTexStorage2DEXT, glTexStorage2D)                                                                               \
    X(glTexStorage3DEXT, glTexStorage3D)                                                                               \
    X(glBlendBarrierKHR, glBlendBarrier)                                                                               \
    X(glBlendBarrierNV, glBlendBarrier)

#define VELTO_FAKE_ENTRY_INDEX(name, type) kEntry_##name,
#define VELTO_FAKE_ALIAS_INDEX(name, entry) kAlias_##name,
enum StubIndex : size_t
{
    VELTO_GL_CORE_FUNCTIONS(VELTO_FAKE_ENTRY_INDEX) VELTO_GL_ALTERNATIVE_FUNCTIONS(VELTO_FAKE_ENTRY_INDEX)
        VELTO_FAKE_GL_ALIASES(VELTO_FAKE_ALIAS_INDEX) kStubCount
};
#undef VELTO_FAKE_ENTRY_INDEX
#undef VELTO_FAKE_ALIAS_INDEX

#define VELTO_FAKE_ENTRY_NAME(name, type) #name,
#define VELTO_FAKE_ALIAS_NAME(name, entry) #name,
constexpr const char* kStubNames[kStubCount] = {VELTO_GL_CORE_FUNCTIONS(VELTO_FAKE_ENTRY_NAME)
                                                    VELTO_GL_ALTERNATIVE_FUNCTIONS(VELTO_FAKE_ENTRY_NAME)
                                                        VELTO_FAKE_GL_ALIASES(VELTO_FAKE_ALIAS_NAME)};
#undef VELTO_FAKE_ENTRY_NAME
#undef VELTO_FAKE_ALIAS_NAME

// A stub per name: records the name it was resolved by and answers zero. Alias stubs are distinct
// functions, so a test can tell which name filled an entry.
template <size_t Index, typename Fn>
struct Stub;
template <size_t Index, typename R, typename... A>
struct Stub<Index, R(APIENTRYP)(A...)>
{
    static R APIENTRY Call(A... args)
    {
        if (s_Driver)
            s_Driver->Record(kStubNames[Index], {ToArgument(args)...});
        if constexpr (!std::is_void_v<R>)
            return R();
    }
};

// The entries whose answers tests script.
const GLubyte* APIENTRY FakeGetString(GLenum name)
{
    s_Driver->Record("glGetString", {double(name)});
    switch (name)
    {
    case GL_VENDOR:
        return reinterpret_cast<const GLubyte*>(s_Driver->vendor.c_str());
    case GL_RENDERER:
        return reinterpret_cast<const GLubyte*>(s_Driver->renderer.c_str());
    case GL_VERSION:
        return reinterpret_cast<const GLubyte*>(s_Driver->version.c_str());
    case GL_EXTENSIONS:
    {
        s_Driver->extensionString.clear();
        for (const std::string& extension : s_Driver->extensions)
        {
            if (!s_Driver->extensionString.empty())
                s_Driver->extensionString += ' ';
            s_Driver->extensionString += extension;
        }
        return reinterpret_cast<const GLubyte*>(s_Driver->extensionString.c_str());
    }
    default:
        return nullptr;
    }
}

const GLubyte* APIENTRY FakeGetStringi(GLenum name, GLuint index)
{
    if (name != GL_EXTENSIONS || index >= s_Driver->extensions.size())
        return nullptr;
    return reinterpret_cast<const GLubyte*>(s_Driver->extensions[index].c_str());
}

void APIENTRY FakeGetIntegerv(GLenum pname, GLint* value)
{
    if (pname == GL_NUM_EXTENSIONS)
    {
        *value = GLint(s_Driver->extensions.size());
        return;
    }
    auto it = s_Driver->integers.find(pname);
    *value = it != s_Driver->integers.end() ? it->second : 0;
}

GLenum APIENTRY FakeGetError()
{
    if (s_Driver->errors.empty())
        return GL_NO_ERROR;
    const GLenum code = s_Driver->errors.front();
    s_Driver->errors.pop_front();
    return code;
}

template <size_t Index>
void APIENTRY FakeGenNames(GLsizei count, GLuint* names)
{
    s_Driver->Record(kStubNames[Index], {double(count)});
    for (GLsizei i = 0; i < count; ++i)
        names[i] = s_Driver->NextName();
}

void APIENTRY FakeGetShaderPrecisionFormat(GLenum, GLenum, GLint* range, GLint* precision)
{
    range[0] = s_Driver->highFloatPrecision[0];
    range[1] = s_Driver->highFloatPrecision[1];
    *precision = s_Driver->highFloatPrecision[2];
}

GLuint APIENTRY FakeCreateShader(GLenum type)
{
    s_Driver->Record("glCreateShader", {double(type)});
    const GLuint shader = s_Driver->NextName();
    s_Driver->shaderTypes[shader] = type;
    return shader;
}

void APIENTRY FakeAttachShader(GLuint program, GLuint shader)
{
    s_Driver->Record("glAttachShader", {double(program), double(shader)});
    s_Driver->attachedShaders[program].push_back(shader);
}

GLuint APIENTRY FakeCreateProgram()
{
    s_Driver->Record("glCreateProgram", {});
    return s_Driver->NextName();
}

void APIENTRY FakeShaderSource(GLuint shader, GLsizei count, const GLchar* const* strings, const GLint* lengths)
{
    s_Driver->Record("glShaderSource", {double(shader), double(count)});
    std::string text;
    for (GLsizei i = 0; i < count; ++i)
        text += lengths && lengths[i] >= 0 ? std::string(strings[i], size_t(lengths[i])) : std::string(strings[i]);
    s_Driver->shaderSources[shader] = text;
}

// Copies text into a caller's buffer of bufSize bytes, terminated.
void CopyOut(const std::string& text, GLsizei bufSize, GLsizei* length, GLchar* out)
{
    if (bufSize <= 0)
        return;
    const size_t count = std::min(text.size(), size_t(bufSize - 1));
    std::memcpy(out, text.data(), count);
    out[count] = '\0';
    if (length)
        *length = GLsizei(count);
}

void APIENTRY FakeGetShaderiv(GLuint shader, GLenum pname, GLint* value)
{
    s_Driver->Record("glGetShaderiv", {double(shader), double(pname)});
    const uint32_t type = s_Driver->shaderTypes[shader];
    switch (pname)
    {
    case GL_COMPILE_STATUS:
        *value = s_Driver->failingShaderTypes.count(type) ? GL_FALSE : GL_TRUE;
        break;
    case GL_INFO_LOG_LENGTH:
        *value = s_Driver->shaderInfoLog.empty() ? 0 : GLint(s_Driver->shaderInfoLog.size() + 1);
        break;
    case GL_SHADER_SOURCE_LENGTH:
        *value = GLint(s_Driver->shaderSources[shader].size() + 1);
        break;
    case GL_SHADER_TYPE:
        *value = GLint(type);
        break;
    default:
        *value = 0;
    }
}

void APIENTRY FakeGetShaderInfoLog(GLuint, GLsizei bufSize, GLsizei* length, GLchar* log)
{
    CopyOut(s_Driver->shaderInfoLog, bufSize, length, log);
}

void APIENTRY FakeGetShaderSource(GLuint shader, GLsizei bufSize, GLsizei* length, GLchar* source)
{
    CopyOut(s_Driver->shaderSources[shader], bufSize, length, source);
}

void APIENTRY FakeGetProgramiv(GLuint program, GLenum pname, GLint* value)
{
    s_Driver->Record("glGetProgramiv", {double(program), double(pname)});
    switch (pname)
    {
    case GL_LINK_STATUS:
    {
        // A shader that did not compile makes the link fail, as drivers do.
        bool compiled = true;
        for (uint32_t shader : s_Driver->attachedShaders[program])
            compiled = compiled && !s_Driver->failingShaderTypes.count(s_Driver->shaderTypes[shader]);
        *value = s_Driver->linkSucceeds && compiled ? GL_TRUE : GL_FALSE;
        break;
    }
    case GL_INFO_LOG_LENGTH:
        *value = s_Driver->programInfoLog.empty() ? 0 : GLint(s_Driver->programInfoLog.size() + 1);
        break;
    case GL_ACTIVE_UNIFORMS:
        *value = GLint(s_Driver->uniforms.size());
        break;
    case GL_ACTIVE_UNIFORM_BLOCKS:
        *value = GLint(s_Driver->uniformBlocks.size());
        break;
    case GL_GEOMETRY_INPUT_TYPE:
        *value = s_Driver->geometryInputType;
        break;
    default:
        *value = 0;
    }
}

void APIENTRY FakeGetProgramInfoLog(GLuint, GLsizei bufSize, GLsizei* length, GLchar* log)
{
    CopyOut(s_Driver->programInfoLog, bufSize, length, log);
}

void APIENTRY FakeGetActiveUniform(GLuint, GLuint index, GLsizei bufSize, GLsizei* length, GLint* size, GLenum* type,
                                   GLchar* name)
{
    if (index >= s_Driver->uniforms.size())
        return;
    const FakeUniform& uniform = s_Driver->uniforms[index];
    CopyOut(uniform.name, bufSize, length, name);
    *size = uniform.size;
    *type = uniform.type;
}

GLint APIENTRY FakeGetUniformLocation(GLuint, const GLchar* name)
{
    for (const FakeUniform& uniform : s_Driver->uniforms)
        if (uniform.name == name)
            return uniform.location;
    return -1;
}

void APIENTRY FakeGetActiveUniformsiv(GLuint, GLsizei count, const GLuint* indices, GLenum pname, GLint* values)
{
    for (GLsizei i = 0; i < count; ++i)
    {
        const FakeUniform* uniform = indices[i] < s_Driver->uniforms.size() ? &s_Driver->uniforms[indices[i]] : nullptr;
        values[i] = -1;
        if (uniform && pname == GL_UNIFORM_OFFSET)
            values[i] = uniform->offset;
        else if (uniform && pname == GL_UNIFORM_BLOCK_INDEX)
            values[i] = uniform->blockIndex;
    }
}

void APIENTRY FakeGetActiveUniformBlockiv(GLuint, GLuint index, GLenum pname, GLint* value)
{
    *value = 0;
    if (index < s_Driver->uniformBlocks.size() && pname == GL_UNIFORM_BLOCK_DATA_SIZE)
        *value = s_Driver->uniformBlocks[index].size;
}

void APIENTRY FakeGetActiveUniformBlockName(GLuint, GLuint index, GLsizei bufSize, GLsizei* length, GLchar* name)
{
    if (index < s_Driver->uniformBlocks.size())
        CopyOut(s_Driver->uniformBlocks[index].name, bufSize, length, name);
}

void* APIENTRY FakeMapBufferRange(GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access)
{
    s_Driver->Record("glMapBufferRange", {double(target), double(offset), double(length), double(access)});
    if (s_Driver->mapFails)
        return nullptr;
    if (s_Driver->mapped.size() < size_t(length))
        s_Driver->mapped.resize(size_t(length));
    return s_Driver->mapped.data();
}

void APIENTRY FakeGetTexParameteriv(GLenum target, GLenum pname, GLint* value)
{
    s_Driver->Record("glGetTexParameteriv", {double(target), double(pname)});
    auto it = s_Driver->texParameters.find(pname);
    *value = it != s_Driver->texParameters.end() ? it->second : 0;
}

void APIENTRY FakeGetInternalformativ(GLenum target, GLenum format, GLenum pname, GLsizei, GLint* value)
{
    s_Driver->Record("glGetInternalformativ", {double(target), double(format), double(pname)});
    auto it = s_Driver->internalFormatAnswers.find(pname);
    *value = it != s_Driver->internalFormatAnswers.end() ? it->second : 0;
}

void APIENTRY FakeGenVertexArrays(GLsizei count, GLuint* names)
{
    s_Driver->Record("glGenVertexArrays", {double(count)});
    for (GLsizei i = 0; i < count; ++i)
    {
        names[i] = s_Driver->NextName();
        s_Driver->vertexArrays.insert(names[i]);
    }
}

void APIENTRY FakeDeleteVertexArrays(GLsizei count, const GLuint* names)
{
    s_Driver->Record("glDeleteVertexArrays", {double(count), count > 0 ? double(names[0]) : 0.0});
    for (GLsizei i = 0; i < count; ++i)
        s_Driver->vertexArrays.erase(names[i]);
}

GLboolean APIENTRY FakeIsVertexArray(GLuint name)
{
    s_Driver->Record("glIsVertexArray", {double(name)});
    return s_Driver->vertexArrays.count(name) ? GL_TRUE : GL_FALSE;
}

// The attachment list follows target and count in the record.
void APIENTRY FakeInvalidateFramebuffer(GLenum target, GLsizei count, const GLenum* attachments)
{
    std::vector<double> args = {double(target), double(count)};
    for (GLsizei i = 0; i < count; ++i)
        args.push_back(double(attachments[i]));
    s_Driver->Record("glInvalidateFramebuffer", args);
}

// The buffer list follows the count in the record.
void APIENTRY FakeDrawBuffers(GLsizei count, const GLenum* buffers)
{
    std::vector<double> args = {double(count)};
    for (GLsizei i = 0; i < count; ++i)
        args.push_back(double(buffers[i]));
    s_Driver->Record("glDrawBuffers", args);
}

int FakeQueryRendererInteger(int, unsigned int* value)
{
    *value = unsigned(s_Driver->mesaVideoMemory);
    return 1;
}

std::map<std::string, void*> BuildStubs()
{
    std::map<std::string, void*> stubs;
#define VELTO_FAKE_ENTRY_STUB(name, type) stubs[#name] = reinterpret_cast<void*>(&Stub<kEntry_##name, type>::Call);
#define VELTO_FAKE_ALIAS_STUB(name, entry)                                                                             \
    stubs[#name] = reinterpret_cast<void*>(&Stub<kAlias_##name, decltype(GLFunctionTable::entry)>::Call);
    VELTO_GL_CORE_FUNCTIONS(VELTO_FAKE_ENTRY_STUB)
    VELTO_GL_ALTERNATIVE_FUNCTIONS(VELTO_FAKE_ENTRY_STUB)
    VELTO_FAKE_GL_ALIASES(VELTO_FAKE_ALIAS_STUB)
#undef VELTO_FAKE_ENTRY_STUB
#undef VELTO_FAKE_ALIAS_STUB
    stubs["glGetString"] = reinterpret_cast<void*>(&FakeGetString);
    stubs["glGetStringi"] = reinterpret_cast<void*>(&FakeGetStringi);
    stubs["glGetIntegerv"] = reinterpret_cast<void*>(&FakeGetIntegerv);
    stubs["glGetError"] = reinterpret_cast<void*>(&FakeGetError);
    stubs["glGetShaderPrecisionFormat"] = reinterpret_cast<void*>(&FakeGetShaderPrecisionFormat);
    stubs["glGenBuffers"] = reinterpret_cast<void*>(&FakeGenNames<kEntry_glGenBuffers>);
    stubs["glGenVertexArrays"] = reinterpret_cast<void*>(&FakeGenVertexArrays);
    stubs["glDeleteVertexArrays"] = reinterpret_cast<void*>(&FakeDeleteVertexArrays);
    stubs["glIsVertexArray"] = reinterpret_cast<void*>(&FakeIsVertexArray);
    stubs["glGenRenderbuffers"] = reinterpret_cast<void*>(&FakeGenNames<kEntry_glGenRenderbuffers>);
    stubs["glGenSamplers"] = reinterpret_cast<void*>(&FakeGenNames<kEntry_glGenSamplers>);
    stubs["glGetTexParameteriv"] = reinterpret_cast<void*>(&FakeGetTexParameteriv);
    stubs["glInvalidateFramebuffer"] = reinterpret_cast<void*>(&FakeInvalidateFramebuffer);
    stubs["glDrawBuffers"] = reinterpret_cast<void*>(&FakeDrawBuffers);
    stubs["glGetInternalformativ"] = reinterpret_cast<void*>(&FakeGetInternalformativ);
    stubs["glGenVertexArraysOES"] = reinterpret_cast<void*>(&FakeGenNames<kAlias_glGenVertexArraysOES>);
    stubs["glGenTextures"] = reinterpret_cast<void*>(&FakeGenNames<kEntry_glGenTextures>);
    stubs["glGenFramebuffers"] = reinterpret_cast<void*>(&FakeGenNames<kEntry_glGenFramebuffers>);
    stubs["glCreateShader"] = reinterpret_cast<void*>(&FakeCreateShader);
    stubs["glCreateProgram"] = reinterpret_cast<void*>(&FakeCreateProgram);
    stubs["glAttachShader"] = reinterpret_cast<void*>(&FakeAttachShader);
    stubs["glShaderSource"] = reinterpret_cast<void*>(&FakeShaderSource);
    stubs["glGetShaderiv"] = reinterpret_cast<void*>(&FakeGetShaderiv);
    stubs["glGetShaderInfoLog"] = reinterpret_cast<void*>(&FakeGetShaderInfoLog);
    stubs["glGetShaderSource"] = reinterpret_cast<void*>(&FakeGetShaderSource);
    stubs["glGetProgramiv"] = reinterpret_cast<void*>(&FakeGetProgramiv);
    stubs["glGetProgramInfoLog"] = reinterpret_cast<void*>(&FakeGetProgramInfoLog);
    stubs["glGetActiveUniform"] = reinterpret_cast<void*>(&FakeGetActiveUniform);
    stubs["glGetUniformLocation"] = reinterpret_cast<void*>(&FakeGetUniformLocation);
    stubs["glGetActiveUniformsiv"] = reinterpret_cast<void*>(&FakeGetActiveUniformsiv);
    stubs["glGetActiveUniformBlockiv"] = reinterpret_cast<void*>(&FakeGetActiveUniformBlockiv);
    stubs["glGetActiveUniformBlockName"] = reinterpret_cast<void*>(&FakeGetActiveUniformBlockName);
    stubs["glMapBufferRange"] = reinterpret_cast<void*>(&FakeMapBufferRange);
    return stubs;
}

const std::map<std::string, void*>& Stubs()
{
    static const std::map<std::string, void*> s_Stubs = BuildStubs();
    return s_Stubs;
}

void* FakeGetProcAddress(const char* name)
{
    return s_Driver ? s_Driver->Resolve(name) : nullptr;
}

bool FakeMakeCurrent(void* window, void* context)
{
    if (!s_Driver)
        return false;
    s_Driver->Record("makeCurrent", {ToArgument(window), ToArgument(context)});
    if (s_Driver->makeCurrentFails)
        return false;
    s_Driver->currentContext = context;
    return true;
}

void FakeDeleteContext(void* context)
{
    if (s_Driver)
        s_Driver->Record("deleteContext", {ToArgument(context)});
}

void FakeSwapWindow(void* window)
{
    if (s_Driver)
        s_Driver->Record("swapWindow", {ToArgument(window)});
}

void* FakeGetCurrentContext()
{
    return s_Driver ? s_Driver->currentContext : nullptr;
}

void FakeCreateMasterContext(int32_t level)
{
    if (s_Driver)
        s_Driver->Record("createMasterContext", {double(level)});
}
} // namespace

FakeGLDriver::FakeGLDriver() : currentContext(&s_FakeContext)
{
    s_Driver = this;
    m_Previous = SetGLPlatform({&FakeGetProcAddress, &FakeMakeCurrent, &FakeDeleteContext, &FakeSwapWindow,
                                &FakeGetCurrentContext, &FakeCreateMasterContext});
    integers = {
        {GL_MAJOR_VERSION, 4},
        {GL_MINOR_VERSION, 5},
        {GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, 32},
        {GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS, 16},
        {GL_MAX_TEXTURE_SIZE, 8192},
        {GL_MAX_CUBE_MAP_TEXTURE_SIZE, 8192},
        {GL_MAX_RENDERBUFFER_SIZE, 8192},
        {GL_MAX_ARRAY_TEXTURE_LAYERS, 2048},
        {GL_MAX_COLOR_ATTACHMENTS, 8},
        {GL_MAX_SAMPLES, 4},
        {GL_MAX_VERTEX_ATTRIBS, 16},
        {GL_MAX_UNIFORM_BUFFER_BINDINGS, 72},
        {GL_MAX_UNIFORM_BLOCK_SIZE, 65536},
        {GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS, 32},
        {GL_MAX_ATOMIC_COUNTER_BUFFER_BINDINGS, 8},
        {GL_MAX_IMAGE_UNITS, 32},
        {GL_MAX_TRANSFORM_FEEDBACK_BUFFERS, 4},
        {GL_MAX_VERTEX_UNIFORM_COMPONENTS, 4096},
        {GL_MAX_VERTEX_UNIFORM_VECTORS, 256},
        {GL_MAX_CLIP_DISTANCES, 8},
    };
}

FakeGLDriver::~FakeGLDriver()
{
    SetGLPlatform(m_Previous);
    s_Driver = nullptr;
}

FakeGLDriver* FakeGLDriver::Current()
{
    return s_Driver;
}

void* FakeGLDriver::AddressOf(const char* name) const
{
    if (unresolved.count(name))
        return nullptr;
    if (std::strcmp(name, "glXQueryCurrentRendererIntegerMESA") == 0)
        return mesaVideoMemory >= 0 ? reinterpret_cast<void*>(&FakeQueryRendererInteger) : nullptr;
    const auto& stubs = Stubs();
    auto it = stubs.find(name);
    return it != stubs.end() ? it->second : nullptr;
}

void* FakeGLDriver::Resolve(const char* name)
{
    lookups.emplace_back(name);
    return AddressOf(name);
}

void FakeGLDriver::Record(const char* name, std::vector<double> args)
{
    calls.push_back({name, std::move(args)});
}

size_t CountCallsNamed(const std::vector<FakeGLCall>& calls, const std::string& name)
{
    size_t count = 0;
    for (const FakeGLCall& call : calls)
        count += call.name == name ? 1 : 0;
    return count;
}

std::vector<FakeGLCall> SelectCallsNamed(const std::vector<FakeGLCall>& calls, const std::string& name)
{
    std::vector<FakeGLCall> result;
    for (const FakeGLCall& call : calls)
        if (call.name == name)
            result.push_back(call);
    return result;
}

size_t FakeGLDriver::Count(const std::string& name) const
{
    return CountCallsNamed(calls, name);
}

std::vector<FakeGLCall> FakeGLDriver::CallsNamed(const std::string& name) const
{
    return SelectCallsNamed(calls, name);
}
} // namespace gltest
