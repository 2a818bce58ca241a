#include "Runtime/Objects/GameObjects/ObjectLinkList.h"

#include "Runtime/Objects/Messages/MessageDispatchTable.h"

#include <algorithm>

ObjectLinkNode::~ObjectLinkNode()
{
    // The list would keep a pointer to freed memory.
    ObjectLinkList::Remove(*this);
}

void ObjectLinkList::AddLink(ObjectLinkList& first, ObjectLinkList& second)
{
    const uint32_t firstIndex = first.m_Entries.size();
    // A list linked with itself holds both halves: the second goes right after the first.
    const uint32_t secondIndex = &first == &second ? firstIndex + 1 : second.m_Entries.size();
    first.m_Entries.push_back({&second, int32_t(secondIndex)});
    second.m_Entries.push_back({&first, int32_t(firstIndex)});
}

void ObjectLinkList::AddNode(ObjectLinkNode& node)
{
    Remove(node);
    node.m_List = this;
    node.m_Position = int32_t(m_Entries.size());
    m_Entries.push_back({&node, -1});
}

void ObjectLinkList::Remove(ObjectLinkNode& node)
{
    if (node.m_List == nullptr)
        return;
    node.m_List->RemoveEntryAt(uint32_t(node.m_Position));
    node.m_List = nullptr;
    node.m_Position = -1;
}

void ObjectLinkList::RemoveEntryAt(uint32_t index)
{
    const uint32_t last = m_Entries.size() - 1;
    if (index != last)
    {
        const ObjectLinkEntry moved = m_Entries[last];
        m_Entries[index] = moved;
        if (moved.index == -1)
            static_cast<ObjectLinkNode*>(moved.peer)->m_Position = int32_t(index);
        else
            static_cast<ObjectLinkList*>(moved.peer)->m_Entries[uint32_t(moved.index)].index = int32_t(index);
    }
    m_Entries.pop_back();
}

void ObjectLinkList::Clear()
{
    // This list's entries stay in place until the end, so the back-references that a peer's removal fixes
    // in them stay right for the entries still to come.
    for (uint32_t i = 0; i < m_Entries.size(); ++i)
    {
        const ObjectLinkEntry entry = m_Entries[i];
        if (entry.index == -1)
        {
            auto* node = static_cast<ObjectLinkNode*>(entry.peer);
            node->m_List = nullptr;
            node->m_Position = -1;
        }
        else if (entry.peer != this)
        {
            static_cast<ObjectLinkList*>(entry.peer)->RemoveEntryAt(uint32_t(entry.index));
        }
    }
    m_Entries.clear();
}

ObjectLinkCounterpart ObjectLinkList::GetCounterpart(uint32_t index)
{
    const ObjectLinkEntry& entry = m_Entries[index];
    ObjectLinkCounterpart counterpart;
    if (entry.index == -1)
        counterpart.node = static_cast<ObjectLinkNode*>(entry.peer);
    else
        counterpart.entry = &static_cast<ObjectLinkList*>(entry.peer)->m_Entries[uint32_t(entry.index)];
    return counterpart;
}

Object* ObjectLinkList::OwnerOfPeer(const ObjectLinkEntry& entry)
{
    return entry.index == -1 ? static_cast<ObjectLinkNode*>(entry.peer)->GetOwner()
                             : static_cast<ObjectLinkList*>(entry.peer)->GetOwner();
}

void ObjectLinkList::SendMessageToLinked(const MessageDescriptor& message)
{
    MessageData none;
    SendMessageToLinkedWithData(message, none);
}

void ObjectLinkList::SendMessageToLinkedWithData(const MessageDescriptor& message, MessageData& data)
{
    // Downwards: a receiver that drops its own link moves an entry that was already visited into its place.
    for (int32_t position = int32_t(m_Entries.size()) - 1; position >= 0;)
    {
        if (Object* owner = OwnerOfPeer(m_Entries[uint32_t(position)]))
            SendMessageToObject(*owner, message, data);
        position = std::min(position, int32_t(m_Entries.size())) - 1;
    }
}
