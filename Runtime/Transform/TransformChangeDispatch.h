#pragma once

// Tells up to 32 systems (renderers, lights, LOD groups, trails, navigation, skinning) which transforms
// moved since they last looked. Each system registers once and gets one bit; transform writes set the
// bit on every written node and descendant that the system watches and queue the hierarchy; the system
// later collects and clears its bits, inline or over jobs while the main thread waits.
//
// Registration, writes and queueing run on the main thread. Batch callbacks run on worker threads (and
// on the waiting thread) concurrently: they must be thread-safe and only read, since nothing guards the
// masks or the queue against transform writes made from them.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Objects/GameObjects/TransformBase.h"

#include <cstdint>

class TransformHierarchy;

// Interest flags of a registration.
enum TransformChangeInterest : uint32_t
{
    kInterestPosition = 1,
    kInterestRotation = 2,
    kInterestScale = 4,
    // Recorded and reported by GetMaskForFlags; no write consults it.
    kInterestFlag8 = 8,
};

using TransformChangeSystemHandle = int32_t;

class TransformChangeDispatch
{
public:
    static constexpr int32_t kMaxSystems = 32;
    // Handles collected per call of a batch callback.
    static constexpr int32_t kBatchSize = 32;

    using BatchCallback = void (*)(void* userData, int32_t jobIndex, const TransformHandle* handles, int32_t count);
    using CompletionCallback = void (*)(void* userData);

    // The process-wide dispatch; null outside start-up and shut-down.
    static TransformChangeDispatch* Get() { return s_Instance; }
    static void InitializeClass();
    static void CleanupClass();

    // The lowest free bit, joined to the masks of the given flags; -1 with an error when all are taken.
    TransformChangeSystemHandle RegisterSystem(uint32_t interestFlags);
    // Frees the bit; -1 does nothing. Node masks keep their old marks of the freed bit, so a system
    // that takes it next first sees changes of nodes its predecessor watched until it clears them.
    void UnregisterSystem(TransformChangeSystemHandle& handle);
    uint32_t GetMaskForFlags(uint32_t interestFlags) const;
    uint32_t GetRegisteredSystems() const { return m_RegisteredSystems; }

    // Refreshes the hierarchy's mask copies; false also clears the node's pending change for the system.
    void SetSystemInterested(TransformHierarchy& hierarchy, int32_t node, TransformChangeSystemHandle handle,
                             bool interested);
    static bool IsSystemInterested(const TransformHierarchy& hierarchy, int32_t node,
                                   TransformChangeSystemHandle handle);

    // Queues the hierarchy unless it is queued or holds no change for a system other than the
    // transform system.
    void QueueHierarchy(TransformHierarchy& hierarchy);
    // Takes a queued hierarchy out (the last entry fills its place).
    void RemoveHierarchy(TransformHierarchy& hierarchy);

    // Every node changed for the system, with the bits cleared. The order across jobs is not fixed.
    void GetChangedTransforms(TransformChangeSystemHandle handle, dynamic_array<TransformHandle>& out);
    // batch(userData, job index, handles, count <= 32) from jobs, then completion(userData) on the
    // calling thread; returns after all of it. On an empty queue only the completion runs.
    void GetChangedTransformsAsJobs(TransformChangeSystemHandle handle, BatchCallback batch, void* userData,
                                    CompletionCallback completion);
    // Whether any node changed for the system; clears the bits like a collection.
    bool AnyTransformChanged(TransformChangeSystemHandle handle);

    // The bit of the Transform class's own system (the has-changed flag); never queued or collected for.
    uint32_t GetTransformSystemBit() const { return m_TransformSystemBit; }
    void SetTransformSystemBit(uint32_t bit) { m_TransformSystemBit = bit; }

    uint32_t GetPositionSystems() const { return m_PositionSystems; }
    uint32_t GetRotationSystems() const { return m_RotationSystems; }
    uint32_t GetScaleSystems() const { return m_ScaleSystems; }
    uint32_t GetQueueSize() const { return m_Queue.size(); }
    TransformHierarchy* GetQueued(uint32_t index) const { return m_Queue[index]; }

    TransformChangeDispatch();
    ~TransformChangeDispatch();

private:
    // With direct, the handles go into it (room for every node of the hierarchies holding the bit) and
    // their number is returned; otherwise to the batch callback.
    uint32_t Collect(uint32_t systemBit, BatchCallback batch, void* userData, CompletionCallback completion,
                     TransformHandle* direct = nullptr);

    static TransformChangeDispatch* s_Instance;

    dynamic_array<TransformHierarchy*> m_Queue;
    uint32_t m_PositionSystems = 0;
    uint32_t m_RotationSystems = 0;
    uint32_t m_ScaleSystems = 0;
    uint32_t m_Flag8Systems = 0;
    uint32_t m_RegisteredSystems = 0;
    uint32_t m_TransformSystemBit = 0;
};
