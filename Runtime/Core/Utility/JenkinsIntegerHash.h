#pragma once

// The integer hash of the registry's id tables and of the instance-id map: Jenkins' 32-bit mix.

#include <cstddef>
#include <cstdint>

struct JenkinsIntegerHash
{
    size_t operator()(int32_t key) const
    {
        uint32_t a = uint32_t(key);
        a = (a + 0x7ed55d16u) + (a << 12);
        a = (a ^ 0xc761c23cu) ^ (a >> 19);
        a = (a + 0x165667b1u) + (a << 5);
        a = (a + 0xd3a2646cu) ^ (a << 9);
        a = (a + 0xfd7046c5u) + (a << 3);
        a = (a ^ 0xb55a4f09u) ^ (a >> 16);
        return a;
    }
};
