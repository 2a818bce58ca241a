#include "Runtime/Graphics/Texture/TexturePropertyNames.h"

namespace
{
constexpr const char* kTexturesTexts[] = {"_MainTex"};
} // namespace

// In declaration order: the registry names them in this order when it starts.
PropertyNameGroup<TexturesNames::kCount> g_TexturesPropertyNames(kTexturesTexts);
