#include "Runtime/Objects/EditorExtension.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"

TypeRecord EditorExtension::s_Type;

void EditorExtension::RegisterClass()
{
    TypeRegistration registration = MakeCoreClassRegistration(*FindCoreClassRow("EditorExtension"));
    registration.fields.size = int32_t(sizeof(EditorExtension));
    ClassRegistry::RegisterType(registration);
}
