#include "Runtime/Serialization/Transfer/ConvertingReader.h"

#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Text/CommonStringTable.h"

#include <atomic>
#include <climits>
#include <cstring>

namespace
{

inline uint64_t AlignUp4(uint64_t position)
{
    return (position + 3) & ~uint64_t(3);
}

void ReverseBytes(uint8_t* bytes, uint32_t count)
{
    for (uint32_t i = 0, j = count - 1; i < j; ++i, --j)
    {
        uint8_t swapped = bytes[i];
        bytes[i] = bytes[j];
        bytes[j] = swapped;
    }
}

bool TextEqual(const char* a, const char* b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr)
        return false;
    while (*a != '\0' && *a == *b)
    {
        ++a;
        ++b;
    }
    return *a == *b;
}

bool IsInSet(const FieldRenameRegistry::OldNameSet* names, const char* name)
{
    return names != nullptr && name != nullptr && names->find(name) != names->end();
}
} // namespace

uint32_t NextOwnLayoutKey()
{
    static std::atomic<uint32_t> s_Next{1};
    return s_Next.fetch_add(1, std::memory_order_relaxed);
}

void ConvertingReader::Fail()
{
    if (m_Failed)
        return;
    m_Failed = true;
    // The cache's own report: the same message, and its reads deliver zeros from now on.
    if (Cache().GetSource() != nullptr && !Cache().HasError())
        Cache().ReportCorrupted();
}

void ConvertingReader::ReverseStoredBytes(uint8_t* bytes, uint32_t count)
{
    ReverseBytes(bytes, count);
}

bool ConvertingReader::ReadStoredCount(uint64_t position, int32_t& count)
{
    if (position + 4 > GetEndPosition())
        return false;
    SeekTo(position);
    Cache().ReadValue(count);
    if (IsSwapping())
        ReverseBytes(reinterpret_cast<uint8_t*>(&count), 4);
    return true;
}

bool ConvertingReader::Damaged(bool fail)
{
    if (fail)
        Fail();
    return false;
}

bool ConvertingReader::LookAheadChildren(TypeTreeIterator it, const TypeTreeNodeFacts* facts, uint64_t& position)
{
    // A look ahead steps over each run of fixed-size children at once. Positions only grow, and nothing
    // is read at or past the object's end, so a step that passes it ends the look ahead there. Objects
    // of a 32-bit stream step in 32-bit arithmetic, with room to align past the end without wrapping.
    uint64_t end64 = GetEndPosition();
    if (end64 > UINT32_MAX - 8 || position > end64)
        return LookAheadChildrenWide(it, facts, position);
    const uint32_t end = uint32_t(end64);
    uint32_t at = uint32_t(position);
    // The whole object in the source's contiguous memory: counts are read there, under the end tests the
    // steps make anyway (positions only grow).
    const BlockCacheReader::ContiguousView view = Cache().GetContiguousView();
    const uint8_t* const memory = view.base != nullptr && at >= view.begin && end <= view.end ? view.base : nullptr;
    TypeTreeIterator first = it.FirstChild();
    for (uint32_t child = first ? first.Index() : kNoNextSibling; child != kNoNextSibling;)
    {
        const TypeTreeNodeFacts& fact = facts[child];
        if (fact.startsFixedRun)
        {
            if (fact.runBytes > end - at)
                return false;
            at += uint32_t(fact.runBytes);
            if (fact.runAligns)
                at = (at + 3) & ~uint32_t(3);
            if (at > end)
                return false;
            child = fact.runNext;
            continue;
        }
        if (fact.stepsAsArray)
        {
            // As walking the array (and its wrapper) would: its count, then elements of one size.
            if (end - at < 4)
                return false;
            int32_t count = 0;
            // Read in place where the source's memory holds the count: the one-piece read after the look
            // ahead starts back at the object's first block, so moving the cache to a later block here
            // would cost two block changes.
            if (memory != nullptr)
            {
                std::memcpy(&count, memory + at, 4);
            }
            else
            {
                Cache().Seek(at);
                Cache().ReadValue(count);
            }
            if (IsSwapping())
                ReverseBytes(reinterpret_cast<uint8_t*>(&count), 4);
            if (count < 0)
                return false;
            at += 4;
            // One 32 x 32 bit product: past 32 bits is past the end as well.
            uint64_t bytes = uint64_t(fact.elementBytes) * uint32_t(count);
            if (bytes > end - at)
                return false;
            at += uint32_t(bytes);
            if (fact.arrayAligns)
                at = (at + 3) & ~uint32_t(3);
            if (fact.wrapperAligns)
                at = (at + 3) & ~uint32_t(3);
            if (at > end)
                return false;
            child = fact.nextSibling;
            continue;
        }
        uint64_t walked = at;
        if (!Walk(TypeTreeIterator(it.Tree(), child), walked, false))
            return false;
        at = uint32_t(walked);
        child = fact.nextSibling;
    }
    position = at;
    return true;
}

void ConvertingReader::CheckRootName(const char* name)
{
    // By text: names of the common table are unique, so this is what the pointer test would say too.
    if (!TextEqual(name, m_OldBaseType.Name()))
        LogMessage("name != m_OldBaseType.Name()", 0, __FILE__, __LINE__, kLogModeError);
}

template <bool kInMemory, bool kSwapping>
bool ConvertingReader::RunLookAheadSteps(const TypeTree* tree, const TypeTreeStep* step, const uint8_t* memory,
                                         uint32_t at)
{
    // The end is below 2^30 and every step adds less than that: positions cannot wrap, so the walk's
    // tests after each step are left to the next count, which is read only at or before lastCount, and
    // to the end. A position past the end stays past it, so the counts read and the verdict are the
    // walk's. A negative count read as unsigned is above every maxCount.
    const uint32_t end = m_NarrowEnd;
    const uint32_t lastCount = end - 4;
    constexpr uint32_t kTooLarge = ~(kLookAheadLimit - 1);
    auto readCount = [&](uint32_t position)
    {
        uint32_t count = 0;
        if constexpr (kInMemory)
        {
            std::memcpy(&count, memory + position, 4);
        }
        else
        {
            Cache().Seek(position);
            Cache().ReadValue(count);
        }
        if constexpr (kSwapping)
            ReverseBytes(reinterpret_cast<uint8_t*>(&count), 4);
        return count;
    };
    for (;; ++step)
    {
        const TypeTreeStepKind kind = step->kind;
        if (kind == kTypeTreeStepAlignedArray)
        {
            if (at > lastCount)
                return false;
            const uint32_t count = readCount(at);
            // The test waits on the count only: the next position does not wait on it.
            if (count > step->maxCount)
                return false;
            const uint32_t bytes = count * step->value;
            at = (at + bytes + 4 + 3) & ~uint32_t(3);
        }
        else if (kind == kTypeTreeStepArray)
        {
            if (at > lastCount)
                return false;
            const uint32_t count = readCount(at);
            // The test waits on the count only: the next position does not wait on it.
            if (count > step->maxCount)
                return false;
            const uint32_t bytes = count * step->value;
            at += bytes + 4;
        }
        else if (kind == kTypeTreeStepFixed)
        {
            // Runs of 2^30 bytes and more are past any end stepped through here.
            if ((step->value & kTooLarge) != 0)
                return false;
            at += step->value;
            if (step->aligns)
                at = (at + 3) & ~uint32_t(3);
            if (at > end)
                return false;
        }
        else if (kind == kTypeTreeStepWalk)
        {
            uint64_t walked = at;
            if (at > end || !Walk(TypeTreeIterator(tree, step->value), walked, false))
                return false;
            at = uint32_t(walked);
        }
        else
        {
            if (kind != kTypeTreeStepDone || (step->value & kTooLarge) != 0)
                return false;
            at += step->value;
            if (step->aligns)
                at = (at + 3) & ~uint32_t(3);
            return at <= end;
        }
    }
}

bool ConvertingReader::FitsInObject(const TypeTree* tree, uint32_t index, const TypeTreeStep* steps,
                                    uint32_t positionLow, uint32_t positionHigh)
{
    if (steps != nullptr && m_NarrowEnd != 0 && positionHigh == 0 && positionLow <= m_NarrowEnd)
    {
        const BlockCacheReader::ContiguousView view = Cache().GetContiguousView();
        if (view.base != nullptr && positionLow >= view.begin && m_NarrowEnd <= view.end)
        {
            return IsSwapping() ? RunLookAheadSteps<true, true>(tree, steps, view.base, positionLow)
                                : RunLookAheadSteps<true, false>(tree, steps, view.base, positionLow);
        }
        if (view.base == nullptr)
        {
            return IsSwapping() ? RunLookAheadSteps<false, true>(tree, steps, nullptr, positionLow)
                                : RunLookAheadSteps<false, false>(tree, steps, nullptr, positionLow);
        }
    }
    uint64_t position = (uint64_t(positionHigh) << 32) | positionLow;
    return Walk(TypeTreeIterator(tree, index), position, false);
}

bool ConvertingReader::LookAheadChildrenWide(TypeTreeIterator it, const TypeTreeNodeFacts* facts, uint64_t& position)
{
    TypeTreeIterator first = it.FirstChild();
    for (uint32_t child = first ? first.Index() : kNoNextSibling; child != kNoNextSibling;)
    {
        const TypeTreeNodeFacts& fact = facts[child];
        if (fact.startsFixedRun)
        {
            position += fact.runBytes;
            if (fact.runAligns)
                position = AlignUp4(position);
            child = fact.runNext;
            continue;
        }
        if (fact.stepsAsArray)
        {
            if (position + 4 > GetEndPosition())
                return false;
            int32_t count = 0;
            Cache().Seek(position > UINT32_MAX ? UINT32_MAX : uint32_t(position));
            Cache().ReadValue(count);
            if (IsSwapping())
                ReverseBytes(reinterpret_cast<uint8_t*>(&count), 4);
            if (count < 0)
                return false;
            position += 4 + uint64_t(fact.elementBytes) * uint64_t(uint32_t(count));
            if (fact.arrayAligns)
                position = AlignUp4(position);
            if (fact.wrapperAligns)
                position = AlignUp4(position);
            if (position > GetEndPosition())
                return false;
            child = fact.nextSibling;
            continue;
        }
        if (!Walk(TypeTreeIterator(it.Tree(), child), position, false))
            return false;
        child = fact.nextSibling;
    }
    return true;
}

bool ConvertingReader::Walk(TypeTreeIterator it, uint64_t& position, bool failOnDamage)
{
    if (failOnDamage)
        ++m_WalkedNodeCount;
    const TypeTreeNode& node = it.GetNode();
    if (node.byteSize < -1)
    {
        return Damaged(failOnDamage);
    }
    if (!IsVariableStoredNode(node))
    {
        position += uint64_t(node.byteSize);
    }
    else if (node.isArray)
    {
        int32_t count = 0;
        if (!ReadStoredCount(position, count) || count < 0)
        {
            return Damaged(failOnDamage);
        }
        position += 4;
        TypeTreeIterator first = it.FirstChild();
        TypeTreeIterator element = first ? first.NextSibling() : TypeTreeIterator();
        if (element && count > 0)
        {
            const TypeTreeNode& elementNode = element.GetNode();
            if (elementNode.byteSize < -1)
            {
                return Damaged(failOnDamage);
            }
            if (IsIrregularStoredNode(elementNode))
            {
                // Every stored element takes a byte at least: a larger count cannot be in the object.
                if (uint64_t(count) > GetEndPosition() - position)
                {
                    return Damaged(failOnDamage);
                }
                for (int32_t i = 0; i < count; ++i)
                {
                    if (!Walk(element, position, failOnDamage))
                        return false;
                }
            }
            else
            {
                position += uint64_t(elementNode.byteSize) * uint64_t(count);
            }
        }
    }
    else if (const TypeTreeNodeFacts* facts = failOnDamage ? nullptr : it.Tree()->NodeFacts())
    {
        if (!LookAheadChildren(it, facts, position))
            return false;
    }
    else
    {
        for (TypeTreeIterator child = it.FirstChild(); child; child = child.NextSibling())
        {
            if (!Walk(child, position, failOnDamage))
                return false;
        }
    }
    if ((node.metaFlag & kTypeTreeAlignBytes) != 0)
        position = AlignUp4(position);
    if (position > GetEndPosition())
    {
        return Damaged(failOnDamage);
    }
    return true;
}

bool ConvertingReader::FindChild(FieldStackEntry& parent, const char* name, TypeTreeIterator& child, uint64_t& position)
{
    // Forward from the last match: fields asked for in stored order cost one comparison each.
    child = parent.childCursor;
    position = parent.childCursorPosition;
    // A name that is not ahead by name (a renamed or an earlier field) is not looked for by walking
    // there: for a renamed field that would step over the rest of the object before the second search.
    if (const TypeTreeNodeFacts* facts = child ? child.Tree()->NodeFacts() : nullptr)
    {
        uint32_t ahead = child.Index();
        while (ahead != kNoNextSibling && !StoredNamesEqual(facts[ahead].name, name))
            ahead = facts[ahead].nextSibling;
        if (ahead == kNoNextSibling)
            child = TypeTreeIterator();
    }
    while (child)
    {
        if (StoredNamesEqual(child.Name(), name))
            return true;
        if (!Walk(child, position))
            return false;
        child = child.NextSibling();
    }

    const FieldRenameRegistry::OldNameSet* ownNames =
        FieldRenameRegistry::Find(m_Renames, parent.expectedTypeName, name);
    const FieldRenameRegistry::OldNameSet* globalNames =
        FieldRenameRegistry::Find(GetFieldRenameRegistry(), parent.expectedTypeName, name);
    child = parent.storedNode.FirstChild();
    position = parent.position;
    while (child)
    {
        const char* storedName = child.Name();
        if (StoredNamesEqual(storedName, name) || IsInSet(ownNames, storedName) || IsInSet(globalNames, storedName))
            return true;
        if (!Walk(child, position))
            return false;
        child = child.NextSibling();
    }
    return false;
}

int32_t ConvertingReader::BeginFieldSearching(const char* name, const char* expectedTypeName,
                                              TypeConverter* converterOut, bool allowTypeMismatch)
{
    if (m_Failed)
        return kFieldNotFound;

    if (m_Current == nullptr)
    {
        // By text: names of the common table are unique, so this is what the pointer test would say too.
        if (!TextEqual(name, m_OldBaseType.Name()))
            LogMessage("name != m_OldBaseType.Name()", 0, __FILE__, __LINE__, kLogModeError);
        Push(m_OldBaseType, expectedTypeName, m_BasePosition);
        return kFieldFoundVariable;
    }

    FieldStackEntry& parent = *m_Current;
    // Fields asked for in stored order match at the cursor.
    TypeTreeIterator child = parent.childCursor;
    uint64_t position = parent.childCursorPosition;
    if (!(child && StoredNamesEqual(child.Name(), name)) && !FindChild(parent, name, child, position))
        return kFieldNotFound;
    parent.childCursor = child;
    parent.childCursorPosition = position;

    const TypeTreeNode& node = child.GetNode();
    if (node.byteSize < -1)
    {
        Fail();
        return kFieldNotFound;
    }
    if (parent.storedNode.GetNode().isArray && m_CurrentArray != nullptr &&
        child.Index() != parent.storedNode.Index() + 1)
    {
        ArrayPosition& array = *m_CurrentArray;
        int32_t index = array.elementIndex;
        if (IsIrregularStoredNode(node))
        {
            // Elements asked for in order are each walked once, from the last one located.
            uint64_t elementPosition = position;
            int32_t at = 0;
            if (index >= array.cachedIndex)
            {
                elementPosition = uint64_t(array.cachedPosition);
                at = array.cachedIndex;
            }
            for (; at < index; ++at)
            {
                if (!Walk(child, elementPosition))
                    return kFieldNotFound;
            }
            position = elementPosition;
            array.cachedIndex = index;
            array.cachedPosition = int64_t(position);
        }
        else
        {
            position += uint64_t(int64_t(node.byteSize)) * uint64_t(uint32_t(index));
        }
        array.elementIndex = index + 1;
    }

    Push(child, expectedTypeName, position);

    if (allowTypeMismatch || StoredNamesEqual(child.TypeName(), expectedTypeName))
        return IsIrregularStoredNode(node) ? kFieldFoundVariable : kFieldFoundFixed;
    if (converterOut != nullptr)
    {
        const TypeConversionRegistry* converters = GetTypeConversionRegistry();
        *converterOut = converters != nullptr ? converters->Find(child.TypeName(), expectedTypeName) : nullptr;
    }
    return kFieldTypeMismatch;
}

bool ConvertingReader::BeginArray(const char* name, const char* typeName, int32_t* count)
{
    if (BeginField(name, typeName, nullptr, false) == kFieldNotFound)
        return false;
    ReadArraySize(count);
    return true;
}

void ConvertingReader::ReadArraySize(int32_t* count)
{
    TypeConverter converter = nullptr;
    int32_t result = BeginField(convertingnames::kSize, convertingnames::kInt, &converter, false);
    if (result == kFieldTypeMismatch)
    {
        if (converter != nullptr)
            converter(count, *this);
    }
    else if (result != kFieldNotFound)
    {
        ReadCurrentValue(count, 4);
    }
    if (result != kFieldNotFound)
        EndField();
    ArrayPosition position = {0, -1, INT32_MAX};
    m_ArrayStack.push_back(position);
    m_CurrentArray = &m_ArrayStack.back();
}

void ConvertingReader::EndArray()
{
    m_ArrayStack.pop_back();
    m_CurrentArray = m_ArrayStack.empty() ? nullptr : &m_ArrayStack.back();
    EndField();
}

void ConvertingReader::SetVersion(int32_t version)
{
    m_Current->version = version;
}

void ConvertingReader::SetCurrentTypeName(const char* typeName)
{
    m_Current->expectedTypeName = typeName;
}

bool ConvertingReader::IsCurrentVersion() const
{
    return int32_t(int16_t(m_Current->storedNode.GetNode().version)) == m_Current->version;
}

bool ConvertingReader::IsVersion(int32_t version) const
{
    return int32_t(int16_t(m_Current->storedNode.GetNode().version)) == version;
}

bool ConvertingReader::IsOldVersion(int32_t version) const
{
    return int32_t(int16_t(m_Current->storedNode.GetNode().version)) <= version;
}

void ConvertingReader::TypelessData(uint32_t* count, const char* name, uint32_t)
{
    if (BeginField(name, convertingnames::kTypelessData, nullptr, false) == kFieldNotFound)
    {
        *count = 0;
        return;
    }
    int32_t stored = int32_t(*count);
    ReadArraySize(&stored);
    // The payload must fit in the object, as any container's elements must.
    *count = AcceptStoredCount(stored) ? uint32_t(stored) : 0;
    EndArray();
}

void ConvertingReader::ReadBytes(void* destination, uint32_t count)
{
    if (destination != nullptr && count != 0)
        Cache().ReadDirect(destination, count);
}

void ConvertingReader::SetDirectElementPosition(uint64_t position)
{
    m_Current->position = position;
    m_Current->childCursorPosition = position;
    m_Current->childCursor = m_Current->storedNode.FirstChild();
    if (m_CurrentArray != nullptr)
        ++m_CurrentArray->elementIndex;
}

bool ConvertingReader::AcceptStoredCount(int64_t count)
{
    if (m_Failed)
        return false;
    if (count == 0)
        return true;
    uint64_t elementSize = 1;
    TypeTreeIterator size = m_Current->storedNode.FirstChild();
    TypeTreeIterator element = size ? size.NextSibling() : TypeTreeIterator();
    if (element && !IsIrregularStoredNode(element.GetNode()) && element.GetNode().byteSize > 1)
        elementSize = uint64_t(element.GetNode().byteSize);
    uint64_t start = m_Current->position;
    uint64_t left = start < GetEndPosition() ? GetEndPosition() - start : 0;
    if (count < 0 || uint64_t(count) > left / elementSize)
    {
        Fail();
        return false;
    }
    return true;
}

void ConvertingReader::TransferString(EngineString& data)
{
    // New characters hold the byte 1 until they are read; a stored string without characters keeps them.
    TransferContainer(data, [&](uint32_t count) { return data.resize(count, char(1)) ? data.MutableData() : nullptr; });
}

void ConvertingReader::Transfer(EngineString& data, const char* name, uint32_t)
{
    if (BeginField(name, convertingnames::kString, nullptr, true) == kFieldNotFound)
        return;
    TransferString(data);
    EndField();
}

void ConvertingReader::Transfer(SharedString& data, const char* name, uint32_t)
{
    if (BeginField(name, convertingnames::kString, nullptr, true) == kFieldNotFound)
        return;
    // Starts from the current text so that an absent "Array" keeps it.
    EngineString text(data.c_str(), uint32_t(std::strlen(data.c_str())), kLabelTempAlloc);
    TransferString(text);
    EndField();
    data.Assign(text.c_str(), m_MemoryLabel);
}

bool ConvertingReader::TransferReference(const char* name, InstanceID& id)
{
    if (BeginField(name, "PPtr", nullptr, true) == kFieldNotFound)
        return false;
    FileReference reference;
    TransferScalar(reference.m_FileID, "m_FileID");
    bool persistent = IsFlagSet(kSerializePersistentReferences);
    if (persistent)
        TransferScalar(reference.m_PathID, "m_PathID");
    EndField();
    id = ResolveStoredReference(reference, persistent);
    return true;
}

void ConvertingReader::TransferStreamingInfo(uint32_t, const char* name, StreamingInfo& record)
{
    if (BeginField(name, "StreamingInfo", nullptr, true) == kFieldNotFound)
        return;
    TransferScalar(record.offset, "offset");
    TransferScalar(record.size, "size");
    TypeConverter converter = nullptr;
    int32_t result = BeginField("path", convertingnames::kString, &converter, false);
    if (result == kFieldTypeMismatch && converter != nullptr)
        converter(&record.path, *this);
    else if (result != kFieldNotFound && result != kFieldTypeMismatch)
        TransferString(record.path);
    if (result != kFieldNotFound)
        EndField();
    EndField();
}
