#pragma once

// A seekable byte stream with a 64-bit position: what a backend keeps as the open file when the file
// is not an operating-system file. A stream belongs to one thread at a time and takes no lock of its
// own; what it reads from guards itself.

#include "Runtime/Files/FileSystemBackend.h"

#include <cstdint>

class DataStream
{
public:
    virtual ~DataStream() = default;

    virtual bool IsOpen() = 0;
    virtual bool Close() = 0;
    virtual bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* read) = 0;
    virtual bool Read(uint64_t size, void* buffer, uint64_t* read) = 0;
    virtual bool WriteAt(uint64_t position, uint64_t size, const void* source, uint64_t* written) = 0;
    virtual bool Write(uint64_t size, const void* source, uint64_t* written) = 0;
    // Origin kSeekCurrent adds to the position, kSeekEnd counts back from the end (size - offset), any
    // other origin is from the start.
    virtual bool Seek(uint64_t offset, SeekOrigin origin) = 0;
    virtual uint64_t Tell() = 0;
    virtual bool SetLength(uint64_t length) = 0;
    virtual uint64_t Size() = 0;
    virtual bool Flush() { return true; }
};
