#include "Runtime/Serialization/Streams/ResourceImage.h"

#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Files/FileEntry.h"
#include "Runtime/Files/FileHandle.h"

#include <cstring>

ResourceImage::ResourceImage(const char* path)
{
    FileEntry entry(path);
    uint64_t size = entry.Size();
    if (size > UINT32_MAX)
    {
        CoreLogReportFormat(kLogModeError, __FILE__, __LINE__,
                            "Resource image '%s' is too large (%llu bytes); files of 4 GiB or more are not supported",
                            path, static_cast<unsigned long long>(size));
        return;
    }
    m_Size = uint32_t(size);
    m_Data =
        static_cast<uint8_t*>(MallocWithLabel(m_Size == 0 ? 1 : m_Size, 16, kLabelResource, 0, __FILE__, __LINE__));
    FileHandle handle;
    uint64_t count = 0;
    bool read = handle.Open(entry, kFileOpenRead) && (m_Size == 0 || handle.Read(m_Size, m_Data, &count));
    if (!read || count != m_Size)
    {
        // Bytes that were never read must not be handed out as resource data.
        CoreLogReport("Resource image couldn't be loaded completely", kLogModeError, __FILE__, __LINE__);
        Release();
    }
}

ResourceImage::ResourceImage(const void* bytes, uint32_t size) : m_Size(size)
{
    m_Data = static_cast<uint8_t*>(MallocWithLabel(size == 0 ? 1 : size, 16, kLabelResource, 0, __FILE__, __LINE__));
    if (size != 0)
        std::memcpy(m_Data, bytes, size);
}

ResourceImage::~ResourceImage()
{
    Release();
}

void ResourceImage::Release()
{
    if (m_Data != nullptr)
        FreeWithLabel(m_Data, kLabelResource);
    m_Data = nullptr;
    m_Size = 0;
}
