#include "Runtime/GfxDevice/InstancingPropertyNames.h"

namespace
{
constexpr const char* kInstancingTexts[] = {"velto_BaseInstanceID",     "velto_LODFadeArray",
                                            "velto_SpriteFlipArray",    "velto_SpriteRendererColorArray",
                                            "velto_ObjectToWorldArray", "velto_WorldToObjectArray"};
} // namespace

// In declaration order: the registry names them in this order when it starts.
PropertyNameGroup<InstancingNames::kCount> g_InstancingPropertyNames(kInstancingTexts);
