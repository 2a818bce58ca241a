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
