#include "Runtime/Serialization/TypeTrees/TypeTree.h"

#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Text/CommonStringTable.h"

#include <cstdio>
#include <cstring>

namespace
{
bool NamesEqual(const char* a, const char* b)
{
    if (a == nullptr || b == nullptr || (IsInCommonStringTable(a) && IsInCommonStringTable(b)))
        return a == b;
    return std::strcmp(a, b) == 0;
}

bool IsEqualTypeTreeImpl(TypeTreeIterator a, TypeTreeIterator b, bool withIndex)
{
    const TypeTreeNode& x = a.GetNode();
    const TypeTreeNode& y = b.GetNode();
    if (x.byteSize != y.byteSize || x.version != y.version)
        return false;
    if (withIndex && x.index != y.index)
        return false;
    if (!NamesEqual(a.Name(), b.Name()) || !NamesEqual(a.TypeName(), b.TypeName()))
        return false;
    if ((x.metaFlag & kTypeTreeAlignBytes) != (y.metaFlag & kTypeTreeAlignBytes))
        return false;
    TypeTreeIterator ca = a.FirstChild();
    TypeTreeIterator cb = b.FirstChild();
    while (ca && cb)
    {
        if (!IsEqualTypeTreeImpl(ca, cb, withIndex))
            return false;
        ca = ca.NextSibling();
        cb = cb.NextSibling();
    }
    return ca.IsNull() && cb.IsNull();
}

bool IsVariableNode(const TypeTreeNode& node)
{
    return node.byteSize == -1 || (node.metaFlag & kTypeTreeAnyChildAligns) != 0;
}

// Whether node (its children's facts known) is an array a walk steps over by multiplying its count:
// variable, with a count child and no element or one of a fixed size that does not align.
bool IsSteppedArray(const dynamic_array<TypeTreeNode>& nodes, const dynamic_array<TypeTreeNodeFacts>& facts,
                    uint32_t index, uint32_t& elementBytes)
{
    const TypeTreeNode& node = nodes[index];
    if (!node.isArray || node.byteSize < -1 || !IsVariableNode(node))
        return false;
    elementBytes = 0;
    uint32_t count = index + 1;
    if (count >= nodes.size() || nodes[count].level != node.level + 1)
        return true;
    uint32_t element = facts[count].nextSibling;
    if (element == kNoNextSibling)
        return true;
    const TypeTreeNode& elementNode = nodes[element];
    if (elementNode.byteSize < 0 || IsVariableNode(elementNode) || (elementNode.metaFlag & kTypeTreeAlignBytes) != 0)
        return false;
    elementBytes = uint32_t(elementNode.byteSize);
    return true;
}

void MarkArrayStep(const dynamic_array<TypeTreeNode>& nodes, dynamic_array<TypeTreeNodeFacts>& facts, uint32_t index)
{
    const TypeTreeNode& node = nodes[index];
    TypeTreeNodeFacts& fact = facts[index];
    uint32_t elementBytes = 0;
    if (IsSteppedArray(nodes, facts, index, elementBytes))
    {
        fact.stepsAsArray = true;
        fact.arrayAligns = (node.metaFlag & kTypeTreeAlignBytes) != 0;
        fact.elementBytes = elementBytes;
        return;
    }
    // A wrapper: not an array itself, its one child is.
    uint32_t child = index + 1;
    if (node.isArray || node.byteSize < -1 || !IsVariableNode(node) || child >= nodes.size() ||
        nodes[child].level != node.level + 1 || facts[child].nextSibling != kNoNextSibling || !nodes[child].isArray ||
        !facts[child].stepsAsArray)
        return;
    fact.stepsAsArray = true;
    fact.arrayAligns = facts[child].arrayAligns;
    fact.wrapperAligns = (node.metaFlag & kTypeTreeAlignBytes) != 0;
    fact.elementBytes = facts[child].elementBytes;
}

// Whether node index is an array without elements or with elements of no bytes that a walk steps over
// by multiplication (any count fits).
bool HasEmptyElements(const dynamic_array<TypeTreeNode>& nodes, const dynamic_array<TypeTreeNodeFacts>& facts,
                      uint32_t index)
{
    const TypeTreeNode& node = nodes[index];
    uint32_t size = index + 1;
    if (!node.isArray || size >= nodes.size() || nodes[size].level != node.level + 1)
        return false;
    uint32_t element = facts[size].nextSibling;
    if (element == kNoNextSibling)
        return true;
    const TypeTreeNode& elementNode = nodes[element];
    return elementNode.byteSize == 0 && (elementNode.metaFlag & (kTypeTreeAlignBytes | kTypeTreeAnyChildAligns)) == 0;
}

// Builds the look-ahead steps of a node: what a walk that steps over runs and arrays by the facts does,
// in the order it does it. Fixed bytes wait in pending until a step that needs them starts.
class LookAheadBuilder
{
public:
    LookAheadBuilder(const dynamic_array<TypeTreeNode>& nodes, const TypeTreeNodeFacts* facts,
                     dynamic_array<TypeTreeStep>& steps)
        : m_Nodes(nodes), m_Facts(facts), m_Steps(steps)
    {
    }

    // The walk of node index; false once a damaged node ended the steps.
    bool Walk(uint32_t index)
    {
        const TypeTreeNode& node = m_Nodes[index];
        if (node.byteSize < -1)
            return Finish(kTypeTreeStepDamaged);
        bool aligns = (node.metaFlag & kTypeTreeAlignBytes) != 0;
        if (!IsVariableNode(node))
        {
            AddBytes(uint64_t(node.byteSize), aligns);
            return true;
        }
        if (node.isArray)
        {
            // Walked in full, with its own alignment and end test.
            Emit(kTypeTreeStepWalk, index, false);
            return true;
        }
        uint32_t child = index + 1;
        if (child >= m_Nodes.size() || m_Nodes[child].level != node.level + 1)
            child = kNoNextSibling;
        while (child != kNoNextSibling)
        {
            const TypeTreeNodeFacts& fact = m_Facts[child];
            if (fact.startsFixedRun)
            {
                AddBytes(fact.runBytes, fact.runAligns);
                child = fact.runNext;
                continue;
            }
            if (fact.stepsAsArray && fact.elementBytes != 0 && (fact.arrayAligns || fact.wrapperAligns))
                Emit(kTypeTreeStepAlignedArray, fact.elementBytes, true);
            else if (fact.stepsAsArray && fact.elementBytes != 0)
                Emit(kTypeTreeStepArray, fact.elementBytes, false);
            else if (fact.stepsAsArray)
                Emit(kTypeTreeStepWalk, child, false);
            else if (!Walk(child))
                return false;
            child = fact.nextSibling;
        }
        if (aligns)
            AddBytes(0, true);
        return true;
    }

    bool Finish(TypeTreeStepKind kind)
    {
        if (kind == kTypeTreeStepDone)
        {
            // The last fixed bytes go with the end: one step less for every object.
            Push(kind, uint32_t(m_PendingBytes), m_PendingAlign);
            m_PendingBytes = 0;
            m_PendingAlign = false;
        }
        else
        {
            Emit(kind, 0, false);
        }
        return false;
    }
    // A step that could not be kept leaves the steps incomplete.
    bool OutOfMemory() const { return m_OutOfMemory; }

private:
    void AddBytes(uint64_t bytes, bool aligns)
    {
        // Alignment right after an array is the array's own.
        if (bytes == 0 && aligns && !m_PendingAlign && m_PendingBytes == 0 && !m_Steps.empty() &&
            m_Steps.back().kind == kTypeTreeStepArray)
        {
            m_Steps.back().kind = kTypeTreeStepAlignedArray;
            m_Steps.back().aligns = true;
            return;
        }
        // Bytes after an alignment are a step of their own.
        if (m_PendingAlign)
            FlushBytes();
        uint64_t total = m_PendingBytes + bytes;
        m_PendingBytes = total > UINT32_MAX ? UINT32_MAX : total;
        m_PendingAlign = aligns;
    }
    void FlushBytes()
    {
        if (m_PendingBytes == 0 && !m_PendingAlign)
            return;
        Push(kTypeTreeStepFixed, uint32_t(m_PendingBytes), m_PendingAlign);
        m_PendingBytes = 0;
        m_PendingAlign = false;
    }
    void Emit(TypeTreeStepKind kind, uint32_t value, bool aligns)
    {
        FlushBytes();
        Push(kind, value, aligns);
    }
    void Push(TypeTreeStepKind kind, uint32_t value, bool aligns)
    {
        TypeTreeStep step;
        step.value = value;
        step.kind = kind;
        step.aligns = aligns;
        if ((kind == kTypeTreeStepArray || kind == kTypeTreeStepAlignedArray) && value != 0)
            step.maxCount = (kTypeTreeStepLimit - 1) / value;
        if (!m_Steps.push_back(step))
            m_OutOfMemory = true;
    }

    const dynamic_array<TypeTreeNode>& m_Nodes;
    const TypeTreeNodeFacts* m_Facts;
    dynamic_array<TypeTreeStep>& m_Steps;
    uint64_t m_PendingBytes = 0;
    bool m_PendingAlign = false;
    bool m_OutOfMemory = false;
};

// A name that resolves to nothing prints as empty.
void AppendName(EngineString& text, const char* name)
{
    text.append(name != nullptr ? name : "");
}

void AppendNumber(EngineString& text, long long value)
{
    char buffer[24];
    int length = std::snprintf(buffer, sizeof(buffer), "%lld", value);
    text.append(buffer, uint32_t(length));
}
} // namespace

TypeTreeIterator TypeTreeIterator::LastSibling() const
{
    TypeTreeIterator last = *this;
    for (TypeTreeIterator next = NextSibling(); next; next = next.NextSibling())
        last = next;
    return last;
}

TypeTreeIterator TypeTreeIterator::Parent() const
{
    const dynamic_array<TypeTreeNode>& nodes = m_Tree->Nodes();
    uint8_t level = nodes[m_Index].level;
    if (level == 0)
        return TypeTreeIterator();
    for (uint32_t i = m_Index; i-- > 0;)
    {
        if (nodes[i].level == level - 1)
            return TypeTreeIterator(m_Tree, i);
    }
    return TypeTreeIterator();
}

uint32_t TypeTreeIterator::CountChildren() const
{
    uint32_t count = 0;
    for (TypeTreeIterator child = FirstChild(); child; child = child.NextSibling())
        ++count;
    return count;
}

uint32_t TypeTreeIterator::ByteOffset() const
{
    const dynamic_array<uint32_t>& offsets = m_Tree->ByteOffsets();
    return m_Index < offsets.size() ? offsets[m_Index] : kNoByteOffset;
}

TypeTree::TypeTree(MemoryLabel label) : m_Nodes(label), m_Strings(label), m_ByteOffsets(label)
{
    m_Nodes.push_back(TypeTreeNode());
}

// A copy builds its own facts: they point into the tree they were made from.
TypeTree::TypeTree(const TypeTree& other)
    : m_Nodes(other.m_Nodes), m_Strings(other.m_Strings), m_ByteOffsets(other.m_ByteOffsets)
{
}

TypeTree& TypeTree::operator=(const TypeTree& other)
{
    if (this != &other)
    {
        Changed();
        m_Nodes = other.m_Nodes;
        m_Strings = other.m_Strings;
        m_ByteOffsets = other.m_ByteOffsets;
    }
    return *this;
}

TypeTree::~TypeTree()
{
    Changed();
}

void TypeTree::DropNodeFacts()
{
    dynamic_array<TypeTreeNodeFacts>* facts = m_NodeFacts.exchange(nullptr, std::memory_order_acq_rel);
    if (facts != nullptr)
    {
        for (TypeTreeNodeFacts& fact : *facts)
            VELTO_DELETE(fact.lookAhead, GetLabel());
    }
    VELTO_DELETE(facts, GetLabel());
}

const TypeTreeStep* TypeTree::BuildLookAheadSteps(const TypeTreeNodeFacts* facts, uint32_t index) const
{
    dynamic_array<TypeTreeStep>* steps = VELTO_NEW(dynamic_array<TypeTreeStep>, GetLabel())(GetLabel());
    if (steps == nullptr)
        return nullptr;
    LookAheadBuilder builder(m_Nodes, facts, *steps);
    if (builder.Walk(index))
        builder.Finish(kTypeTreeStepDone);
    const dynamic_array<TypeTreeStep>* expected = nullptr;
    std::atomic_ref<const dynamic_array<TypeTreeStep>*> slot(facts[index].lookAhead);
    if (builder.OutOfMemory() || !slot.compare_exchange_strong(expected, steps, std::memory_order_acq_rel))
    {
        // Out of memory, or another reader built them first.
        VELTO_DELETE(steps, GetLabel());
        return expected != nullptr ? expected->data() : nullptr;
    }
    return steps->data();
}

const TypeTreeNodeFacts* TypeTree::BuildNodeFacts() const
{
    dynamic_array<TypeTreeNodeFacts>* facts = VELTO_NEW(dynamic_array<TypeTreeNodeFacts>, GetLabel())(GetLabel());
    if (facts == nullptr || !facts->resize(m_Nodes.size()))
    {
        VELTO_DELETE(facts, GetLabel());
        return nullptr;
    }
    // Each node's next sibling is the first later node on its level before one above it: one pass
    // from the end keeps the last node seen on every level.
    uint32_t lastOnLevel[256];
    for (uint32_t& index : lastOnLevel)
        index = kNoNextSibling;
    // Per level, whether a subtree seen since the level was last closed has arrays of empty elements.
    bool emptyOnLevel[257] = {};
    uint32_t deepest = 0;
    for (uint32_t i = m_Nodes.size(); i-- > 0;)
    {
        const TypeTreeNode& node = m_Nodes[i];
        TypeTreeNodeFacts& fact = (*facts)[i];
        fact.name = ResolveString(node.nameOffset);
        fact.typeName = ResolveString(node.typeNameOffset);
        fact.nextSibling = lastOnLevel[node.level];
        if (fact.nextSibling != kNoNextSibling)
        {
            const char* nextName = (*facts)[fact.nextSibling].name;
            fact.nextNameDiffers = fact.name != nextName && (fact.name == nullptr || nextName == nullptr ||
                                                             std::strcmp(fact.name, nextName) != 0);
        }
        // Later siblings have their runs already: a fixed-size node joins the run after it unless it
        // aligns, which ends a run.
        if (node.byteSize >= 0 && (node.metaFlag & kTypeTreeAnyChildAligns) == 0)
        {
            fact.startsFixedRun = true;
            fact.runBytes = uint64_t(node.byteSize);
            fact.runNext = fact.nextSibling;
            fact.runAligns = (node.metaFlag & kTypeTreeAlignBytes) != 0;
            if (!fact.runAligns && fact.nextSibling != kNoNextSibling && (*facts)[fact.nextSibling].startsFixedRun)
            {
                const TypeTreeNodeFacts& next = (*facts)[fact.nextSibling];
                fact.runBytes += next.runBytes;
                fact.runNext = next.runNext;
                fact.runAligns = next.runAligns;
            }
        }
        MarkArrayStep(m_Nodes, *facts, i);
        // The node's children come right before it in this pass, on the level below.
        fact.emptyElements = emptyOnLevel[node.level + 1] || HasEmptyElements(m_Nodes, *facts, i);
        emptyOnLevel[node.level] = emptyOnLevel[node.level] || fact.emptyElements;
        lastOnLevel[node.level] = i;
        // A node closes every deeper level: what follows there is no sibling of nodes before it.
        for (uint32_t level = uint32_t(node.level) + 1; level <= deepest; ++level)
        {
            lastOnLevel[level] = kNoNextSibling;
            emptyOnLevel[level] = false;
        }
        deepest = node.level;
    }
    dynamic_array<TypeTreeNodeFacts>* expected = nullptr;
    if (!m_NodeFacts.compare_exchange_strong(expected, facts, std::memory_order_acq_rel))
    {
        // Another reader built them first.
        VELTO_DELETE(facts, GetLabel());
        return expected->data();
    }
    return facts->data();
}

void TypeTree::Reset()
{
    Changed();
    m_Nodes.resize_uninitialized(1);
    m_Nodes[0] = TypeTreeNode();
    m_Strings.clear();
    m_ByteOffsets.clear();
}

TypeTreeIterator TypeTree::AddChildNode(uint32_t parentIndex)
{
    Changed();
    TypeTreeNode node;
    node.level = uint8_t(m_Nodes[parentIndex].level + 1);
    m_Nodes.push_back(node);
    return TypeTreeIterator(this, m_Nodes.size() - 1);
}

uint32_t TypeTree::AppendString(const char* text)
{
    Changed();
    uint32_t offset = m_Strings.size();
    uint32_t length = uint32_t(std::strlen(text)) + 1;
    uint32_t needed = offset + length;
    if (needed > m_Strings.capacity())
    {
        uint32_t doubled = m_Strings.capacity() * 2;
        m_Strings.reserve(doubled > needed ? doubled : needed);
    }
    m_Strings.resize_uninitialized(needed);
    std::memcpy(m_Strings.data() + offset, text, length);
    return offset;
}

uint32_t TypeTree::InternString(const char* text)
{
    if (const char* common = FindCommonString(text))
        return uint32_t(common - CommonStringTableBegin()) | kCommonStringBit;
    const char* strings = m_Strings.data();
    uint32_t size = m_Strings.size();
    for (uint32_t offset = 0; offset < size;)
    {
        const char* name = strings + offset;
        uint32_t length = uint32_t(strnlen(name, size - offset));
        if (length < size - offset && std::strcmp(name, text) == 0)
            return offset;
        offset += length + 1;
    }
    return AppendString(text);
}

void TypeTree::SetTypeName(TypeTreeIterator it, const char* text)
{
    Changed();
    uint32_t reference = InternString(text);
    m_Nodes[it.Index()].typeNameOffset = reference;
}

void TypeTree::SetName(TypeTreeIterator it, const char* text)
{
    Changed();
    uint32_t reference = InternString(text);
    m_Nodes[it.Index()].nameOffset = reference;
}

void TypeTree::SetByteOffset(TypeTreeIterator it, uint32_t value)
{
    uint32_t index = it.Index();
    if (index >= m_ByteOffsets.size())
        m_ByteOffsets.resize(index + 1, kNoByteOffset);
    m_ByteOffsets[index] = value;
}

void TypeTree::CopyNode(TypeTreeIterator destination, TypeTreeIterator source)
{
    Changed();
    // The source may be this tree: take the names before the buffer can move.
    EngineString typeName(source.TypeName());
    EngineString name(source.Name());
    const TypeTreeNode& from = source.GetNode();
    TypeTreeNode copy = from;
    uint32_t typeReference = InternString(typeName.c_str());
    uint32_t nameReference = InternString(name.c_str());
    TypeTreeNode& to = m_Nodes[destination.Index()];
    to.typeNameOffset = typeReference;
    to.nameOffset = nameReference;
    to.byteSize = copy.byteSize;
    to.index = copy.index;
    to.isArray = copy.isArray;
    to.version = copy.version;
    to.metaFlag = copy.metaFlag;
}

void TypeTree::CopySubtree(TypeTreeIterator destination, TypeTreeIterator source)
{
    CopyNode(destination, source);
    for (TypeTreeIterator child = source.FirstChild(); child; child = child.NextSibling())
    {
        TypeTreeIterator added = AddChildNode(destination.Index());
        CopySubtree(added, child);
    }
}

void TypeTree::CopyChildrenRange(TypeTreeIterator source, uint32_t first, uint32_t end, bool copyRoot)
{
    if (copyRoot)
        CopyNode(Root(), source);
    uint32_t position = 0;
    for (TypeTreeIterator child = source.FirstChild(); child; child = child.NextSibling(), ++position)
    {
        if (position < first || position >= end)
            continue;
        TypeTreeIterator added = AddChildNode(0);
        CopySubtree(added, child);
    }
    m_Nodes[0].byteSize = -1;
    int32_t counter = 0;
    RecalculateIndexAndByteSize(Root(), counter);
}

void TypeTree::CopyAllChildren(TypeTreeIterator source)
{
    CopyChildrenRange(source, 0, UINT32_MAX, false);
}

void TypeTree::RecalculateIndexAndByteSize(TypeTreeIterator it, int32_t& counter)
{
    Changed();
    m_Nodes[it.Index()].index = counter++;
    TypeTreeIterator child = it.FirstChild();
    if (!child)
        return;
    int32_t size = 0;
    bool variable = false;
    for (; child; child = child.NextSibling())
    {
        RecalculateIndexAndByteSize(child, counter);
        int32_t childSize = child.GetNode().byteSize;
        if (childSize == -1)
            variable = true;
        if (!variable)
            size += childSize;
    }
    TypeTreeNode& node = m_Nodes[it.Index()];
    node.byteSize = variable || node.isArray != 0 ? -1 : size;
}

void TypeTree::AppendDebugText(TypeTreeIterator it, EngineString& text, int indent) const
{
    for (int i = 0; i < indent; ++i)
        text.append("\t");
    const TypeTreeNode& node = it.GetNode();
    AppendName(text, it.Name());
    text.append(" Type:");
    AppendName(text, it.TypeName());
    text.append(" ByteSize:");
    AppendNumber(text, node.byteSize);
    text.append(" MetaFlag:");
    AppendNumber(text, int32_t(node.metaFlag));
    if (node.isArray != 0)
        text.append(" IsArray");
    text.append(" (node index: ");
    AppendNumber(text, it.Index());
    text.append(")\n");
    for (TypeTreeIterator child = it.FirstChild(); child; child = child.NextSibling())
        AppendDebugText(child, text, indent + 1);
}

void TypeTree::AppendPathText(TypeTreeIterator it, EngineString& text)
{
    if (TypeTreeIterator parent = it.Parent())
    {
        AppendPathText(parent, text);
        text.append(" -> ");
    }
    AppendName(text, it.Name());
    text.append("(");
    AppendName(text, it.TypeName());
    text.append(") ");
}

void TypeTree::DebugPrint(const TypeTree& tree)
{
    EngineString text(kLabelString);
    tree.AppendDebugText(tree.Root(), text, 0);
    CoreLogConsoleFormat("%s\n", text.c_str());
}

bool IsEqualTypeTree(TypeTreeIterator a, TypeTreeIterator b)
{
    return IsEqualTypeTreeImpl(a, b, false);
}

bool IsEqualTypeTreeWithIndex(TypeTreeIterator a, TypeTreeIterator b)
{
    return IsEqualTypeTreeImpl(a, b, true);
}

void SumLeafByteSizes(TypeTreeIterator it, int32_t& total)
{
    TypeTreeIterator child = it.FirstChild();
    if (!child)
    {
        if (it.GetNode().byteSize > 0)
            total += it.GetNode().byteSize;
        return;
    }
    for (; child; child = child.NextSibling())
        SumLeafByteSizes(child, total);
}

EngineString GetPPtrClassName(TypeTreeIterator it)
{
    const char* type = it.TypeName();
    if (type == nullptr || std::strncmp(type, "PPtr<", 5) != 0 || type[5] == '\0' || type[5] == '$')
        return EngineString(kLabelString);
    uint32_t length = uint32_t(std::strlen(type));
    return EngineString(type + 5, length - 6, kLabelString);
}

EngineString GetPPtrManagedClassName(TypeTreeIterator it)
{
    const char* type = it.TypeName();
    if (type == nullptr || std::strncmp(type, "PPtr<$", 6) != 0 || type[6] == '\0')
        return EngineString(kLabelString);
    uint32_t length = uint32_t(std::strlen(type));
    return EngineString(type + 6, length - 7, kLabelString);
}

int PathSegmentLength(const char* text)
{
    int length = 0;
    while (text[length] != '\0' && text[length] != '.')
        ++length;
    return length;
}

TypeTreeIterator TypeTreeIterator::FindByPath(const char* path) const
{
    TypeTreeIterator node = *this;
    while (node)
    {
        int length = PathSegmentLength(path);
        TypeTreeIterator match;
        for (TypeTreeIterator child = node.FirstChild(); child; child = child.NextSibling())
        {
            const char* name = child.Name();
            if (name != nullptr && std::strncmp(name, path, size_t(length)) == 0 && name[length] == '\0')
            {
                match = child;
                break;
            }
        }
        if (!match || path[length] == '\0')
            return match;
        node = match;
        path += length + 1;
    }
    return TypeTreeIterator();
}
