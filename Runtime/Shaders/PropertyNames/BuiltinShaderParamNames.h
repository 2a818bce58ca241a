#pragma once

// The names of the values the engine itself supplies to shaders, in four name spaces (per-draw matrices,
// vectors, matrices, textures). Each space resolves canonical names, aliases and array base names to a
// value index by binary search; the canonical names are also read back by index. Built once by the
// property-name registry's start-up and read-only afterwards, so any thread may look names up.

#include <cstdint>

constexpr uint32_t kBuiltinPerDrawMatrixCount = 6;
constexpr uint32_t kBuiltinVectorCount = 113;
constexpr uint32_t kBuiltinMatrixCount = 19;
constexpr uint32_t kBuiltinTextureCount = 23;

// Does nothing when the tables exist.
void BuildBuiltinShaderParamNames();
void DestroyBuiltinShaderParamNames();
bool AreBuiltinShaderParamNamesBuilt();

// True when the name is in that space; then the index is written when an output is given. The tables must
// have been built.
bool FindBuiltinPerDrawMatrix(const char* name, int32_t* index = nullptr);
bool FindBuiltinVector(const char* name, int32_t* index = nullptr);
bool FindBuiltinMatrix(const char* name, int32_t* index = nullptr);
bool FindBuiltinTexture(const char* name, int32_t* index = nullptr);
// False when the name is certainly none of the vector, matrix and texture names (a filter over every name,
// alias and array base of those spaces); true otherwise, and always while the tables are not built. Lets
// the registry skip three searches for the names that games and modules make up.
bool MayBeBuiltinShaderParamName(const char* name);

// The shader core's names for the same lookups.
inline bool FindBuiltinVectorParam(const char* name, int32_t* index = nullptr)
{
    return FindBuiltinVector(name, index);
}
inline bool FindBuiltinMatrixParam(const char* name, int32_t* index = nullptr)
{
    return FindBuiltinMatrix(name, index);
}
inline bool FindBuiltinTextureParam(const char* name, int32_t* index = nullptr)
{
    return FindBuiltinTexture(name, index);
}

// The canonical name of an index, "<noninit>" at or past the space's count. Need no built tables.
const char* GetBuiltinMatrixName(uint32_t index);
const char* GetBuiltinVectorName(uint32_t index);
const char* GetBuiltinTextureName(uint32_t index);

// 1 for ordinary values, the element count at an array's first index. The index must be below the count.
uint16_t GetBuiltinVectorArraySize(uint32_t index);
uint16_t GetBuiltinMatrixArraySize(uint32_t index);

enum class BuiltinParamSpace : int32_t
{
    PerDrawMatrix = 0,
    Vector = 1,
    Matrix = 2,
    Texture = 3,
};

// Entries of a space's lookup array (canonical names, aliases and array bases).
uint32_t GetBuiltinLookupEntryCount(BuiltinParamSpace space);
