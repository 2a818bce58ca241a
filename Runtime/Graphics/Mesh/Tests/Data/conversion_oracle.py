#!/usr/bin/env python3
"""Prints the expected vertex channel conversions used by VertexChannelConversionTests.cpp.

Every single-precision operation is rounded exactly (round to nearest even) from rational arithmetic on
the float32 values that struct gives, so the tables do not depend on the machine's floating point.
"""
import math
import struct
from fractions import Fraction as F


def bits_of(x):
    return struct.unpack('<I', struct.pack('<f', x))[0]


def f32_of_bits(b):
    return struct.unpack('<f', struct.pack('<I', b))[0]


def round_f32(q):
    """The float32 nearest to the rational q (ties to even), as a Python float."""
    if q == 0:
        return 0.0
    sign = -1.0 if q < 0 else 1.0
    q = abs(q)
    e = math.floor(math.log2(q))
    while F(2) ** e > q:
        e -= 1
    while F(2) ** (e + 1) <= q:
        e += 1
    e = max(e, -126)
    scaled = q / F(2) ** (e - 23)
    m = math.floor(scaled)
    rest = scaled - m
    if rest > F(1, 2) or (rest == F(1, 2) and m % 2 == 1):
        m += 1
    return sign * float(m * F(2) ** (e - 23))


def exact(x):
    return F(x)


def to_half(x):
    """Nearest half, ties away from zero, 65520 and above to infinity, NaN keeps its top mantissa."""
    b = bits_of(x)
    sign = (b >> 16) & 0x8000
    if math.isnan(x):
        return sign | ((0xF800 | ((b & 0x7FFFFF) >> 12) | 0x200) >> 1)
    if math.isinf(x):
        return sign | 0x7C00
    q = abs(exact(x))
    if q >= 65520:
        return sign | 0x7C00
    units = q * 2 ** 24  # half subnormal units
    if q < F(2) ** -14:
        m = math.floor(units + F(1, 2))
        return sign | m
    e = math.floor(math.log2(q))
    while F(2) ** e > q:
        e -= 1
    while F(2) ** (e + 1) <= q:
        e += 1
    m = math.floor(q / F(2) ** (e - 10) + F(1, 2))
    return sign | (((e + 15) << 10) + m - 1024)


def half_of_fraction(q):
    """The half nearest to a rational in the normal range (odd denominators have no ties)."""
    sign = 0x8000 if q < 0 else 0
    q = abs(q)
    if q == 0:
        return sign
    e = 0
    while F(2) ** e > q:
        e -= 1
    while F(2) ** (e + 1) <= q:
        e += 1
    m = math.floor(q / F(2) ** (e - 10) + F(1, 2))
    return sign | (((e + 15) << 10) + m - 1024)


def to_unorm8(x):
    if math.isnan(x) or x < 0:
        x = 0.0
    x = min(1.0, x)
    v = round_f32(round_f32(exact(x) * 255) + F(1, 2))
    return int(v)


def to_snorm8(x):
    if math.isnan(x):
        return 0
    if x < -1:
        return -127
    if x > 1:
        return 127
    v = round_f32(round_f32(exact(x) * 127) + F(1, 2))
    if v >= 0:
        return int(v)
    return int(round_f32(exact(v) - exact(f32_of_bits(0x3F7FFFFF))))


FLOATS = [0.5, -0.5, 1.5, -1.5, 0.0, -0.0, 1.0, -1.0, 0.25, 0.1, 0.999, 1e-5, -1e-5, 65504.0, 65519.0, 65520.0,
          6.1e-5, 3e-8, 1e-9, 0.0039215689, 0.00196, -2.0, 100.0, 0.75, -0.75, 0.3333333, -0.0078740157,
          float('inf'), float('-inf'), float('nan')]


def main():
    print('// input bits, Float16, UNorm8, SNorm8')
    for x in FLOATS:
        xf = struct.unpack('<f', struct.pack('<f', x))[0]
        print('{0x%08X, 0x%04X, %d, %d},' % (bits_of(xf), to_half(xf), to_unorm8(xf), to_snorm8(xf)))
    print('// UNorm8 u to Float bits (u / 255)')
    print(', '.join('0x%08X' % bits_of(round_f32(F(u, 255))) for u in range(256)))
    print('// SNorm8 s to Float bits (s x 0.007874016)')
    scale = exact(f32_of_bits(0x3C010204))
    print(', '.join('0x%08X' % bits_of(round_f32(F(s) * scale)) for s in range(-128, 128)))
    print('// UNorm8 u to Float16 (u / 255)')
    print(', '.join('0x%04X' % half_of_fraction(F(u, 255)) for u in range(256)))
    print('// SNorm8 s to Float16 (s / 127)')
    print(', '.join('0x%04X' % half_of_fraction(F(s, 127)) for s in range(-128, 128)))


if __name__ == '__main__':
    main()
