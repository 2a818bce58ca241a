#pragma once

// Counts chosen GL calls of a wrapper on a real driver: while it lives, those entries of the wrapper's
// function table go through recording shims that forward to the driver. One at a time.

#include "Runtime/GfxDevice/opengles/Tests/Support/FakeGLDriver.h"

#include <string>
#include <vector>

class GLWrapper;

namespace gltest
{
class GLCallCounter
{
public:
    explicit GLCallCounter(GLWrapper& api);
    ~GLCallCounter();
    GLCallCounter(const GLCallCounter&) = delete;
    GLCallCounter& operator=(const GLCallCounter&) = delete;

    size_t Count(const std::string& name) const;
    std::vector<FakeGLCall> CallsNamed(const std::string& name) const;
    // Calls of any counted entry, in order.
    const std::vector<FakeGLCall>& Calls() const { return m_Calls; }
    void Clear() { m_Calls.clear(); }

    void Record(const char* name, std::vector<double> args) { m_Calls.push_back({name, std::move(args)}); }

private:
    GLWrapper& m_Api;
    std::vector<FakeGLCall> m_Calls;
};
} // namespace gltest
