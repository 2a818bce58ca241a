#pragma once

// Deleting many objects under one hold of the object lock: the caller collects up to 256 objects into a
// record on its stack and flushes them together (unregistered, then freed, in collection order).
// Objects that the store knows must be made unpersistent before they are collected: the store's lock
// comes before the object lock.

#include <cstdint>

class Object;

struct BatchDelete
{
    static constexpr uint32_t kMaxCapacity = 256;

    uint32_t capacity = 0;
    uint32_t count = 0;
    Object* objects[kMaxCapacity];

    // Capacity := min(n, 256), count := 0.
    void Reset(uint32_t n);
    bool IsFull() const { return count >= capacity; }
    // The caller tests IsFull first.
    void Add(Object* object) { objects[count++] = object; }
    // Unregisters and frees the first count objects (nulls skipped) under one lock hold; the count is
    // kept.
    void Flush();
};

// How many flushes ran since the process started: one object-lock hold each.
uint32_t GetBatchDeleteFlushCount();
