#include "Runtime/Transform/TransformChangeDispatch.h"

#include "Runtime/Core/Jobs/JobRanges.h"
#include "Runtime/Core/Jobs/JobSubmitBatch.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/CombinedBlockAllocator.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Transform/TransformHierarchy.h"

#include <atomic>
#include <cstring>
#include <new>

TransformChangeDispatch* TransformChangeDispatch::s_Instance = nullptr;

namespace
{
// What the jobs of one collection share; each job touches only its own range and its hierarchies.
// With a direct output each range owns the region of the output that starts at its offset and can hold
// every node of its hierarchies, so the jobs write there instead of handing batches to a callback.
struct CollectionRecord
{
    TransformHierarchy** queue;
    uint32_t systemBit;
    uint32_t transformSystemBit;
    TransformChangeDispatch::BatchCallback batch;
    void* userData;
    TransformHandle* direct;
    int32_t rangeCount;
    JobRange ranges[kMaxJobRanges];
    uint32_t directOffsets[kMaxJobRanges];
    uint32_t directCounts[kMaxJobRanges];
};

struct CollectionJob
{
    CollectionRecord* record;
    int32_t index;
};

// Hands the handles of one range to the batch callback, 32 at a time.
class BatchSink
{
public:
    BatchSink(CollectionRecord& record, int32_t jobIndex) : m_Record(record), m_JobIndex(jobIndex) {}
    void Add(TransformHierarchy* h, int32_t node)
    {
        m_Batch[m_Count] = TransformHandle{h, node};
        if (++m_Count == TransformChangeDispatch::kBatchSize)
            Flush();
    }
    void Finish()
    {
        if (m_Count > 0)
            Flush();
    }

private:
    void Flush()
    {
        m_Record.batch(m_Record.userData, m_JobIndex, m_Batch, m_Count);
        m_Count = 0;
    }
    CollectionRecord& m_Record;
    int32_t m_JobIndex;
    int32_t m_Count = 0;
    TransformHandle m_Batch[TransformChangeDispatch::kBatchSize];
};

// kDirect: into the range's region of the output; otherwise through the batch callback.
template <bool kDirect>
void CollectRange(void* userData)
{
    const CollectionJob& job = *static_cast<CollectionJob*>(userData);
    CollectionRecord& record = *job.record;
    JobRange& range = record.ranges[job.index];
    const uint32_t bit = record.systemBit;
    BatchSink sink(record, job.index);
    // Locals, so that the handle stores cannot make the compiler reload them.
    TransformHandle* const out = kDirect ? record.direct + record.directOffsets[job.index] : nullptr;
    uint32_t written = 0;
    int32_t kept = 0;
    for (int32_t i = range.start; i < range.start + range.count; ++i)
    {
        TransformHierarchy* h = record.queue[i];
        uint32_t pending = h->changedSystems & ~record.transformSystemBit;
        if (pending & bit)
        {
            uint32_t* const masks = h->changedSystemMasks;
            const int32_t* const next = h->next;
            int32_t node = 0;
            for (uint32_t left = h->deepChildCount[0]; left > 0; --left, node = next[node])
            {
                const uint32_t mask = masks[node];
                if ((mask & bit) == 0)
                    continue;
                masks[node] = mask & ~bit;
                if constexpr (kDirect)
                    out[written++] = TransformHandle{h, node};
                else
                    sink.Add(h, node);
            }
        }
        pending &= ~bit;
        h->changedSystems = pending;
        if (pending != 0)
        {
            h->dispatchQueueIndex = -2;
            record.queue[range.start + kept++] = h;
        }
        else
        {
            h->dispatchQueueIndex = -1;
        }
    }
    if constexpr (kDirect)
        record.directCounts[job.index] = written;
    else
        sink.Finish();
    range.count = kept;
}

// Fills the holes the jobs left in their ranges with entries from the end of the last non-empty later
// range; returns the new queue size.
int32_t CompactRanges(TransformHierarchy** queue, JobRange* ranges, int32_t rangeCount)
{
    int32_t lastNonEmpty = rangeCount - 1;
    for (int32_t r = 0; r < rangeCount - 1; ++r)
    {
        const int32_t room = ranges[r + 1].start - ranges[r].start;
        while (ranges[r].count < room)
        {
            while (lastNonEmpty > r && ranges[lastNonEmpty].count == 0)
                --lastNonEmpty;
            if (lastNonEmpty <= r)
                break;
            JobRange& from = ranges[lastNonEmpty];
            queue[ranges[r].start + ranges[r].count++] = queue[from.start + --from.count];
        }
    }
    for (int32_t r = rangeCount - 1; r >= 0; --r)
    {
        if (ranges[r].count > 0)
            return ranges[r].start + ranges[r].count;
    }
    return 0;
}

void CountBatch(void* userData, int32_t, const TransformHandle*, int32_t)
{
    static_cast<std::atomic<int32_t>*>(userData)->fetch_add(1, std::memory_order_relaxed);
}

bool IsValidHandle(int32_t handle, int32_t limit)
{
    return handle >= 0 && handle < limit;
}
} // namespace

TransformChangeDispatch::TransformChangeDispatch() : m_Queue(kLabelDynamicArray) {}
TransformChangeDispatch::~TransformChangeDispatch() = default;

void TransformChangeDispatch::InitializeClass()
{
    if (s_Instance == nullptr)
        s_Instance = VELTO_NEW(TransformChangeDispatch, kLabelDefault)();
}

void TransformChangeDispatch::CleanupClass()
{
    VELTO_DELETE(s_Instance, kLabelDefault);
    s_Instance = nullptr;
}

TransformChangeSystemHandle TransformChangeDispatch::RegisterSystem(uint32_t interestFlags)
{
    for (int32_t handle = 0; handle < kMaxSystems; ++handle)
    {
        const uint32_t bit = 1u << handle;
        if (m_RegisteredSystems & bit)
            continue;
        m_RegisteredSystems |= bit;
        if (interestFlags & kInterestPosition)
            m_PositionSystems |= bit;
        if (interestFlags & kInterestRotation)
            m_RotationSystems |= bit;
        if (interestFlags & kInterestScale)
            m_ScaleSystems |= bit;
        if (interestFlags & kInterestFlag8)
            m_Flag8Systems |= bit;
        return handle;
    }
    LogMessage("Only up to 32 systems are supported in TransformChangeDispatch", 0, "", 0, kLogModeSevereError);
    return -1;
}

void TransformChangeDispatch::UnregisterSystem(TransformChangeSystemHandle& handle)
{
    if (!IsValidHandle(handle, kMaxSystems))
        return;
    const uint32_t keep = ~(1u << handle);
    m_RegisteredSystems &= keep;
    m_PositionSystems &= keep;
    m_RotationSystems &= keep;
    m_ScaleSystems &= keep;
    m_Flag8Systems &= keep;
    handle = -1;
}

uint32_t TransformChangeDispatch::GetMaskForFlags(uint32_t interestFlags) const
{
    uint32_t mask = 0;
    if (interestFlags & kInterestPosition)
        mask |= m_PositionSystems;
    if (interestFlags & kInterestRotation)
        mask |= m_RotationSystems;
    if (interestFlags & kInterestScale)
        mask |= m_ScaleSystems;
    if (interestFlags & kInterestFlag8)
        mask |= m_Flag8Systems;
    return mask;
}

void TransformChangeDispatch::SetSystemInterested(TransformHierarchy& hierarchy, int32_t node,
                                                  TransformChangeSystemHandle handle, bool interested)
{
    if (!IsValidHandle(handle, kMaxSystems))
        return;
    hierarchy.RefreshSystemMasks(this);
    const uint32_t bit = 1u << handle;
    if (interested)
    {
        hierarchy.interestedSystemMasks[node] |= bit;
    }
    else
    {
        hierarchy.interestedSystemMasks[node] &= ~bit;
        hierarchy.changedSystemMasks[node] &= ~bit;
    }
}

bool TransformChangeDispatch::IsSystemInterested(const TransformHierarchy& hierarchy, int32_t node,
                                                 TransformChangeSystemHandle handle)
{
    return IsValidHandle(handle, kMaxSystems) && (hierarchy.interestedSystemMasks[node] >> handle) & 1u;
}

void TransformChangeDispatch::QueueHierarchy(TransformHierarchy& hierarchy)
{
    if (hierarchy.dispatchQueueIndex != -1)
        return;
    if ((hierarchy.changedSystems & ~m_TransformSystemBit) == 0)
        return;
    hierarchy.dispatchQueueIndex = int32_t(m_Queue.size());
    m_Queue.push_back(&hierarchy);
}

void TransformChangeDispatch::RemoveHierarchy(TransformHierarchy& hierarchy)
{
    const int32_t index = hierarchy.dispatchQueueIndex;
    hierarchy.dispatchQueueIndex = -1;
    if (index < 0 || uint32_t(index) >= m_Queue.size() || m_Queue[uint32_t(index)] != &hierarchy)
        return;
    TransformHierarchy* last = m_Queue[m_Queue.size() - 1];
    m_Queue[uint32_t(index)] = last;
    last->dispatchQueueIndex = index;
    m_Queue.pop_back();
}

uint32_t TransformChangeDispatch::Collect(uint32_t systemBit, BatchCallback batch, void* userData,
                                          CompletionCallback completion, TransformHandle* direct)
{
    const int32_t queueSize = int32_t(m_Queue.size());
    if (queueSize == 0)
    {
        if (completion != nullptr)
            completion(userData);
        return 0;
    }

    CollectionRecord* record = nullptr;
    JobTicket* tickets = nullptr;
    CollectionJob* jobs = nullptr;
    JobRange ranges[kMaxJobRanges];
    const int32_t rangeCount = SplitIntoJobRanges(ranges, queueSize, 1);
    CombinedBlockAllocator layout;
    layout.Add(&record, 1);
    layout.Add(&tickets, uint32_t(rangeCount));
    layout.Add(&jobs, uint32_t(rangeCount));
    void* block = layout.Commit(kLabelTempJobAlloc);
    if (block == nullptr)
        return 0;

    record->queue = m_Queue.data();
    record->systemBit = systemBit;
    record->transformSystemBit = m_TransformSystemBit;
    record->batch = batch;
    record->userData = userData;
    record->direct = direct;
    record->rangeCount = rangeCount;
    uint32_t offset = 0;
    for (int32_t i = 0; i < rangeCount; ++i)
    {
        record->ranges[i] = ranges[i];
        record->directOffsets[i] = offset;
        record->directCounts[i] = 0;
        if (direct != nullptr)
        {
            for (int32_t q = ranges[i].start; q < ranges[i].start + ranges[i].count; ++q)
            {
                if (m_Queue[uint32_t(q)]->changedSystems & systemBit)
                    offset += m_Queue[uint32_t(q)]->GetNodeCount();
            }
        }
        new (&tickets[i]) JobTicket();
        jobs[i] = CollectionJob{record, i};
    }

    const JobFunction function = direct != nullptr ? CollectRange<true> : CollectRange<false>;
    if (GetJobWorkerPool() == nullptr)
    {
        for (int32_t i = 0; i < rangeCount; ++i)
            function(&jobs[i]);
    }
    else
    {
        JobSubmitBatch submit(kJobFlagNoDefaultDependency);
        for (int32_t i = 0; i < rangeCount; ++i)
            submit.SubmitJobAfter(tickets[i], function, &jobs[i]);
        submit.Flush();
        for (int32_t i = rangeCount - 1; i >= 0; --i)
            WaitForJobTicket(tickets[i]);
    }

    const int32_t newSize = CompactRanges(m_Queue.data(), record->ranges, rangeCount);
    m_Queue.resize_uninitialized(uint32_t(newSize));
    for (int32_t i = 0; i < newSize; ++i)
        m_Queue[uint32_t(i)]->dispatchQueueIndex = i;

    // The ranges' regions of a direct output close up behind the first.
    uint32_t written = 0;
    if (direct != nullptr)
    {
        for (int32_t i = 0; i < rangeCount; ++i)
        {
            if (record->directOffsets[i] != written)
                std::memmove(direct + written, direct + record->directOffsets[i],
                             record->directCounts[i] * sizeof(TransformHandle));
            written += record->directCounts[i];
        }
    }

    if (completion != nullptr)
        completion(userData);
    FreeWithLabel(block, kLabelTempJobAlloc);
    return written;
}

void TransformChangeDispatch::GetChangedTransforms(TransformChangeSystemHandle handle,
                                                   dynamic_array<TransformHandle>& out)
{
    out.resize_uninitialized(0);
    if (!IsValidHandle(handle, kMaxSystems) || m_Queue.empty())
        return;
    const uint32_t bit = 1u << handle;
    uint32_t total = 0;
    for (TransformHierarchy* h : m_Queue)
    {
        if (h->changedSystems & bit)
            total += h->GetNodeCount();
    }
    if (!out.resize_uninitialized(total))
        return;
    out.resize_uninitialized(Collect(bit, nullptr, nullptr, nullptr, out.data()));
}

void TransformChangeDispatch::GetChangedTransformsAsJobs(TransformChangeSystemHandle handle, BatchCallback batch,
                                                         void* userData, CompletionCallback completion)
{
    if (!IsValidHandle(handle, kMaxSystems))
    {
        if (completion != nullptr)
            completion(userData);
        return;
    }
    Collect(1u << handle, batch, userData, completion);
}

bool TransformChangeDispatch::AnyTransformChanged(TransformChangeSystemHandle handle)
{
    if (!IsValidHandle(handle, kMaxSystems) || m_Queue.empty())
        return false;
    std::atomic<int32_t> batches{0};
    Collect(1u << handle, CountBatch, &batches, nullptr);
    return batches.load(std::memory_order_relaxed) != 0;
}
