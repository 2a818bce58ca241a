#pragma once

// Whole-texture and sub-rectangle uploads of the GL device: the texture is bound on unit 0, stored in a
// format the device can sample, and every face or layer and mip level uploaded, converted (or
// decompressed) on the CPU when the device cannot sample the source format.

#include <cstddef>
#include <cstdint>

struct DeviceStateGLES;
struct GLTextureRecord;

// The image data holds, per face or layer, its mip levels back to back in the source format; faces or
// layers lie `imageStride` bytes apart. Depth is 1 for cube maps, the depth of a 3D texture, the layer
// count of an array (six per cube of a cube array). Data of fewer than the bytes the levels need, or a
// format without a sampleable fallback, is refused with an error and nothing is uploaded. Returns the
// bytes uploaded in the stored format.
size_t UploadTextureImages(DeviceStateGLES& state, GLTextureRecord& record, int32_t format, const void* data,
                           size_t dataSize, size_t imageStride, int32_t width, int32_t height, int32_t depth,
                           int32_t mipCount);
void UploadTextureSubImage2D(DeviceStateGLES& state, uint32_t texture, int32_t format, const void* data, int32_t level,
                             int32_t x, int32_t y, int32_t width, int32_t height);
