#include "Runtime/Serialization/TypeTrees/TypeTreeStoredForm.h"
#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Text/CommonStringTable.h"
#include "Runtime/Core/Utility/ByteOrder.h"

#include <cstring>

namespace
{
constexpr int kMaxRecursiveDepth = 50;
constexpr int32_t kMaxRecursiveChildren = 5000;
constexpr uint32_t kFlatHeaderSize = 8;

const char kInvalidHeader[] = "Fatal error while reading file. Header is invalid!";

void ReportInvalidHeader()
{
    CoreLogReport(kInvalidHeader, kLogModeError, __FILE__, __LINE__);
}

void SwapNode(TypeTreeNode& node)
{
    node.version = ReverseBytes(node.version);
    node.typeNameOffset = ReverseBytes(node.typeNameOffset);
    node.nameOffset = ReverseBytes(node.nameOffset);
    node.byteSize = int32_t(ReverseBytes(uint32_t(node.byteSize)));
    node.index = int32_t(ReverseBytes(uint32_t(node.index)));
    node.metaFlag = ReverseBytes(node.metaFlag);
}

bool ReadWord(const uint8_t*& position, const uint8_t* end, bool swapped, uint32_t& value)
{
    if (end - position < 4)
        return false;
    std::memcpy(&value, position, 4);
    position += 4;
    if (swapped)
        value = ReverseBytes(value);
    return true;
}

// A NUL-terminated text inside [position, end); false when no NUL ends it before end.
bool ReadText(const uint8_t*& position, const uint8_t* end, const char*& text)
{
    const void* nul = std::memchr(position, '\0', size_t(end - position));
    if (nul == nullptr)
        return false;
    text = reinterpret_cast<const char*>(position);
    position = static_cast<const uint8_t*>(nul) + 1;
    return true;
}

bool IsValidReference(uint32_t reference, uint32_t stringBufferSize)
{
    if ((reference & kCommonStringBit) != 0)
        return (reference & ~kCommonStringBit) < kCommonStringTableSize;
    return reference < stringBufferSize;
}
} // namespace

bool TypeTree::ValidateFlatForm() const
{
    uint32_t count = m_Nodes.size();
    uint32_t stringSize = m_Strings.size();
    if (stringSize != 0 && m_Strings[stringSize - 1] != '\0')
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        const TypeTreeNode& node = m_Nodes[i];
        if (!IsValidReference(node.typeNameOffset, stringSize) || !IsValidReference(node.nameOffset, stringSize))
            return false;
        if (node.byteSize < -1)
            return false;
        if (i == 0 ? node.level != 0 : (node.level == 0 || node.level > m_Nodes[i - 1].level + 1))
            return false;
    }
    return true;
}

bool TypeTree::ReadFlatForm(const uint8_t*& position, const uint8_t* end, bool swapped)
{
    Changed();
    const uint8_t* cursor = position;
    uint32_t nodeCount = 0;
    uint32_t stringBufferSize = 0;
    if (!ReadWord(cursor, end, swapped, nodeCount) || !ReadWord(cursor, end, swapped, stringBufferSize))
        return false;
    uint64_t needed = kFlatHeaderSize + uint64_t(nodeCount) * sizeof(TypeTreeNode) + stringBufferSize;
    if (uint64_t(end - position) < needed)
        return false;
    if (!m_Nodes.resize_uninitialized(nodeCount) || !m_Strings.resize_uninitialized(stringBufferSize))
        return false;
    if (nodeCount != 0)
        std::memcpy(static_cast<void*>(m_Nodes.data()), cursor, nodeCount * sizeof(TypeTreeNode));
    cursor += nodeCount * sizeof(TypeTreeNode);
    if (stringBufferSize != 0)
        std::memcpy(m_Strings.data(), cursor, stringBufferSize);
    cursor += stringBufferSize;
    if (swapped)
    {
        for (TypeTreeNode& node : m_Nodes)
            SwapNode(node);
    }
    // Every name and the node order must be sound before anything resolves them.
    if (!ValidateFlatForm())
    {
        ReportInvalidHeader();
        return false;
    }
    position = cursor;
    return true;
}

void TypeTree::WriteFlatForm(dynamic_array<uint8_t>& out, bool swapped) const
{
    uint32_t nodeBytes = m_Nodes.size() * uint32_t(sizeof(TypeTreeNode));
    uint32_t start = out.size();
    out.resize_uninitialized(start + kFlatHeaderSize + nodeBytes + m_Strings.size());
    uint8_t* cursor = out.data() + start;
    uint32_t counts[2] = {m_Nodes.size(), m_Strings.size()};
    if (swapped)
    {
        counts[0] = ReverseBytes(counts[0]);
        counts[1] = ReverseBytes(counts[1]);
    }
    std::memcpy(cursor, counts, sizeof(counts));
    cursor += sizeof(counts);
    for (const TypeTreeNode& node : m_Nodes)
    {
        TypeTreeNode stored = node;
        if (swapped)
            SwapNode(stored);
        std::memcpy(cursor, &stored, sizeof(stored));
        cursor += sizeof(stored);
    }
    if (!m_Strings.empty())
        std::memcpy(cursor, m_Strings.data(), m_Strings.size());
}

bool TypeTree::ReadRecursiveNode(TypeTreeIterator it, const uint8_t*& position, const uint8_t* end, int32_t version,
                                 bool swapped, int depth)
{
    Changed();
    const char* typeName = nullptr;
    const char* name = nullptr;
    if (!ReadText(position, end, typeName) || !ReadText(position, end, name))
    {
        ReportInvalidHeader();
        return false;
    }
    SetTypeName(it, typeName);
    // Older files name the 32-bit integers by their sized names.
    TypeTreeNode& named = m_Nodes[it.Index()];
    const char* interned = ResolveString(named.typeNameOffset);
    if (std::strcmp(interned, "SInt32") == 0 && IsInCommonStringTable(interned))
        named.typeNameOffset = InternString("int");
    else if (std::strcmp(interned, "UInt32") == 0 && IsInCommonStringTable(interned))
        named.typeNameOffset = InternString("unsigned int");
    SetName(it, name);

    uint32_t byteSize = 0, index = uint32_t(-1), isArray = 0, nodeVersion = 0, metaFlag = 0, skipped = 0;
    uint32_t childCount = 0;
    bool read = ReadWord(position, end, swapped, byteSize);
    if (read && version == 2)
        read = ReadWord(position, end, swapped, skipped);
    if (read && version != 3)
        read = ReadWord(position, end, swapped, index);
    read = read && ReadWord(position, end, swapped, isArray) && ReadWord(position, end, swapped, nodeVersion);
    if (read && version != 3)
        read = ReadWord(position, end, swapped, metaFlag);
    read = read && ReadWord(position, end, swapped, childCount);
    if (!read || depth > kMaxRecursiveDepth || int32_t(childCount) < 0 || int32_t(childCount) > kMaxRecursiveChildren)
    {
        ReportInvalidHeader();
        return false;
    }
    TypeTreeNode& node = m_Nodes[it.Index()];
    node.byteSize = int32_t(byteSize);
    node.index = int32_t(index);
    node.isArray = uint8_t(isArray);
    node.version = uint16_t(nodeVersion);
    node.metaFlag = metaFlag;
    for (int32_t i = 0; i < int32_t(childCount); ++i)
    {
        TypeTreeIterator child = AddChildNode(it.Index());
        if (!ReadRecursiveNode(child, position, end, version, swapped, depth + 1))
            return false;
    }
    return true;
}

bool TypeTree::ReadRecursiveForm(TypeTreeIterator it, const uint8_t*& position, const uint8_t* end, int32_t version,
                                 bool swapped)
{
    return ReadRecursiveNode(it, position, end, version, swapped, 1);
}

bool TypeTree::ReadVersionedRecursiveForm(const uint8_t*& position, const uint8_t* end, bool swapped)
{
    uint32_t version = 0;
    if (!ReadWord(position, end, swapped, version))
    {
        Reset();
        return false;
    }
    ReadRecursiveForm(Root(), position, end, int32_t(version), swapped);
    return true;
}

bool ReadTypeTree(TypeTree& tree, const uint8_t*& position, const uint8_t* end, int32_t version, bool swapped)
{
    if (UsesFlatTypeTreeForm(version))
        return tree.ReadFlatForm(position, end, swapped);
    return tree.ReadRecursiveForm(tree.Root(), position, end, version, swapped);
}
