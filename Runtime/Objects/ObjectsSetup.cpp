#include "Runtime/Objects/ObjectsSetup.h"

#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"

void SetupObjectsLibrary()
{
    InstallCoreClassRegistration("EditorExtension", &EditorExtension::s_Type, &EditorExtension::RegisterClass);
    InstallCoreClassRegistration("NamedObject", &NamedObject::s_Type, &NamedObject::RegisterClass);
}
