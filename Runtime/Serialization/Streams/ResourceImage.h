#pragma once

// The whole contents of one resource file, read into memory once so that objects can address it.

#include <cstdint>

constexpr int kResourceImageGroupCount = 3;

class ResourceImage
{
public:
    // Reads the file whole. A file that cannot be read completely, or of 4 GiB or more, leaves the image
    // empty (size 0, no data) after logging why.
    explicit ResourceImage(const char* path);
    // An image over a copy of size bytes.
    ResourceImage(const void* bytes, uint32_t size);
    ~ResourceImage();
    ResourceImage(const ResourceImage&) = delete;
    ResourceImage& operator=(const ResourceImage&) = delete;

    const uint8_t* GetData() const { return m_Data; }
    uint32_t GetSize() const { return m_Size; }
    bool IsLoaded() const { return m_Data != nullptr; }

private:
    void Release();

    uint8_t* m_Data = nullptr;
    uint32_t m_Size = 0;
};
