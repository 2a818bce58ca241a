#!/usr/bin/env python3
"""Writes PositiveMitchellTable.h: the positive Mitchell kernel at 10^4 points of [-2, 2], evaluated
independently of the C++ code with single-precision steps emulated through struct packing.

    python3 GeneratePositiveMitchellTable.py > PositiveMitchellTable.h
"""
import struct

COUNT = 10000


def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


def bits(x):
    return struct.unpack('<I', struct.pack('<f', x))[0]


def kernel(t):
    x = f32(abs(t))
    if x < 1.0:
        xx = f32(x * x)
        inner = f32(f32(f32(21.0) * x) - 36.0)
        m = f32(f32(f32(xx * inner) + 16.0) / 18.0)
    elif x < 2.0:
        a = f32(36.0 - f32(7.0 * x))
        a = f32(f32(a * x) - 60.0)
        a = f32(f32(a * x) + 32.0)
        m = f32(a / 18.0)
    else:
        return 0.0
    return f32((m + 2.0 / 27.0) * 27.0 / 35.0)


def point(i):
    # The same rounding on both sides: the double -2 + 4 i / (COUNT - 1), rounded once to float.
    return f32(-2.0 + 4.0 * i / (COUNT - 1))


def main():
    print('#pragma once')
    print('')
    print('// Written by GeneratePositiveMitchellTable.py: the kernel at t_i = float(-2 + 4 i / 9999), as float bits.')
    print('')
    print('#include <cstdint>')
    print('')
    print('constexpr int32_t kPositiveMitchellPointCount = %d;' % COUNT)
    print('// clang-format off')
    print('constexpr uint32_t kPositiveMitchellTable[kPositiveMitchellPointCount] = {')
    values = ['0x%08X' % bits(kernel(point(i))) for i in range(COUNT)]
    for start in range(0, COUNT, 8):
        print('    ' + ', '.join(values[start:start + 8]) + ',')
    print('};')
    print('// clang-format on')


if __name__ == '__main__':
    main()
