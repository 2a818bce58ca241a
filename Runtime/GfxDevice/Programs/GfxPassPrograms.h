#pragma once

// What one pass binds: per shader stage 0..5 a program (null for none) and its parameter layout, and the
// property tables the layouts' values come from. A device that takes values prepared on the main thread
// (the threaded client prepares them) also receives one value stream per stage with a program; the
// streams are null where no values were prepared.

#include <cstdint>

class GpuProgram;
class GpuProgramParameters;
class ShaderPropertyTable;

struct GfxPassPrograms
{
    static constexpr int kStageCount = 6;
    // Kind of a program object that links every stage: it makes stages 1 and 2 active.
    static constexpr int32_t kLinkedProgramKind = 6;

    GpuProgram* programs[kStageCount] = {};
    const GpuProgramParameters* parameters[kStageCount] = {};
    const uint8_t* values[kStageCount] = {};
    uint32_t valueSizes[kStageCount] = {};
    const ShaderPropertyTable* localProperties = nullptr;
    const ShaderPropertyTable* globalProperties = nullptr;
};
