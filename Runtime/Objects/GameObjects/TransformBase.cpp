#include "Runtime/Objects/GameObjects/TransformBase.h"

#include "Runtime/Objects/Messages/TransformMessages.h"

#include <cstring>

TransformBase::TransformBase(MemoryLabel label, CreationMode mode) : Component(label, mode), m_Children(label) {}

TransformBase* TransformBase::GetRoot()
{
    TransformBase* root = this;
    while (root->m_Father != nullptr)
        root = root->m_Father;
    return root;
}

void TransformBase::TakeOverHierarchyNode(TransformBase& previous)
{
    m_Handle = previous.m_Handle;
    previous.m_Handle = TransformHandle();
}

bool TransformBase::RemoveChildInternal(const TransformBase* child)
{
    for (uint32_t i = 0; i < m_Children.size(); ++i)
    {
        if (m_Children[i] != child)
            continue;
        std::memmove(static_cast<void*>(m_Children.data() + i), m_Children.data() + i + 1,
                     (m_Children.size() - i - 1) * sizeof(TransformBase*));
        m_Children.pop_back();
        return true;
    }
    return false;
}

void TransformBase::RemoveFromParentOnDestroy(bool top)
{
    TransformBase* father = m_Father;
    if (father == nullptr)
        return;
    father->RemoveChildInternal(this);
    m_Father = nullptr;
    if (top)
    {
        MessageData none;
        father->SendMessage(g_TransformChildrenChangedMessage, none);
    }
}
