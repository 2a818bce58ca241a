#pragma once

// Inputs of the serialized shader fuzzing, shared by the libFuzzer targets and the bounded mutation
// tests: the bytes as a Shader object's data (plain, byte-swapping and converting readers), and as a
// program blob entry. Each needs the shader module and the property names started.

#include <cstddef>
#include <cstdint>

// True when the plain reader got through the bytes without an error.
bool FuzzShaderAssetInput(const uint8_t* data, size_t size);
// True when the entry gave a description.
bool FuzzProgramBlobInput(const uint8_t* data, size_t size);
