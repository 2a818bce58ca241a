#pragma once

// The intrusive lists through which a mesh knows who uses it: nodes live in the users (renderers,
// colliders) and link themselves into the mesh's list; a node unlinks itself when it is destroyed. Walks
// run in list order and tolerate a receiver unlinking its own node meanwhile. Main thread only.

#include <cstdint>

class Mesh;

class MeshLinkNode
{
public:
    explicit MeshLinkNode(void* data = nullptr) : m_Data(data) {}
    ~MeshLinkNode() { Unlink(); }
    MeshLinkNode(const MeshLinkNode&) = delete;
    MeshLinkNode& operator=(const MeshLinkNode&) = delete;

    void* GetData() const { return m_Data; }
    void SetData(void* data) { m_Data = data; }
    bool IsLinked() const { return m_Prev != nullptr; }
    void Unlink()
    {
        if (m_Prev == nullptr)
            return;
        m_Prev->m_Next = m_Next;
        m_Next->m_Prev = m_Prev;
        m_Prev = m_Next = nullptr;
    }

private:
    friend class MeshLinkList;
    void* m_Data;
    MeshLinkNode* m_Prev = nullptr;
    MeshLinkNode* m_Next = nullptr;
};

class MeshLinkList
{
public:
    MeshLinkList() { m_Head.m_Prev = m_Head.m_Next = &m_Head; }
    ~MeshLinkList() { Clear(); }
    MeshLinkList(const MeshLinkList&) = delete;
    MeshLinkList& operator=(const MeshLinkList&) = delete;

    // Appends the node, first taking it out of any list it is in.
    void PushBack(MeshLinkNode& node)
    {
        node.Unlink();
        node.m_Prev = m_Head.m_Prev;
        node.m_Next = &m_Head;
        m_Head.m_Prev->m_Next = &node;
        m_Head.m_Prev = &node;
    }
    bool IsEmpty() const { return m_Head.m_Next == &m_Head; }
    uint32_t GetCount() const
    {
        uint32_t count = 0;
        for (const MeshLinkNode* node = m_Head.m_Next; node != &m_Head; node = node->m_Next)
            ++count;
        return count;
    }
    void Clear()
    {
        while (!IsEmpty())
            m_Head.m_Next->Unlink();
    }
    // Calls visit(data) for every node in order; the next node is taken before each call.
    template <class Visit>
    void ForEach(Visit&& visit)
    {
        for (MeshLinkNode* node = m_Head.m_Next; node != &m_Head;)
        {
            MeshLinkNode* next = node->m_Next;
            visit(node->m_Data);
            node = next;
        }
    }

private:
    // The sentinel; its data is unused.
    MeshLinkNode m_Head;
};

// A non-component listener of a mesh (the intermediate renderers of immediate draws).
class IMeshListener
{
public:
    virtual void OnMeshDeleted(Mesh& mesh) = 0;
    virtual void OnMeshBoundsChanged(Mesh& mesh) = 0;

protected:
    ~IMeshListener() = default;
};
