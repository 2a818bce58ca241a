#pragma once

// The visitor that describes: it turns a Serialize function into a type tree, one node per field in
// Serialize order, with name, type name, byte size, meta flags, array flag, class version, node index
// and, for fields inside the described object (or the second range), their byte offset. It never reads
// or writes a value.
//
// Byte sizes add up from the leaves; any array makes its node and every enclosing node -1. Meta flags
// pass down to every descendant; "some descendant aligns" (kTypeTreeAnyChildAligns) passes up and is
// never inherited or kept from a caller.

#include "Runtime/Core/Text/SharedString.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/Transfer/SerializeTraits.h"
#include "Runtime/Serialization/Transfer/TransferBase.h"
#include "Runtime/Serialization/TypeTrees/TypeTree.h"

class TypeTreeBuilder : public TransferBase
{
public:
    static constexpr bool kIsBuildingTypeTree = true;

    // The tree already holds its root; the first BeginField fills it.
    TypeTreeBuilder(TypeTree& tree, uint32_t flags, const void* objectBase, int32_t objectSize);
    TypeTreeBuilder(const TypeTreeBuilder&) = delete;
    TypeTreeBuilder& operator=(const TypeTreeBuilder&) = delete;

    // A second address range whose fields get offsets with bit 31 set (a script component's instance).
    void SetSecondRange(const void* base, int32_t size);

    void BeginField(const char* name, const char* typeName, const void* fieldAddress, uint32_t metaFlags);
    void SetByteSize(int32_t byteSize);
    void EndField();
    // The array node with its "size" child; the caller describes one "data" element, then EndArray.
    void BeginArray(const char* name, const char* typeName, const void* countAddress, uint32_t metaFlags);
    void EndArray();
    void SetVersion(int32_t version);
    // ORs flags into the open node (a value class marks its own node this way).
    void AddMetaFlag(uint32_t metaFlags);
    void Align();

    void TypelessData(uint32_t* count, const char* name, uint32_t metaFlags = 0);
    void TransferStreamingInfo(uint32_t metaFlags, const char* name, StreamingInfo& record);

    template <typename T>
    void Transfer(T& data, const char* name, uint32_t metaFlags = 0)
    {
        if constexpr (SerializedScalar<T>)
        {
            TransferScalarNode(name, SerializedScalarName<T>::kName, &data, int32_t(sizeof(T)), metaFlags);
        }
        else
        {
            BeginField(name, T::GetSerializedTypeName(), &data, metaFlags);
            data.Serialize(*this);
            EndField();
        }
    }

    template <typename T>
    void Transfer(dynamic_array<T>& data, const char* name, uint32_t metaFlags = 0)
    {
        BeginField(name, "vector", &data, metaFlags);
        BeginArray("Array", "Array", nullptr, kTypeTreeMetaNone);
        // One element describes them all; it lies outside the object, so it gets no offset.
        T element{};
        Transfer(element, "data");
        EndArray();
        Align();
        EndField();
    }

    void Transfer(EngineString& data, const char* name, uint32_t metaFlags = 0)
    {
        TransferString(&data, name, metaFlags);
    }
    void Transfer(SharedString& data, const char* name, uint32_t metaFlags = 0)
    {
        TransferString(&data, name, metaFlags);
    }

    template <typename T>
    void Transfer(PPtr<T>& data, const char* name, uint32_t metaFlags = 0)
    {
        TransferReference(&data, T::s_Type.name, name, metaFlags);
    }

    template <SerializedObjectPointer T>
    void Transfer(T*& data, const char* name, uint32_t metaFlags = 0)
    {
        TransferReference(&data, T::s_Type.name, name, metaFlags);
    }

    TypeTree& GetTree() { return *m_Tree; }

private:
    struct OpenNode
    {
        uint32_t node;
        // The last child closed under it, or kNone.
        uint32_t lastChild;
    };
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    TypeTreeNode& OpenNodeData() { return m_Tree->Node(TypeTreeIterator(m_Tree, m_Open.back().node)); }
    void TransferScalarNode(const char* name, const char* typeName, const void* address, int32_t size,
                            uint32_t metaFlags);
    void TransferString(const void* address, const char* name, uint32_t metaFlags);
    void TransferReference(const void* address, const char* className, const char* name, uint32_t metaFlags);

    TypeTree* m_Tree;
    // The open nodes from the root down; the open node is the last.
    dynamic_array<OpenNode> m_Open{kLabelTempAlloc};
    uintptr_t m_ObjectBase;
    int32_t m_ObjectSize;
    uintptr_t m_SecondBase = 0;
    int32_t m_SecondSize = 0;
    int32_t m_NextIndex = 0;
};
