#pragma once

// The device's constant buffers, each named by its shader property id and its size: a CPU copy that
// parameter upload and the built-in matrix blocks write into, and a pooled GL buffer. Before a draw the
// dirty copies are uploaded (into a fresh pooled buffer when the GPU may still read the old one) and
// each buffer is bound to the uniform block slot the current program asked for. A buffer's index is its
// handle until ClearUniformBuffers. Thread of the GL context only.

#include "Runtime/Core/Containers/DynamicArray.h"

#include <cstdint>

class GLWrapper;
struct DataBufferGLES;

struct UniformBufferRecord
{
    uint32_t reserved[2];
    uint8_t* cpuCopy;
    uint32_t size;
    DataBufferGLES* buffer;
    // The uniform block slot, -1 when the buffer is not to be bound.
    int16_t bindPoint;
    bool dirty;
    // A write past the end has been reported.
    bool reportedOverrun;
};

class UniformBufferCache
{
public:
    UniformBufferCache();
    ~UniformBufferCache();
    UniformBufferCache(const UniformBufferCache&) = delete;
    UniformBufferCache& operator=(const UniformBufferCache&) = delete;

    // Finds the buffer of (name, size) and copies data into it when given, or creates it (from data, else
    // zero-filled). Answers its index.
    int32_t CreateOrUpdateUniformBuffer(int32_t name, uint32_t size, const void* data);
    int32_t FindUniformBuffer(int32_t name, uint32_t size) const;
    // Finds the buffer and, for a bind point of 0 or more, binds it there at the next upload.
    int32_t BindUniformBufferSlot(int32_t name, int32_t bindPoint, uint32_t size);
    void ResetUniformBufferBindings();
    // Equal bytes change nothing; bytes past the end of the buffer are refused (one error per buffer).
    void SetUniformBufferBytes(int32_t index, uint32_t offset, const void* data, uint32_t length);
    void UploadDirtyUniformBuffers(GLWrapper& api);
    void MarkBoundUniformBuffersUsed();
    // Frees every record; the GL buffers go back to the pool.
    void ClearUniformBuffers();

    uint32_t Count() const { return m_Records.size(); }
    const UniformBufferRecord& Record(uint32_t index) const { return *m_Records[index]; }

private:
    // The whole name id and size: two buffers never share an entry.
    static uint64_t Key(int32_t name, uint32_t size) { return uint64_t(uint32_t(name)) | (uint64_t(size) << 32); }

    dynamic_array<uint64_t> m_Keys;
    dynamic_array<UniformBufferRecord*> m_Records;
};
