#pragma once

// The classes of assets the rendering settings refer to whose code lives in libraries built later
// (shaders, materials, variant collections, script objects, textures, flares). A PPtr to one of these
// carries the target's instance id and the class's stored name and nothing more: the target is reached
// through PPtrDereference as an Object, and whatever must be asked of it goes through the seams of the
// code that uses it.

#include "Runtime/Objects/TypeRecord.h"

#define VELTO_ASSET_REFERENCE_CLASS(Name, StoredName)                                                                  \
    struct Name                                                                                                        \
    {                                                                                                                  \
        static inline TypeRecord s_Type{nullptr, nullptr, StoredName};                                                 \
    };

VELTO_ASSET_REFERENCE_CLASS(ShaderReferenceClass, "Shader")
VELTO_ASSET_REFERENCE_CLASS(ShaderVariantCollectionReferenceClass, "ShaderVariantCollection")
VELTO_ASSET_REFERENCE_CLASS(MaterialReferenceClass, "Material")
VELTO_ASSET_REFERENCE_CLASS(MonoBehaviourReferenceClass, "MonoBehaviour")
VELTO_ASSET_REFERENCE_CLASS(TextureReferenceClass, "Texture")
VELTO_ASSET_REFERENCE_CLASS(FlareReferenceClass, "Flare")

#undef VELTO_ASSET_REFERENCE_CLASS
