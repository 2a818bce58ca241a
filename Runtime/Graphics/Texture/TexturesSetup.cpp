#include "Runtime/Graphics/Texture/TexturesSetup.h"

#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"

void SetupTexturesLibrary()
{
    InstallCoreClassRegistration("Texture", &Texture::s_Type, &Texture::RegisterClass);
}
