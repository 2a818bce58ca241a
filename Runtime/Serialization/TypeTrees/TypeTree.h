#pragma once

// The serialized layout of one class: its fields in depth-first pre-order, each with a field name, a
// type name, a byte size, a version and flags. The tree shape is implicit in the levels: a subtree is
// one contiguous run of nodes. Names are references: bit 31 set means an offset into the common string
// table, clear means an offset into the tree's own string buffer.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Memory/MemoryLabel.h"
#include "Runtime/Core/Text/CommonStringTable.h"
#include "Runtime/Core/Text/EngineString.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>

enum TypeTreeMetaFlags : uint32_t
{
    kTypeTreeAlignBytes = 0x4000,
    kTypeTreeAnyChildAligns = 0x8000,
    kTypeTreeIgnoreIndex = 0x1000,
    kTypeTreeHierarchyReference = 0x40,
};

constexpr uint32_t kCommonStringBit = 0x80000000u;
constexpr uint32_t kNoByteOffset = 0xFFFFFFFFu;

struct TypeTreeNode
{
    uint16_t version = 1;
    uint8_t level = 0;
    uint8_t isArray = 0;
    uint32_t typeNameOffset = 0;
    uint32_t nameOffset = 0;
    int32_t byteSize = -1;
    int32_t index = -1;
    uint32_t metaFlag = 0;
};
// The node array is stored as it is in the flat form.
static_assert(sizeof(TypeTreeNode) == 24);
static_assert(offsetof(TypeTreeNode, level) == 2 && offsetof(TypeTreeNode, typeNameOffset) == 4);
static_assert(offsetof(TypeTreeNode, byteSize) == 12 && offsetof(TypeTreeNode, metaFlag) == 20);

class TypeTree;

constexpr uint32_t kNoNextSibling = 0xFFFFFFFFu;

// One step of a look ahead over a stored node's bytes (TypeTree::LookAheadSteps), by its kind.
enum TypeTreeStepKind : uint8_t
{
    // The look ahead ends after value bytes (saturated as below) and 4-byte alignment when aligns.
    kTypeTreeStepDone,
    // value bytes (saturated at 2^32 - 1), then 4-byte alignment when aligns.
    kTypeTreeStepFixed,
    // A count, then that many elements of value bytes (at least one), then alignment when aligns.
    kTypeTreeStepArray,
    // The same, always aligned after the elements (strings and most containers): a kind of its own, so
    // that readers need not test the alignment.
    kTypeTreeStepAlignedArray,
    // Node number value is walked in full (arrays of irregular or empty elements).
    kTypeTreeStepWalk,
    // A damaged node (byte size below -1): the look ahead fails here.
    kTypeTreeStepDamaged,
};

// Look aheads by steps are for objects smaller than this.
constexpr uint32_t kTypeTreeStepLimit = uint32_t(1) << 30;

struct TypeTreeStep
{
    uint32_t value = 0;
    // For arrays, the largest count whose elements take fewer than kTypeTreeStepLimit bytes.
    uint32_t maxCount = 0;
    TypeTreeStepKind kind = kTypeTreeStepDone;
    bool aligns = false;
};
static_assert(std::is_trivially_copyable_v<TypeTreeStep>);

// What a reader of a stored tree looks up for every field it is asked for, resolved once per tree.
struct TypeTreeNodeFacts
{
    const char* name = nullptr;
    const char* typeName = nullptr;
    uint32_t nextSibling = kNoNextSibling;
    // Whether the next sibling is named otherwise than this node (a reader that finds a name there
    // knows it is not this node's).
    bool nextNameDiffers = false;
    // Whether the node is of fixed size and starts a run of fixed-size siblings, which a walk steps over
    // at once: runBytes in all, then 4-byte alignment when the run's last node aligns, then runNext.
    bool startsFixedRun = false;
    bool runAligns = false;
    uint32_t runNext = kNoNextSibling;
    uint64_t runBytes = 0;
    // Whether the node is a variable array of fixed-size elements (stepped over by its count and
    // elementBytes), or a variable node whose only child is one, as strings and vectors are; then the
    // array's and the node's own alignment follow.
    bool stepsAsArray = false;
    bool arrayAligns = false;
    bool wrapperAligns = false;
    uint32_t elementBytes = 0;
    // Whether some array in the node's subtree (the node included) has elements of no bytes, or none:
    // there a count says nothing of the bytes that must follow it.
    bool emptyElements = false;
    // What readers learnt of the node's subtree, filled on first use by any thread (through
    // std::atomic_ref): the key of a class (under the flags it was described with) whose own layout it
    // is, and of one whose layout it is not; 0 for none.
    mutable uint32_t sameLayoutKey = 0;
    mutable uint32_t otherLayoutKey = 0;
    // The same for a layout equal but for renamed fields, which holds only while the renames do: a
    // class's key number in the high half, the rename generation it was decided under in the low one.
    alignas(8) mutable uint64_t sameLayoutUnderRenames = 0;
    alignas(8) mutable uint64_t otherLayoutUnderRenames = 0;
    // The node's look-ahead steps, built on first use (see TypeTree::LookAheadSteps); owned by the facts.
    mutable const dynamic_array<TypeTreeStep>* lookAhead = nullptr;
};

class TypeTreeIterator
{
public:
    TypeTreeIterator() = default;
    TypeTreeIterator(const TypeTree* tree, uint32_t index) : m_Tree(tree), m_Index(index) {}

    bool IsNull() const { return m_Tree == nullptr; }
    explicit operator bool() const { return m_Tree != nullptr; }
    const TypeTree* Tree() const { return m_Tree; }
    uint32_t Index() const { return m_Index; }

    // Inline below: readers that walk stored trees call these for every field.
    inline const TypeTreeNode& GetNode() const;
    inline const char* Name() const;
    inline const char* TypeName() const;
    inline TypeTreeIterator FirstChild() const;
    inline TypeTreeIterator NextSibling() const;
    TypeTreeIterator LastSibling() const;
    TypeTreeIterator Parent() const;
    uint32_t CountChildren() const;
    uint32_t ByteOffset() const;
    // The field of a dotted path of names below this node ("a.b" is b inside a); only the first child
    // that matches a name is searched further. Null when not found.
    TypeTreeIterator FindByPath(const char* path) const;

private:
    const TypeTree* m_Tree = nullptr;
    uint32_t m_Index = 0;
};

class TypeTree
{
public:
    explicit TypeTree(MemoryLabel label = kLabelTypeTree);
    TypeTree(const TypeTree& other);
    TypeTree& operator=(const TypeTree& other);
    ~TypeTree();

    TypeTreeIterator Root() const { return TypeTreeIterator(this, 0); }
    TypeTreeIterator AddChildNode(uint32_t parentIndex);
    void SetTypeName(TypeTreeIterator it, const char* text);
    void SetName(TypeTreeIterator it, const char* text);
    void SetByteOffset(TypeTreeIterator it, uint32_t value);
    TypeTreeNode& Node(TypeTreeIterator it)
    {
        Changed();
        return m_Nodes[it.Index()];
    }

    // The reference of text, adding it to the string buffer when it is not already known.
    uint32_t InternString(const char* text);
    uint32_t AppendString(const char* text);
    // The text a reference names; null for a reference outside the table or the buffer.
    const char* ResolveString(uint32_t reference) const
    {
        if ((reference & kCommonStringBit) != 0)
        {
            uint32_t offset = reference & ~kCommonStringBit;
            return offset < kCommonStringTableSize ? CommonStringTableBegin() + offset : nullptr;
        }
        return reference < m_Strings.size() ? m_Strings.data() + reference : nullptr;
    }

    void CopyNode(TypeTreeIterator destination, TypeTreeIterator source);
    void CopySubtree(TypeTreeIterator destination, TypeTreeIterator source);
    void CopyChildrenRange(TypeTreeIterator source, uint32_t first, uint32_t end, bool copyRoot);
    void CopyAllChildren(TypeTreeIterator source);
    void RecalculateIndexAndByteSize(TypeTreeIterator it, int32_t& counter);

    void AppendDebugText(TypeTreeIterator it, EngineString& text, int indent) const;
    static void AppendPathText(TypeTreeIterator it, EngineString& text);
    static void DebugPrint(const TypeTree& tree);

    // Stored forms (TypeTreeStoredForm.cpp; ReadTypeTree picks one by version). Readers expect a tree that
    // holds only its default root.
    bool ReadFlatForm(const uint8_t*& position, const uint8_t* end, bool swapped);
    void WriteFlatForm(dynamic_array<uint8_t>& out, bool swapped) const;
    bool ReadRecursiveForm(TypeTreeIterator it, const uint8_t*& position, const uint8_t* end, int32_t version,
                           bool swapped);
    bool ReadVersionedRecursiveForm(const uint8_t*& position, const uint8_t* end, bool swapped);
    // Back to one default root with no strings and no byte offsets.
    void Reset();

    const dynamic_array<TypeTreeNode>& Nodes() const { return m_Nodes; }
    const dynamic_array<char>& Strings() const { return m_Strings; }
    const dynamic_array<uint32_t>& ByteOffsets() const { return m_ByteOffsets; }
    MemoryLabel GetLabel() const { return m_Nodes.GetLabel(); }

    // The facts of every node by index: built on first use, then shared by readers on any thread until
    // the tree changes (every change drops them). Null when they cannot be allocated.
    const TypeTreeNodeFacts* NodeFacts() const
    {
        const dynamic_array<TypeTreeNodeFacts>* facts = m_NodeFacts.load(std::memory_order_acquire);
        return facts != nullptr ? facts->data() : BuildNodeFacts();
    }

    // The steps a look ahead over node index takes, as stepping over its children by their facts would:
    // fixed-size runs and arrays of fixed-size elements flattened through every nested class, ending in
    // kTypeTreeStepDone or kTypeTreeStepDamaged. Built on first use and kept with the facts (a change of
    // the tree drops both); null without facts or memory.
    const TypeTreeStep* LookAheadSteps(uint32_t index) const
    {
        const TypeTreeNodeFacts* facts = NodeFacts();
        if (facts == nullptr)
            return nullptr;
        const dynamic_array<TypeTreeStep>* steps =
            std::atomic_ref<const dynamic_array<TypeTreeStep>*>(facts[index].lookAhead).load(std::memory_order_acquire);
        return steps != nullptr ? steps->data() : BuildLookAheadSteps(facts, index);
    }

private:
    const TypeTreeStep* BuildLookAheadSteps(const TypeTreeNodeFacts* facts, uint32_t index) const;
    void Changed()
    {
        if (m_NodeFacts.load(std::memory_order_relaxed) != nullptr)
            DropNodeFacts();
    }
    void DropNodeFacts();
    const TypeTreeNodeFacts* BuildNodeFacts() const;

    bool ReadRecursiveNode(TypeTreeIterator it, const uint8_t*& position, const uint8_t* end, int32_t version,
                           bool swapped, int depth);
    bool ValidateFlatForm() const;

    dynamic_array<TypeTreeNode> m_Nodes;
    dynamic_array<char> m_Strings;
    dynamic_array<uint32_t> m_ByteOffsets;
    mutable std::atomic<dynamic_array<TypeTreeNodeFacts>*> m_NodeFacts{nullptr};
};

inline const TypeTreeNode& TypeTreeIterator::GetNode() const
{
    return m_Tree->Nodes()[m_Index];
}

inline const char* TypeTreeIterator::Name() const
{
    return m_Tree->ResolveString(GetNode().nameOffset);
}

inline const char* TypeTreeIterator::TypeName() const
{
    return m_Tree->ResolveString(GetNode().typeNameOffset);
}

inline TypeTreeIterator TypeTreeIterator::FirstChild() const
{
    const dynamic_array<TypeTreeNode>& nodes = m_Tree->Nodes();
    uint32_t next = m_Index + 1;
    if (next < nodes.size() && nodes[next].level == nodes[m_Index].level + 1)
        return TypeTreeIterator(m_Tree, next);
    return TypeTreeIterator();
}

inline TypeTreeIterator TypeTreeIterator::NextSibling() const
{
    const dynamic_array<TypeTreeNode>& nodes = m_Tree->Nodes();
    uint8_t level = nodes[m_Index].level;
    for (uint32_t i = m_Index + 1; i < nodes.size(); ++i)
    {
        if (nodes[i].level == level)
            return TypeTreeIterator(m_Tree, i);
        if (nodes[i].level < level)
            break;
    }
    return TypeTreeIterator();
}

bool IsEqualTypeTree(TypeTreeIterator a, TypeTreeIterator b);
bool IsEqualTypeTreeWithIndex(TypeTreeIterator a, TypeTreeIterator b);
void SumLeafByteSizes(TypeTreeIterator it, int32_t& total);
EngineString GetPPtrClassName(TypeTreeIterator it);
EngineString GetPPtrManagedClassName(TypeTreeIterator it);
int PathSegmentLength(const char* text);
