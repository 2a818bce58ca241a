#include "Runtime/Shaders/PropertyNames/BuiltinShaderParamNames.h"

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace
{
struct NamedIndex
{
    const char* name;
    int32_t index;
};

struct ArrayBase
{
    const char* name;
    int32_t index;
    uint16_t size;
};

// Canonical names in index order.
constexpr const char* kPerDrawMatrixNames[] = {
    "velto_ObjectToWorld", "velto_WorldToObject",       "velto_MatrixV",
    "velto_MatrixInvV",    "glstate_matrix_projection", "velto_MatrixVP",
};
constexpr const char* kVectorNames[] = {
    "velto_LightColor0",
    "velto_LightColor1",
    "velto_LightColor2",
    "velto_LightColor3",
    "velto_LightColor4",
    "velto_LightColor5",
    "velto_LightColor6",
    "velto_LightColor7",
    "velto_LightPosition0",
    "velto_LightPosition1",
    "velto_LightPosition2",
    "velto_LightPosition3",
    "velto_LightPosition4",
    "velto_LightPosition5",
    "velto_LightPosition6",
    "velto_LightPosition7",
    "velto_SpotDirection0",
    "velto_SpotDirection1",
    "velto_SpotDirection2",
    "velto_SpotDirection3",
    "velto_SpotDirection4",
    "velto_SpotDirection5",
    "velto_SpotDirection6",
    "velto_SpotDirection7",
    "velto_LightAtten0",
    "velto_LightAtten1",
    "velto_LightAtten2",
    "velto_LightAtten3",
    "velto_LightAtten4",
    "velto_LightAtten5",
    "velto_LightAtten6",
    "velto_LightAtten7",
    "velto_VertexLightParams",
    "glstate_lightmodel_ambient",
    "_WorldSpaceLightPos0",
    "_LightColor0",
    "_WorldSpaceCameraPos",
    "velto_WorldTransformParams",
    "_ProjectionParams",
    "_ScreenParams",
    "_ZBufferParams",
    "velto_OrthoParams",
    "_LightPositionRange",
    "velto_Ambient",
    "velto_LightmapFade",
    "velto_OcclusionMaskSelector",
    "velto_ProbesOcclusion",
    "_ShadowOffsets0",
    "_ShadowOffsets1",
    "_ShadowOffsets2",
    "_ShadowOffsets3",
    "_LightShadowData",
    "velto_LightShadowBias",
    "_LightSplitsNear",
    "_LightSplitsFar",
    "velto_ShadowSplitSpheres0",
    "velto_ShadowSplitSpheres1",
    "velto_ShadowSplitSpheres2",
    "velto_ShadowSplitSpheres3",
    "velto_ShadowSplitSqRadii",
    "velto_ShadowCascadeScales",
    "velto_ShadowFadeCenterAndType",
    "velto_ShadowColor",
    "velto_LODFade",
    "velto_LightmapST",
    "velto_DynamicLightmapST",
    "velto_SHAr",
    "velto_SHAg",
    "velto_SHAb",
    "velto_SHBr",
    "velto_SHBg",
    "velto_SHBb",
    "velto_SHC",
    "_Time",
    "_SinTime",
    "_CosTime",
    "_PiTime",
    "velto_DeltaTime",
    "velto_4LightPosX0",
    "velto_4LightPosY0",
    "velto_4LightPosZ0",
    "velto_4LightAtten0",
    "velto_FogStart",
    "velto_FogEnd",
    "velto_FogDensity",
    "velto_FogColor",
    "velto_FogParams",
    "velto_CameraWorldClipPlanes0",
    "velto_CameraWorldClipPlanes1",
    "velto_CameraWorldClipPlanes2",
    "velto_CameraWorldClipPlanes3",
    "velto_CameraWorldClipPlanes4",
    "velto_CameraWorldClipPlanes5",
    "velto_AmbientSky",
    "velto_AmbientEquator",
    "velto_AmbientGround",
    "velto_IndirectSpecColor",
    "velto_SpecCube0_HDR",
    "velto_SpecCube0_BoxMax",
    "velto_SpecCube0_BoxMin",
    "velto_SpecCube0_ProbePosition",
    "velto_SpecCube1_HDR",
    "velto_SpecCube1_BoxMax",
    "velto_SpecCube1_BoxMin",
    "velto_SpecCube1_ProbePosition",
    "velto_BillboardNormal",
    "velto_BillboardTangent",
    "velto_BillboardCameraParams",
    "velto_ProbeVolumeMin",
    "velto_ProbeVolumeSizeInv",
    "velto_ProbeVolumeParams",
    "velto_StereoEyeIndex",
    "velto_LightIndicesOffsetAndCount",
};
constexpr const char* kMatrixNames[] = {
    "glstate_matrix_projection",
    "velto_MatrixV",
    "velto_MatrixInvV",
    "velto_MatrixVP",
    "velto_WorldToCamera",
    "velto_CameraToWorld",
    "velto_WorldToShadow0",
    "velto_WorldToShadow1",
    "velto_WorldToShadow2",
    "velto_WorldToShadow3",
    "velto_LightmapMatrix",
    "velto_Projector",
    "velto_ProjectorDistance",
    "velto_ProjectorClip",
    "velto_GUIClipTextureMatrix",
    "velto_WorldToLight",
    "velto_CameraProjection",
    "velto_CameraInvProjection",
    "velto_ProbeVolumeWorldToObject",
};
constexpr const char* kTextureNames[] = {
    "white",
    "black",
    "red",
    "gray",
    "grey",
    "grayscaleRamp",
    "greyscaleRamp",
    "bump",
    "blackCube",
    "lightmap",
    "velto_Lightmap",
    "velto_LightmapInd",
    "velto_ShadowMask",
    "velto_DynamicLightmap",
    "velto_DynamicDirectionality",
    "velto_DynamicNormal",
    "_DitherMaskLOD",
    "_DitherMaskLOD2D",
    "velto_RandomRotation16",
    "velto_NHxRoughness",
    "velto_SpecCube0",
    "velto_SpecCube1",
    "velto_ProbeVolumeSH",
};
constexpr NamedIndex kPerDrawMatrixAliases[] = {
    {"_Object2World", 0},
    {"_World2Object", 1},
};
constexpr NamedIndex kVectorAliases[] = {
    {"glstate_light0_diffuse", 0},        {"glstate_light1_diffuse", 1},        {"glstate_light2_diffuse", 2},
    {"glstate_light3_diffuse", 3},        {"glstate_light0_position", 8},       {"glstate_light1_position", 9},
    {"glstate_light2_position", 10},      {"glstate_light3_position", 11},      {"glstate_light0_attenuation", 24},
    {"glstate_light1_attenuation", 25},   {"glstate_light2_attenuation", 26},   {"glstate_light3_attenuation", 27},
    {"glstate_light0_spotDirection", 16}, {"glstate_light1_spotDirection", 17}, {"glstate_light2_spotDirection", 18},
    {"glstate_light3_spotDirection", 19},
};
constexpr NamedIndex kMatrixAliases[] = {
    {"_World2Shadow", 6},          {"_World2Shadow0", 6},      {"_World2Shadow1", 7},      {"_World2Shadow2", 8},
    {"_World2Shadow3", 9},         {"velto_World2Shadow", 6},  {"velto_World2Shadow0", 6}, {"velto_World2Shadow1", 7},
    {"velto_World2Shadow2", 8},    {"velto_World2Shadow3", 9}, {"_WorldToCamera", 4},      {"_CameraToWorld", 5},
    {"_GUIClipTextureMatrix", 14}, {"_LightMatrix0", 15},      {"_Projector", 11},         {"_ProjectorDistance", 12},
    {"_ProjectorClip", 13},
};
constexpr ArrayBase kVectorArrayBases[] = {
    {"velto_LightColor", 0, 8},
    {"velto_LightPosition", 8, 8},
    {"velto_SpotDirection", 16, 8},
    {"velto_LightAtten", 24, 8},
    {"_ShadowOffsets", 47, 4},
    {"velto_ShadowSplitSpheres", 55, 4},
    {"velto_CameraWorldClipPlanes", 87, 6},
};
constexpr ArrayBase kMatrixArrayBases[] = {
    {"velto_WorldToShadow", 6, 4},
};

static_assert(std::size(kPerDrawMatrixNames) == kBuiltinPerDrawMatrixCount);
static_assert(std::size(kVectorNames) == kBuiltinVectorCount);
static_assert(std::size(kMatrixNames) == kBuiltinMatrixCount);
static_assert(std::size(kTextureNames) == kBuiltinTextureCount);

constexpr const char* kNoName = "<noninit>";

struct BuiltinShaderParamNames
{
    dynamic_array<NamedIndex> perDrawMatrices{kLabelDynamicArray};
    dynamic_array<NamedIndex> vectors{kLabelDynamicArray};
    dynamic_array<NamedIndex> matrices{kLabelDynamicArray};
    dynamic_array<NamedIndex> textures{kLabelDynamicArray};
    dynamic_array<uint16_t> vectorArraySizes{kLabelDynamicArray};
    dynamic_array<uint16_t> matrixArraySizes{kLabelDynamicArray};
};

BuiltinShaderParamNames* s_Names = nullptr;

// Two bits per name in a 2048-bit filter, from one FNV-1a hash of the text.
constexpr uint32_t kFilterBits = 2048;
uint32_t s_NameFilter[kFilterBits / 32] = {};

uint32_t FilterHash(const char* name)
{
    uint32_t hash = 2166136261u;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(name); *c != 0; ++c)
        hash = (hash ^ *c) * 16777619u;
    return hash;
}

void AddToFilter(const dynamic_array<NamedIndex>& lookup)
{
    for (const NamedIndex& entry : lookup)
    {
        const uint32_t hash = FilterHash(entry.name);
        const uint32_t a = hash % kFilterBits;
        const uint32_t b = (hash >> 16) % kFilterBits;
        s_NameFilter[a / 32] |= 1u << (a % 32);
        s_NameFilter[b / 32] |= 1u << (b % 32);
    }
}

template <size_t N>
void AddCanonical(dynamic_array<NamedIndex>& lookup, const char* const (&names)[N])
{
    for (size_t i = 0; i < N; ++i)
        lookup.push_back(NamedIndex{names[i], int32_t(i)});
}

template <size_t N>
void AddAliases(dynamic_array<NamedIndex>& lookup, const NamedIndex (&aliases)[N])
{
    for (const NamedIndex& alias : aliases)
        lookup.push_back(alias);
}

template <size_t N>
void AddArrayBases(dynamic_array<NamedIndex>& lookup, dynamic_array<uint16_t>& sizes, const ArrayBase (&bases)[N])
{
    for (const ArrayBase& base : bases)
    {
        lookup.push_back(NamedIndex{base.name, base.index});
        sizes[base.index] = base.size;
    }
}

void SortByName(dynamic_array<NamedIndex>& lookup)
{
    std::sort(lookup.begin(), lookup.end(),
              [](const NamedIndex& a, const NamedIndex& b) { return std::strcmp(a.name, b.name) < 0; });
}

bool Find(const dynamic_array<NamedIndex>& lookup, const char* name, int32_t* index)
{
    const NamedIndex* found = std::lower_bound(lookup.begin(), lookup.end(), name,
                                               [](const NamedIndex& entry, const char* searched)
                                               { return std::strcmp(entry.name, searched) < 0; });
    if (found == lookup.end() || std::strcmp(found->name, name) != 0)
        return false;
    if (index != nullptr)
        *index = found->index;
    return true;
}
} // namespace

void BuildBuiltinShaderParamNames()
{
    if (s_Names != nullptr)
        return;
    BuiltinShaderParamNames* names = VELTO_NEW(BuiltinShaderParamNames, kLabelDynamicArray)();

    AddCanonical(names->perDrawMatrices, kPerDrawMatrixNames);
    AddAliases(names->perDrawMatrices, kPerDrawMatrixAliases);
    SortByName(names->perDrawMatrices);

    AddCanonical(names->vectors, kVectorNames);
    names->vectorArraySizes.resize(kBuiltinVectorCount, 1);
    AddAliases(names->vectors, kVectorAliases);
    AddArrayBases(names->vectors, names->vectorArraySizes, kVectorArrayBases);
    SortByName(names->vectors);

    AddCanonical(names->matrices, kMatrixNames);
    names->matrixArraySizes.resize(kBuiltinMatrixCount, 1);
    AddAliases(names->matrices, kMatrixAliases);
    AddArrayBases(names->matrices, names->matrixArraySizes, kMatrixArrayBases);
    SortByName(names->matrices);

    AddCanonical(names->textures, kTextureNames);
    SortByName(names->textures);

    std::fill(std::begin(s_NameFilter), std::end(s_NameFilter), 0u);
    AddToFilter(names->vectors);
    AddToFilter(names->matrices);
    AddToFilter(names->textures);
    s_Names = names;
}

void DestroyBuiltinShaderParamNames()
{
    DeleteObjectWithLabel(s_Names, kLabelDynamicArray);
    s_Names = nullptr;
}

bool AreBuiltinShaderParamNamesBuilt()
{
    return s_Names != nullptr;
}

bool MayBeBuiltinShaderParamName(const char* name)
{
    if (s_Names == nullptr)
        return true;
    const uint32_t hash = FilterHash(name);
    const uint32_t a = hash % kFilterBits;
    const uint32_t b = (hash >> 16) % kFilterBits;
    return (s_NameFilter[a / 32] & (1u << (a % 32))) != 0 && (s_NameFilter[b / 32] & (1u << (b % 32))) != 0;
}

bool FindBuiltinPerDrawMatrix(const char* name, int32_t* index)
{
    return Find(s_Names->perDrawMatrices, name, index);
}

bool FindBuiltinVector(const char* name, int32_t* index)
{
    return Find(s_Names->vectors, name, index);
}

bool FindBuiltinMatrix(const char* name, int32_t* index)
{
    return Find(s_Names->matrices, name, index);
}

bool FindBuiltinTexture(const char* name, int32_t* index)
{
    return Find(s_Names->textures, name, index);
}

const char* GetBuiltinMatrixName(uint32_t index)
{
    return index < kBuiltinMatrixCount ? kMatrixNames[index] : kNoName;
}

const char* GetBuiltinVectorName(uint32_t index)
{
    return index < kBuiltinVectorCount ? kVectorNames[index] : kNoName;
}

const char* GetBuiltinTextureName(uint32_t index)
{
    return index < kBuiltinTextureCount ? kTextureNames[index] : kNoName;
}

uint16_t GetBuiltinVectorArraySize(uint32_t index)
{
    return s_Names->vectorArraySizes[index];
}

uint16_t GetBuiltinMatrixArraySize(uint32_t index)
{
    return s_Names->matrixArraySizes[index];
}

uint32_t GetBuiltinLookupEntryCount(BuiltinParamSpace space)
{
    switch (space)
    {
    case BuiltinParamSpace::PerDrawMatrix:
        return s_Names->perDrawMatrices.size();
    case BuiltinParamSpace::Vector:
        return s_Names->vectors.size();
    case BuiltinParamSpace::Matrix:
        return s_Names->matrices.size();
    case BuiltinParamSpace::Texture:
        return s_Names->textures.size();
    }
    return 0;
}
