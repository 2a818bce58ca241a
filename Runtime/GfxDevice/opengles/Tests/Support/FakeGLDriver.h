#pragma once

// A recording GL driver for what a software renderer cannot show: scripted strings, extensions, limits
// and error queue, a name lookup that resolves every entry of the function table (and its extension-
// suffixed names) unless told otherwise, and a log of every call with its arguments. Installing it
// replaces the GL platform; the previous platform comes back when it goes. One at a time.

#include "Runtime/Platform/Linux/Window/GLPlatform.h"

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace gltest
{
struct FakeGLCall
{
    std::string name;
    std::vector<double> args;
};

// How many of the recorded calls have the name, and those calls in order.
size_t CountCallsNamed(const std::vector<FakeGLCall>& calls, const std::string& name);
std::vector<FakeGLCall> SelectCallsNamed(const std::vector<FakeGLCall>& calls, const std::string& name);

// One active uniform of the scripted program: what glGetActiveUniform answers, and the location (-1 for
// a member of a uniform block, which then has a block index and an offset).
struct FakeUniform
{
    std::string name;
    int32_t size;
    uint32_t type;
    int32_t location;
    int32_t blockIndex = -1;
    int32_t offset = -1;
};

struct FakeUniformBlock
{
    std::string name;
    int32_t size;
};

class FakeGLDriver
{
public:
    FakeGLDriver();
    ~FakeGLDriver();
    FakeGLDriver(const FakeGLDriver&) = delete;
    FakeGLDriver& operator=(const FakeGLDriver&) = delete;

    static FakeGLDriver* Current();

    // A desktop 4.5 driver by default; ES drivers set version and extensions.
    std::string vendor = "Fake Vendor";
    std::string renderer = "Fake Renderer";
    std::string version = "4.5.0 Fake 1.0";
    std::vector<std::string> extensions;
    std::map<uint32_t, int32_t> integers;
    std::deque<uint32_t> errors;
    // Names the lookup answers null for.
    std::set<std::string> unresolved;
    // Every name the lookup was asked for, in order.
    std::vector<std::string> lookups;
    std::vector<FakeGLCall> calls;
    bool makeCurrentFails = false;
    // The native context the platform reports as current (null: none).
    void* currentContext;
    // The shader precision answer (range low, range high, precision).
    int32_t highFloatPrecision[3] = {127, 127, 23};
    // The GLX renderer query's video memory answer in MB; below 0 the query does not resolve.
    int32_t mesaVideoMemory = -1;

    // Shaders and programs: every program answers with these. A shader of a type in failingShaderTypes
    // does not compile; its info log is shaderInfoLog (empty: no log).
    std::set<uint32_t> failingShaderTypes;
    std::string shaderInfoLog;
    bool linkSucceeds = true;
    std::string programInfoLog;
    int32_t geometryInputType = 0x0004; // GL_TRIANGLES
    std::vector<FakeUniform> uniforms;
    std::vector<FakeUniformBlock> uniformBlocks;
    // What glShaderSource received and glCreateShader was asked for, by shader name.
    std::map<uint32_t, std::string> shaderSources;
    std::map<uint32_t, uint32_t> shaderTypes;
    // The shaders glAttachShader gave each program.
    std::map<uint32_t, std::vector<uint32_t>> attachedShaders;
    // glMapBufferRange answers this memory, grown to the length asked (null when mapFails).
    std::vector<uint8_t> mapped;
    bool mapFails = false;
    // What glGetTexParameteriv and glGetInternalformativ answer, by parameter name (0 when not set).
    std::map<uint32_t, int32_t> texParameters;
    std::map<uint32_t, int32_t> internalFormatAnswers;
    // The vertex arrays glGenVertexArrays made and glDeleteVertexArrays did not delete.
    std::set<uint32_t> vertexArrays;

    void* Resolve(const char* name);
    // What the lookup answers for a name, without logging the lookup.
    void* AddressOf(const char* name) const;
    size_t Count(const std::string& name) const;
    std::vector<FakeGLCall> CallsNamed(const std::string& name) const;
    void ClearCalls() { calls.clear(); }
    void SetLimit(uint32_t pname, int32_t value) { integers[pname] = value; }

    // Internal: the stubs record through these.
    void Record(const char* name, std::vector<double> args);
    uint32_t NextName() { return ++m_NextName; }
    std::string extensionString;

private:
    GLPlatform m_Previous;
    uint32_t m_NextName = 0;
};
} // namespace gltest
