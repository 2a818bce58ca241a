#pragma once

// Which objects use which: an asset keeps a list of its users and a user a list of the assets it uses
// (an animation clip, avatar or controller and the animators that use it), so that a changed or deleted
// asset can message its users. A link is recorded on both sides, each side knowing where the other keeps
// its half, so either side drops it in constant time by moving its last entry into the freed place. A
// node is a one-sided link: it knows its list, the list knows it. Lists and nodes drop their links when
// they are destroyed. Main thread only.

#include "Runtime/Core/Containers/DynamicArray.h"

#include <cstdint>

class Object;
class ObjectLinkList;
class ObjectLinkNode;
struct MessageData;
struct MessageDescriptor;

// The peer is an ObjectLinkNode when index is -1; otherwise another ObjectLinkList, and index is the
// position of the matching entry in the peer's entries.
struct ObjectLinkEntry
{
    void* peer;
    int32_t index;
};
static_assert(sizeof(void*) != 4 || sizeof(ObjectLinkEntry) == 8, "a link entry is two words");

// Where an entry's peer keeps its half of the link: the node itself, or the peer list's matching entry.
struct ObjectLinkCounterpart
{
    ObjectLinkNode* node = nullptr;
    ObjectLinkEntry* entry = nullptr;
};

class ObjectLinkNode
{
public:
    explicit ObjectLinkNode(Object* owner) : m_Owner(owner) {}
    ~ObjectLinkNode();
    ObjectLinkNode(const ObjectLinkNode&) = delete;
    ObjectLinkNode& operator=(const ObjectLinkNode&) = delete;

    Object* GetOwner() const { return m_Owner; }
    // Null and -1 while unlinked.
    ObjectLinkList* GetList() const { return m_List; }
    int32_t GetPosition() const { return m_Position; }

private:
    friend class ObjectLinkList;

    Object* m_Owner;
    ObjectLinkList* m_List = nullptr;
    int32_t m_Position = -1;
};

class ObjectLinkList
{
public:
    explicit ObjectLinkList(Object* owner, MemoryLabel label = kLabelDynamicArray) : m_Owner(owner), m_Entries(label) {}
    ~ObjectLinkList() { Clear(); }
    ObjectLinkList(const ObjectLinkList&) = delete;
    ObjectLinkList& operator=(const ObjectLinkList&) = delete;

    Object* GetOwner() const { return m_Owner; }
    uint32_t GetCount() const { return m_Entries.size(); }
    const ObjectLinkEntry& GetEntry(uint32_t index) const { return m_Entries[index]; }

    // Links the two lists both ways; a second call makes a second link.
    static void AddLink(ObjectLinkList& first, ObjectLinkList& second);
    // Links the node into this list, first taking it out of any list it is in.
    void AddNode(ObjectLinkNode& node);
    // Takes the node out of its list; nothing when it is not linked.
    static void Remove(ObjectLinkNode& node);
    // Drops every link, on both sides, and frees the entries.
    void Clear();

    // Sends the message to the owner of every linked peer, from the last entry down. A receiver may drop
    // its own link meanwhile; links added meanwhile are not visited.
    void SendMessageToLinked(const MessageDescriptor& message);
    void SendMessageToLinkedWithData(const MessageDescriptor& message, MessageData& data);

    // Capacity for at least count entries.
    void Reserve(uint32_t count) { m_Entries.reserve(count); }
    // Moves the last entry into the index and tells the moved entry's peer; the removed entry's own
    // peer is not told.
    void RemoveEntryAt(uint32_t index);
    ObjectLinkCounterpart GetCounterpart(uint32_t index);

private:
    static Object* OwnerOfPeer(const ObjectLinkEntry& entry);

    // First, so that anything linked reaches the owner of its peer the same way.
    Object* m_Owner;
    dynamic_array<ObjectLinkEntry> m_Entries;
};
