#pragma once

// The visitor that lays a blob (plain records whose arrays and sub-records hang off OffsetPtr fields)
// out as one flat, relocatable byte buffer. The root record comes first; every block an OffsetPtr points
// to is appended at the aligned end of the buffer and the pointer becomes the distance from its own
// position to the block. Blob types drive it from their Serialize:
//
//     transfer.Transfer(m_Count, "m_Count");
//     transfer.TransferBlobArray(m_Values, m_Count, "m_Values");   // OffsetPtr<T> + count
//     transfer.Transfer(m_Child, "m_Child");                       // OffsetPtr<Record>, own block
//     transfer.Align();

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Utility/ByteOrder.h"
#include "Runtime/Serialization/Transfer/DirectReader.h"
#include "Runtime/Serialization/Transfer/OffsetPtr.h"
#include "Runtime/Serialization/Transfer/TransferBase.h"

#include <concepts>
#include <cstdint>
#include <cstring>
#include <type_traits>

// Where a written OffsetPtr sits and where its data goes; all three are kNoBlobData for a null pointer.
struct BlobPointerInfo
{
    uint32_t pointerOffset;
    uint32_t dataStart;
    uint32_t sizeBeforeData;
};
constexpr uint32_t kNoBlobData = 0xfffff;

// The running platform; the only target this player writes for.
constexpr int32_t kBlobTargetRunningPlatform = -2;

// A blob record laid out for 8-byte offsets is larger than in memory; such a record states its size.
template <typename T>
constexpr uint32_t BlobRecordSize(bool wideOffsets)
{
    if constexpr (requires { T::kBlobSizeWithWideOffsets; })
        return wideOffsets ? uint32_t(T::kBlobSizeWithWideOffsets) : uint32_t(sizeof(T));
    else
        return uint32_t(sizeof(T));
}

// 16-byte vector types get 16-byte blocks, everything else 4.
template <typename T>
constexpr uint32_t BlobAlignment()
{
    return alignof(T) >= 16 ? 16u : 4u;
}

class ConstantBlobWriter : public TransferBase
{
public:
    static constexpr bool kIsWriting = true;

    // flags bit 0x200 writes byte-swapped. Targets 19, 24 and 25 take 8-byte offsets.
    ConstantBlobWriter(dynamic_array<uint8_t>& buffer, uint32_t flags, int32_t targetPlatform);
    ConstantBlobWriter(const ConstantBlobWriter&) = delete;
    ConstantBlobWriter& operator=(const ConstantBlobWriter&) = delete;

    int32_t GetTargetPlatform() const { return m_TargetPlatform; }
    bool UsesNarrowOffsets() const { return !m_WideOffsets; }
    bool IsSwapping() const { return m_Swap; }
    uint32_t GetOffsetPtrSize() const { return m_WideOffsets ? 8 : 4; }

    // Opens a block of size bytes at the buffer's end rounded up to alignment (a power of two).
    void Allocate(uint32_t size, const void* source, uint32_t alignment);
    // Closes the current block.
    void Pop();
    // Rounds the absolute write offset of the current block up to a multiple of mask + 1.
    void Align(uint32_t mask);
    void Align() { Align(3); }
    // Writes one OffsetPtr at the current position, pointing at where the next block of that alignment
    // will start when hasData is set, else null.
    void WriteOffsetPtr(bool hasData, BlobPointerInfo* pointerInfo, uint32_t alignment);
    // A 4-byte value, or with wide offsets an 8-byte one of two halves, at an absolute buffer offset.
    void WriteWord(uint32_t offset, uint32_t low, uint32_t high);
    // The deduplication step after each pointed-to array; no user of this player switches it on.
    void ReduceCopy(const BlobPointerInfo&, uint32_t) {}

    // The queries blob transfers share with the other visitors all answer no.
    bool IsCurrentVersion() const { return false; }
    bool IsVersion(int32_t) const { return false; }
    bool IsOldVersion(int32_t) const { return false; }
    bool DidReadLastField() const { return false; }

    template <typename T>
    requires std::is_arithmetic_v<T> || std::is_enum_v<T>
    void Transfer(T& value, const char* = nullptr, uint32_t = 0)
    {
        bool ownBlock = m_PushPending;
        if (ownBlock)
            Allocate(sizeof(T), &value, 4);
        T stored = m_Swap ? ReverseBytes(value) : value;
        WriteScalar(&stored, sizeof(T));
        if (ownBlock)
            Pop();
    }

    template <typename T>
    requires requires(T& record, ConstantBlobWriter& writer) { record.Serialize(writer); }
    void Transfer(T& record, const char* = nullptr, uint32_t = 0)
    {
        bool ownBlock = m_PushPending;
        if (ownBlock)
            Allocate(BlobRecordSize<T>(m_WideOffsets), &record, BlobAlignment<T>());
        record.Serialize(*this);
        if (ownBlock)
            Pop();
    }

    // A pointer to one value or record, which gets a block of its own.
    template <typename T>
    void Transfer(OffsetPtr<T>& pointer, const char* name = nullptr, uint32_t metaFlags = 0)
    {
        BlobPointerInfo info;
        WriteOffsetPtr(!pointer.IsNull(), &info, BlobAlignment<T>());
        if (!pointer.IsNull())
        {
            Transfer(*pointer, name, metaFlags);
            ReduceCopy(info, BlobAlignment<T>());
        }
    }

    // An array of count elements behind an OffsetPtr; a count of 0 writes null and appends nothing.
    template <typename T>
    void TransferBlobArray(OffsetPtr<T>& data, uint32_t count, const char* = nullptr, uint32_t metaFlags = 0)
    {
        constexpr uint32_t alignment = BlobAlignment<T>();
        bool hasData = count != 0 && !data.IsNull();
        BlobPointerInfo info;
        WriteOffsetPtr(hasData, &info, alignment);
        if (!hasData)
            return;
        Allocate(BlobRecordSize<T>(m_WideOffsets) * count, data.Get(), alignment);
        T* elements = data.Get();
        for (uint32_t i = 0; i < count; ++i)
            Transfer(elements[i], "data", metaFlags);
        Pop();
        ReduceCopy(info, alignment);
    }

private:
    struct Context
    {
        uint32_t start;
        uint32_t position;
        const void* source;
        uint32_t size;
    };

    void WriteScalar(const void* value, uint32_t size);
    // Copies bytes into the buffer at an absolute offset, refusing a write outside what was allocated.
    void WriteBytes(uint32_t offset, const void* bytes, uint32_t size);
    Context* Current() { return m_Contexts.empty() ? nullptr : &m_Contexts.back(); }

    dynamic_array<uint8_t>* m_Buffer;
    int32_t m_TargetPlatform;
    bool m_PushPending = true;
    bool m_WideOffsets;
    bool m_Swap;
    dynamic_array<Context> m_Contexts{kLabelTempAlloc};
};
