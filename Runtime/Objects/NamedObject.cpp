#include "Runtime/Objects/NamedObject.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Registration/CoreClassRegistration.h"

#include <cstring>

TypeRecord NamedObject::s_Type;

NamedObject::NamedObject(MemoryLabel label, CreationMode mode) : EditorExtension(label, mode)
{
    m_Name.Clear();
}

void NamedObject::SetName(const char* name)
{
    if (std::strcmp(name, m_Name.c_str()) == 0)
        return;
    if (name[0] != '\0')
        m_Name.Assign(name, GetMemoryLabel());
    if (name[0] == '\0' || m_Name.c_str() == nullptr)
        m_Name.Clear();
}

void NamedObject::RegisterClass()
{
    RegisterCoreClassOf<NamedObject>("NamedObject", CoreClassFactory::None);
}
