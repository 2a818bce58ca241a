#include "Runtime/Serialization/Transfer/TypeTreeBuilder.h"

#include "Runtime/Core/Text/EngineString.h"

TypeTreeBuilder::TypeTreeBuilder(TypeTree& tree, uint32_t flags, const void* objectBase, int32_t objectSize)
    : TransferBase(flags, 0), m_Tree(&tree), m_ObjectBase(reinterpret_cast<uintptr_t>(objectBase)),
      m_ObjectSize(objectSize)
{
    m_Open.reserve(16);
}

void TypeTreeBuilder::SetSecondRange(const void* base, int32_t size)
{
    m_SecondBase = reinterpret_cast<uintptr_t>(base);
    m_SecondSize = size;
}

void TypeTreeBuilder::BeginField(const char* name, const char* typeName, const void* fieldAddress, uint32_t metaFlags)
{
    TypeTreeIterator it;
    uint32_t flags = metaFlags;
    if (m_Open.empty())
    {
        it = m_Tree->Root();
        m_Tree->Node(it) = TypeTreeNode();
    }
    else
    {
        flags |= OpenNodeData().metaFlag;
        it = m_Tree->AddChildNode(m_Open.back().node);
    }
    TypeTreeNode& node = m_Tree->Node(it);
    node.metaFlag = flags & ~uint32_t(kTypeTreeAnyChildAligns);
    node.byteSize = 0;
    if ((node.metaFlag & kTypeTreeIgnoreIndex) != 0 && IsFlagSet(kSerializeIgnoreIndexedNodes))
        node.index = -1;
    else
        node.index = m_NextIndex++;
    // Setting the names may grow the string buffer, never the node array.
    m_Tree->SetTypeName(it, typeName);
    m_Tree->SetName(it, name);

    uintptr_t address = reinterpret_cast<uintptr_t>(fieldAddress);
    if (address != 0 && m_ObjectBase != 0)
    {
        // Unsigned differences: an address below the base wraps far beyond any size.
        uintptr_t offset = address - m_ObjectBase;
        uintptr_t second = address - m_SecondBase;
        if (m_ObjectSize > 0 && offset < uintptr_t(m_ObjectSize))
            m_Tree->SetByteOffset(it, uint32_t(offset));
        else if (m_SecondBase != 0 && m_SecondSize > 0 && second < uintptr_t(m_SecondSize))
            m_Tree->SetByteOffset(it, uint32_t(second) | 0x80000000u);
    }
    m_Open.push_back(OpenNode{it.Index(), kNone});
}

void TypeTreeBuilder::SetByteSize(int32_t byteSize)
{
    OpenNodeData().byteSize = byteSize;
}

void TypeTreeBuilder::EndField()
{
    uint32_t child = m_Open.back().node;
    m_Open.pop_back();
    if (m_Open.empty())
        return;
    const TypeTreeNode& closed = m_Tree->Node(TypeTreeIterator(m_Tree, child));
    TypeTreeNode& parent = OpenNodeData();
    if (parent.byteSize == -1 || closed.byteSize == -1)
        parent.byteSize = -1;
    else
        parent.byteSize += closed.byteSize;
    if ((closed.metaFlag & kTypeTreeAnyChildAligns) != 0)
        parent.metaFlag |= kTypeTreeAnyChildAligns;
    m_Open.back().lastChild = child;
}

void TypeTreeBuilder::BeginArray(const char* name, const char* typeName, const void* countAddress, uint32_t metaFlags)
{
    BeginField(name, typeName, nullptr, metaFlags);
    OpenNodeData().isArray = 1;
    TransferScalarNode("size", "int", countAddress, 4, kTypeTreeMetaNone);
}

void TypeTreeBuilder::EndArray()
{
    OpenNodeData().byteSize = -1;
    EndField();
}

void TypeTreeBuilder::SetVersion(int32_t version)
{
    OpenNodeData().version = uint16_t(version);
}

void TypeTreeBuilder::AddMetaFlag(uint32_t metaFlags)
{
    OpenNodeData().metaFlag |= metaFlags & ~uint32_t(kTypeTreeAnyChildAligns);
}

void TypeTreeBuilder::Align()
{
    if (m_Open.empty())
        return;
    uint32_t lastChild = m_Open.back().lastChild;
    if (lastChild == kNone)
        return;
    m_Tree->Node(TypeTreeIterator(m_Tree, lastChild)).metaFlag |= kTypeTreeAlignBytes;
    OpenNodeData().metaFlag |= kTypeTreeAnyChildAligns;
}

void TypeTreeBuilder::TransferScalarNode(const char* name, const char* typeName, const void* address, int32_t size,
                                         uint32_t metaFlags)
{
    BeginField(name, typeName, address, metaFlags);
    SetByteSize(size);
    EndField();
}

void TypeTreeBuilder::TypelessData(uint32_t* count, const char* name, uint32_t metaFlags)
{
    BeginField(name, "TypelessData", nullptr, metaFlags);
    OpenNodeData().isArray = 1;
    TransferScalarNode("size", "int", count, 4, kTypeTreeMetaNone);
    TransferScalarNode("data", "UInt8", nullptr, 1, metaFlags);
    SetByteSize(-1);
    EndField();
    Align();
}

void TypeTreeBuilder::TransferString(const void* address, const char* name, uint32_t metaFlags)
{
    BeginField(name, "string", address, metaFlags);
    BeginArray("Array", "Array", nullptr, kTypeTreeMetaBasic);
    TransferScalarNode("data", "char", nullptr, 1, kTypeTreeMetaNone);
    EndArray();
    Align();
    EndField();
}

void TypeTreeBuilder::TransferStreamingInfo(uint32_t, const char* name, StreamingInfo& record)
{
    BeginField(name, "StreamingInfo", &record, kTypeTreeMetaNone);
    Transfer(record.offset, "offset");
    Transfer(record.size, "size");
    Transfer(record.path, "path");
    EndField();
}

void TypeTreeBuilder::TransferReference(const void* address, const char* className, const char* name,
                                        uint32_t metaFlags)
{
    EngineString typeName(kLabelTempAlloc);
    typeName.append("PPtr<");
    typeName.append(className);
    typeName.append(">");
    BeginField(name, typeName.c_str(), address, metaFlags);
    // The parts of a reference are temporaries of the stream: no offsets.
    TransferScalarNode("m_FileID", "int", nullptr, 4, kTypeTreeMetaBasic);
    TransferScalarNode("m_PathID", "SInt64", nullptr, 8, kTypeTreeMetaBasic);
    EndField();
}
