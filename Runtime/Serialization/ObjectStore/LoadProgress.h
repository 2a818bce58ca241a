#pragma once

// What a batch load reports as it goes: a fraction for a progress bar and a callback per object read.
// Owned by the caller; a whole-file load adds the file's object count to total.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Memory/MemoryLabel.h"

#include <algorithm>
#include <atomic>

class Object;

struct LoadProgressCallback
{
    void (*function)(Object* object, void* userData);
    void* userData;
};

struct LoadProgress
{
    // Read by other threads while the load runs.
    std::atomic<float>* progressOut = nullptr;
    // Reported once every expected object is done (the preload operation passes 0.9).
    float scale = 1.0f;
    float total = 0.0f;
    float current = 0.0f;
    dynamic_array<LoadProgressCallback> callbacks{kLabelSerialization};

    // Before each object of a batch, whether or not it is read.
    void Step()
    {
        current = std::min(current + 1.0f, total);
        if (progressOut != nullptr)
            progressOut->store(total == 0.0f ? 1.0f : scale * current / total, std::memory_order_relaxed);
    }
    void ObjectRead(Object* object) const
    {
        for (const LoadProgressCallback& callback : callbacks)
            callback.function(object, callback.userData);
    }
};
