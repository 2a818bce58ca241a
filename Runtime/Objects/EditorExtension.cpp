#include "Runtime/Objects/EditorExtension.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Registration/CoreClassRegistration.h"

TypeRecord EditorExtension::s_Type;

void EditorExtension::RegisterClass()
{
    RegisterCoreClassOf<EditorExtension>("EditorExtension", CoreClassFactory::None);
}
