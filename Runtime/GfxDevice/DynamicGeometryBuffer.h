#pragma once

// Transient per-frame geometry storage a device creates on first use. The geometry library supplies the
// real buffers; the device only owns one and steps it each frame.

#include <cstdint>

class DynamicGeometryBuffer
{
public:
    virtual ~DynamicGeometryBuffer() = default;
    // A new frame has begun: storage written before the previous frame may be reused.
    virtual void NewFrame(int32_t frameNumber) = 0;
};
