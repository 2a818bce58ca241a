#pragma once

// The parameter layout of a linked GLSL program as the driver reports it: uniform blocks (bound to the
// binding point equal to their index), atomic counter buffers, uniforms, samplers (given texture units
// in GL's order) and storage blocks. The cross-compiler's encodings are decoded here: matrices declared
// as column arrays under "hlslcc_mtx<R>x<C>", shadow-compare samplers under "hlslcc_zcmp" and the
// counters of append and counter buffers as "<block>_counter".

#include <cstdint>

class GLWrapper;
class GpuProgramParameters;
struct PropertyNameSet;

// The program must be current: sampler units are written with glUniform1i. Constant buffers and the
// atomic counter bindings are rebuilt; the other lists are appended to. Ends with MakeReady.
void ReflectProgramParameters(GLWrapper& api, uint32_t program, GpuProgramParameters& parameters,
                              PropertyNameSet* nameSet);

// The text after a leading "hlslcc_zcmp", or null when the name does not begin with it.
const char* StripShadowComparePrefix(const char* name);
