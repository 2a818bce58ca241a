#!/usr/bin/env python3
"""Writes the stored bit-packed vectors and compressed mesh record that CompressedMeshTests.cpp reads.

The bytes are laid out here from the stored field order alone (count, range, start, byte count, bytes,
padding, bit size, padding; the record's vectors in stored order, then the texture coordinate word), with
a bit packer of its own, so that the tests compare the engine's writer and readers against data the engine
did not produce. Run it from this folder: python3 compressed_mesh_fixtures.py
"""
import struct

BIG = '>'
LITTLE = '<'


def pack_bits(codes, bits):
    """Codes LSB first, back to back across bytes; ceil(bits * n / 8) bytes."""
    value = 0
    for i, code in enumerate(codes):
        assert 0 <= code < (1 << bits) or bits == 0
        value |= code << (i * bits)
    return value.to_bytes((bits * len(codes) + 7) // 8, 'little')


def pad4(data):
    return data + b'\0' * (-len(data) % 4)


def byte_array(order, data):
    return pad4(struct.pack(order + 'I', len(data)) + data)


def float_vector(order, count, value_range, start, bits, data):
    head = struct.pack(order + 'Iff', count, value_range, start)
    return head + byte_array(order, data) + pad4(struct.pack('B', bits))


def int_vector(order, count, bits, data):
    return struct.pack(order + 'I', count) + byte_array(order, data) + pad4(struct.pack('B', bits))


def quantise(values, bits):
    """Start, range and codes: t = (v - start) / range, code = trunc(t * (2^bits - 1) + 0.5)."""
    low, high = min(values), max(values)
    scale = (1 << bits) - 1
    codes = [min(scale, int((v - low) / (high - low) * scale + 0.5)) for v in values]
    return low, high - low, codes


def packed_float(order, values, bits):
    start, value_range, codes = quantise(values, bits)
    return float_vector(order, len(values), value_range, start, bits, pack_bits(codes, bits))


def packed_int(order, values):
    bits = max(values).bit_length()
    return int_vector(order, len(values), bits, pack_bits(values, bits))


# Five values of 7 bits over [-2, 6]: codes 0, 127, 32, 64, 56 (35 bits, 5 bytes).
FLOAT_VALUES = [-2.0, 6.0, 0.0, 2.0, 1.5]


def float_vector_fixture(order):
    start, value_range, codes = quantise(FLOAT_VALUES, 7)
    assert codes == [0, 127, 32, 64, 56]
    return float_vector(order, 5, value_range, start, 7, pack_bits(codes, 7))


# Three vertices with positions, one two-component texture coordinate channel, normals, colours in [0, 1],
# a skin and one triangle.
POSITIONS = [0.0, 0.0, 0.0, 1.0, 2.0, 3.0, 4.0, -1.0, 0.5]
UVS = [0.0, 0.0, 1.0, 0.0, 0.5, 1.0]
NORMALS_XY = [0.0, 0.0, 0.6, 0.0, 0.0, -0.8]
NORMAL_SIGNS = [1, 0, 1]
COLORS = [1.0, 0.0, 0.0, 1.0, 0.0, 1.0, 0.0, 1.0, 0.0, 0.0, 1.0, 0.5]
# 31: one bone (2); 10, 10, 10 and an implied fourth (bones 0, 1, 2, 3); 15, 16 (bones 1, 0).
WEIGHTS = [31, 10, 10, 10, 15, 16]
BONES = [2, 0, 1, 2, 3, 1, 0]
TRIANGLES = [0, 1, 2]
UV_INFO = (2 - 1) | 4


def compressed_mesh_fixture(order):
    empty_float = float_vector(order, 0, 0.0, 0.0, 0, b'')
    empty_int = int_vector(order, 0, 0, b'')
    return b''.join([
        packed_float(order, POSITIONS, 16),  # m_Vertices
        packed_float(order, UVS, 10),  # m_UV
        packed_float(order, NORMALS_XY, 8),  # m_Normals
        empty_float,  # m_Tangents
        packed_int(order, WEIGHTS),  # m_Weights
        packed_int(order, NORMAL_SIGNS),  # m_NormalSigns
        empty_int,  # m_TangentSigns
        packed_float(order, COLORS, 6),  # m_FloatColors
        packed_int(order, BONES),  # m_BoneIndices
        packed_int(order, TRIANGLES),  # m_Triangles
        struct.pack(order + 'I', UV_INFO),  # m_UVInfo
    ])


def write(name, data):
    with open(name, 'wb') as out:
        out.write(data)


if __name__ == '__main__':
    write('PackedFloatVector.bin', float_vector_fixture(LITTLE))
    write('PackedFloatVectorBigEndian.bin', float_vector_fixture(BIG))
    write('CompressedMesh.bin', compressed_mesh_fixture(LITTLE))
    write('CompressedMeshBigEndian.bin', compressed_mesh_fixture(BIG))
