#include "Runtime/Graphics/Texture/Texture.h"

#include "Runtime/Objects/Registration/CoreClassRegistration.h"

TypeRecord Texture::s_Type;

Texture::Texture(MemoryLabel label, CreationMode mode) : NamedObject(label, mode) {}

void Texture::RegisterClass()
{
    RegisterCoreClassOf<Texture>("Texture", CoreClassFactory::None);
}
