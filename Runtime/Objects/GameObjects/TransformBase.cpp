#include "Runtime/Objects/GameObjects/TransformBase.h"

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
