#include "Runtime/Objects/GameObjects/Behaviour.h"

#include "Runtime/Objects/GameObjects/BehaviourUpdateList.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Registration/CoreClassRegistration.h"

TypeRecord Behaviour::s_Type;

Behaviour::Behaviour(MemoryLabel label, CreationMode mode) : Component(label, mode) {}

void Behaviour::RegisterClass()
{
    TypeRegistration registration = MakeCoreClassRegistrationOf<Behaviour>("Behaviour", CoreClassFactory::None);
    registration.initializeClass = &CreateBehaviourUpdateLists;
    registration.cleanupClass = &DestroyBehaviourUpdateLists;
    ClassRegistry::RegisterType(registration);
}

bool Behaviour::ShouldBeInUpdateLists()
{
    GameObject* gameObject = GetGameObjectPtr();
    return m_Enabled != 0 && gameObject != nullptr && gameObject->IsActive();
}

void Behaviour::UpdateListMembership()
{
    bool should = ShouldBeInUpdateLists();
    if (should == (m_IsAdded != 0))
        return;
    m_IsAdded = should ? 1 : 0;
    if (should)
        AddToUpdateLists();
    else
        RemoveFromUpdateLists();
}

void Behaviour::AwakeAfterLoad(int32_t mode)
{
    Component::AwakeAfterLoad(mode);
    UpdateListMembership();
}

void Behaviour::CleanupBeforeDelete()
{
    // Its nodes live inside this object: left linked, the lists would walk freed memory.
    if (m_IsAdded != 0)
    {
        m_IsAdded = 0;
        RemoveFromUpdateLists();
    }
    Component::CleanupBeforeDelete();
}

void Behaviour::Deactivate(int32_t deactivateMode)
{
    (void)deactivateMode;
    if (m_IsAdded == 0)
        return;
    m_IsAdded = 0;
    RemoveFromUpdateLists();
}

void Behaviour::SetEnabled(bool enabled)
{
    uint8_t value = enabled ? 1 : 0;
    if (value == m_Enabled)
        return;
    m_Enabled = value;
    UpdateListMembership();
}

VELTO_DEFINE_SERIALIZE_ENTRY_POINTS(Behaviour)
