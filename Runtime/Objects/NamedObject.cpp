#include "Runtime/Objects/NamedObject.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"

#include <cstring>

TypeRecord NamedObject::s_Type;

NamedObject::NamedObject(MemoryLabel label, CreationMode mode) : EditorExtension(label, mode), m_Name(label) {}

void NamedObject::SetName(const char* name)
{
    uint32_t length = uint32_t(std::strlen(name));
    if (length == m_Name.size() && std::memcmp(name, m_Name.data(), length) == 0)
        return;
    m_Name.Assign(name, length);
}

void NamedObject::RegisterClass()
{
    TypeRegistration registration = MakeCoreClassRegistration(*FindCoreClassRow("NamedObject"));
    registration.fields.size = int32_t(sizeof(NamedObject));
    ClassRegistry::RegisterType(registration);
}
