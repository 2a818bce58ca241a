#!/usr/bin/env python3
"""Writes the stored vertex data and mesh fixtures of the mesh serialization tests.

Every file is laid out here field by field from the stored forms' tables, independently of the C++
writer, in both byte orders ("-be" files are the big-endian twins). Run from anywhere:

    python3 Runtime/Graphics/Mesh/Tests/Data/make_mesh_fixtures.py

Files:
  vertexdata-8[-be].bin    eight channel entries (with wrong stored offsets), two streams, 3 vertices
  vertexdata-6[-be].bin    six entries (Float 3, Float 3, Color 1, Float 2, Float 2, Float 4), 2 vertices
  vertexdata-0[-be].bin    no entries, channel set 0x23, 2 vertices
  vertexdata-7.bin         seven entries: an unknown count, 8 stored bytes
  vertexdata-stream.bin, -format.bin, -dimension.bin, -short.bin, -huge-count.bin: refused records
  mesh-v8[-be].bin         a version-8 mesh: two sub-meshes, a skin, one blend shape, two bones
  mesh-v8-<fault>.bin      the same mesh with one fault each (see FAULTS)
  mesh-v8-baked.bin        the same mesh with baked convex (3 bytes) and triangle (5 bytes) data
  mesh-level2[-be].bin     a level-2 compressed mesh: empty plain fields, the compressed record of
                           compressed_mesh_fixtures.py (three vertices, a skin, one triangle)
  mesh-v5.bin, mesh-v5.tree  a version-5 mesh with its stored type tree (recursive form, version 9):
                           3 m_Vertices, 3 m_UV, 2 m_Colors, one version-1 SubMesh with isTriStrip 1
"""

import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

FLOAT, FLOAT16, COLOR = 0, 1, 2


class Stream:
    def __init__(self, order):
        self.order = order
        self.data = bytearray()

    def u8(self, v):
        self.data += struct.pack("B", v)

    def u32(self, v):
        self.data += struct.pack(self.order + "I", v & 0xFFFFFFFF)

    def i32(self, v):
        self.data += struct.pack(self.order + "i", v)

    def f32(self, v):
        self.data += struct.pack(self.order + "f", v)

    def raw(self, b):
        self.data += bytes(b)

    def align(self):
        while len(self.data) % 4:
            self.data += b"\0"

    def string(self, text):
        self.u32(len(text))
        self.raw(text.encode())
        self.align()


# A vertex layout: channels as (channel, stream, format, dimension) in channel order; the streams are
# laid out as the layout rule places them (channels packed in order, each stream on a 16-byte boundary).
def layout(channels, count):
    size = {FLOAT: 4, FLOAT16: 2, COLOR: 1}
    table = [(0, 0, 0, 0)] * 8
    streams = []
    position = 0
    for s in range(4):
        members = [c for c in channels if c[1] == s]
        if not members:
            continue
        stride = 0
        for (ch, _, fmt, dim) in members:
            table[ch] = (s, stride, fmt, dim)
            stride += size[fmt] * dim
        position = (position + 15) & ~15
        streams.append((position, stride, members))
        position += stride * count
    return table, streams, position


# Vertex bytes: values[channel] is a list of per-vertex component tuples.
def vertex_bytes(order, channels, count, values):
    table, streams, size = layout(channels, count)
    out = bytearray(size)
    for (offset, stride, members) in streams:
        for v in range(count):
            for (ch, _, fmt, dim) in members:
                at = offset + v * stride + table[ch][1]
                comps = values[ch][v]
                if fmt == FLOAT:
                    packed = struct.pack(order + "%df" % dim, *comps)
                elif fmt == FLOAT16:
                    packed = struct.pack(order + "%de" % dim, *comps)
                else:
                    packed = bytes(comps)
                out[at:at + len(packed)] = packed
    return table, bytes(out)


def write_vertex_data(w, current, count, entries, data, stored_size=None):
    w.u32(current)
    w.u32(count)
    w.u32(len(entries))
    for e in entries:
        w.raw(bytes(e))
    w.align()
    w.u32(len(data) if stored_size is None else stored_size)
    w.raw(data)
    w.align()


def vertexdata_8(order):
    channels = [(0, 0, FLOAT, 3), (1, 0, FLOAT, 3), (2, 1, COLOR, 4), (3, 1, FLOAT, 2)]
    values = {
        0: [(1.0, 2.0, 3.0), (4.0, 5.0, 6.0), (7.0, 8.0, 9.0)],
        1: [(0.0, 1.0, 0.0), (0.0, 0.0, 1.0), (1.0, 0.0, 0.0)],
        2: [(255, 0, 0, 255), (0, 255, 0, 128), (0, 0, 255, 1)],
        3: [(0.25, 0.5), (0.75, 1.0), (-1.0, 2.5)],
    }
    table, data = vertex_bytes(order, channels, 3, values)
    # Offsets as a careless writer left them: the reader places the channels itself.
    entries = [(s, (0xE0 + i) if d else 0, f, d) for i, (s, o, f, d) in enumerate(table)]
    w = Stream(order)
    write_vertex_data(w, 0x0F, 3, entries, data)
    return w.data


def vertexdata_6(order):
    # Stored in the six-entry order: vertex, normal, color, texcoord, texcoord1, tangent. The bytes are
    # in the layout the reader rebuilds (colour widened to four bytes).
    entries = [(0, 0, FLOAT, 3), (0, 12, FLOAT, 3), (0, 24, COLOR, 1), (0, 25, FLOAT, 2), (0, 33, FLOAT, 2),
               (0, 41, FLOAT, 4)]
    channels = [(0, 0, FLOAT, 3), (1, 0, FLOAT, 3), (2, 0, COLOR, 4), (3, 0, FLOAT, 2), (4, 0, FLOAT, 2),
                (7, 0, FLOAT, 4)]
    values = {
        0: [(1.0, 2.0, 3.0), (-1.0, -2.0, -3.0)],
        1: [(0.0, 0.0, 1.0), (0.0, 1.0, 0.0)],
        2: [(10, 20, 30, 40), (50, 60, 70, 80)],
        3: [(0.5, 0.5), (1.0, 0.0)],
        4: [(0.125, 0.25), (0.375, 0.5)],
        7: [(1.0, 0.0, 0.0, -1.0), (0.0, 1.0, 0.0, 1.0)],
    }
    _, data = vertex_bytes(order, channels, 2, values)
    w = Stream(order)
    write_vertex_data(w, 0x3F, 2, entries, data)
    return w.data


def vertexdata_0(order):
    channels = [(0, 0, FLOAT, 3), (1, 0, FLOAT, 3), (7, 0, FLOAT, 4)]
    values = {
        0: [(1.0, 0.0, 0.0), (0.0, 1.0, 0.0)],
        1: [(0.0, 0.0, 1.0), (0.0, 0.0, -1.0)],
        7: [(1.0, 0.0, 0.0, 1.0), (0.0, 0.0, 1.0, -1.0)],
    }
    _, data = vertex_bytes(order, channels, 2, values)
    w = Stream(order)
    write_vertex_data(w, 0x23, 2, [], data)
    return w.data


def vertexdata_faults():
    position_only = [(0, 0, FLOAT, 3)] + [(0, 0, 0, 0)] * 7
    data = struct.pack("<6f", 1, 2, 3, 4, 5, 6)
    files = {}
    for name, entries, size, count in [
        ("stream", [(4, 0, FLOAT, 3)] + [(0, 0, 0, 0)] * 7, None, 8),
        ("format", [(0, 0, 13, 3)] + [(0, 0, 0, 0)] * 7, None, 8),
        ("dimension", [(0, 0, FLOAT, 5)] + [(0, 0, 0, 0)] * 7, None, 8),
        ("short", position_only, 20, 8),
    ]:
        w = Stream("<")
        # "short" stores 20 bytes for a layout of 24.
        write_vertex_data(w, 1, 2, entries, data[:size] if size else data)
        files["vertexdata-%s.bin" % name] = bytes(w.data)
    # A channel count far beyond the record, then nothing else.
    w = Stream("<")
    w.u32(1)
    w.u32(2)
    w.u32(0x40000000)
    w.raw(bytes(16))
    files["vertexdata-huge-count.bin"] = bytes(w.data)
    # Seven entries: an unknown count. The stored bytes are still there to be read.
    w = Stream("<")
    write_vertex_data(w, 1, 2, [(0, 0, FLOAT, 3)] + [(0, 0, 0, 0)] * 6, bytes(range(1, 9)))
    files["vertexdata-7.bin"] = bytes(w.data)
    return files


# The version-8 mesh.
MESH_POSITIONS = [(0.0, 0.0, 0.0), (1.0, 0.0, 0.0), (0.0, 1.0, 0.0), (1.0, 1.0, 0.5)]
MESH_NORMALS = [(0.0, 0.0, 1.0)] * 4
MESH_COLORS = [(255, 0, 0, 255), (0, 255, 0, 255), (0, 0, 255, 255), (10, 20, 30, 40)]
MESH_UVS = [(0.0, 0.0), (1.0, 0.0), (0.0, 1.0), (1.0, 1.0)]
MESH_INDICES = [0, 1, 2, 1, 3, 2]
MESH_SKIN = [((1.0, 0.0, 0.0, 0.0), (0, 0, 0, 0)), ((0.5, 0.5, 0.0, 0.0), (0, 1, 0, 0)),
             ((0.25, 0.75, 0.0, 0.0), (1, 0, 0, 0)), ((1.0, 0.0, 0.0, 0.0), (1, 0, 0, 0))]
# Bind poses in rows (row 0 ends with the x translation).
MESH_BIND_POSES = [
    [(1, 0, 0, 0), (0, 1, 0, 0), (0, 0, 1, 0), (0, 0, 0, 1)],
    [(1, 0, 0, -1.5), (0, 1, 0, 2.25), (0, 0, 1, -3.0), (0, 0, 0, 1)],
]
MESH_BONE_HASHES = [0x11223344, 0xA5A5F00D]

FAULTS = ["submesh", "index", "skin", "blendshape"]


def write_compressed_mesh_empty(w):
    float_form = ["m_Vertices", "m_UV", "m_Normals", "m_Tangents"]
    for name in ["m_Vertices", "m_UV", "m_Normals", "m_Tangents", "m_Weights", "m_NormalSigns", "m_TangentSigns",
                 "m_FloatColors", "m_BoneIndices", "m_Triangles"]:
        w.u32(0)  # m_NumItems
        if name in float_form or name == "m_FloatColors":
            w.f32(0.0)  # m_Range
            w.f32(0.0)  # m_Start
        w.u32(0)  # m_Data count
        w.align()
        w.u8(0)  # m_BitSize
        w.align()
    w.u32(0)  # m_UVInfo


def write_aabb(w, center, extent):
    for v in center + extent:
        w.f32(v)


def mesh_v8(order, fault=None, baked=False):
    w = Stream(order)
    w.string("Fixture")
    # m_SubMeshes: firstByte, indexCount, topology, firstVertex, vertexCount, localAABB
    submeshes = [(0, 3, 0, 0, 3, (0.5, 0.5, 0.0), (0.5, 0.5, 0.0)),
                 (6, 3, 0, 1, 3, (0.5, 0.5, 0.25), (0.5, 0.5, 0.25))]
    if fault == "submesh":
        submeshes[1] = (6, 40, 0, 1, 3, (0.5, 0.5, 0.25), (0.5, 0.5, 0.25))
    w.u32(len(submeshes))
    for (first, count, topology, fv, vc, c, e) in submeshes:
        w.u32(first)
        w.u32(count)
        w.i32(topology)
        w.u32(fv)
        w.u32(vc)
        write_aabb(w, c, e)
    w.align()
    # m_Shapes: vertices, shapes, channels, fullWeights
    deltas = [((0.0, 0.0, 1.0), (0.0, 0.0, 0.0), (0.0, 0.0, 0.0), 1), ((0.0, 0.5, 0.0), (0.0, 0.0, 0.0),
                                                                        (0.0, 0.0, 0.0), 3)]
    if fault == "blendshape":
        deltas[1] = deltas[1][:3] + (9,)
    w.u32(len(deltas))
    for (v, n, t, index) in deltas:
        for comp in v + n + t:
            w.f32(comp)
        w.u32(index)
    w.align()
    w.u32(1)  # one frame
    w.u32(0)
    w.u32(2)
    w.u8(0)  # hasNormals
    w.u8(0)  # hasTangents
    w.align()
    w.align()
    w.u32(1)  # one channel
    w.string("Smile")
    w.u32(0x1D5D2B52)  # nameHash as stored
    w.i32(0)
    w.i32(1)
    w.align()
    w.u32(1)
    w.f32(100.0)
    w.align()
    # m_BindPose, row by row
    w.u32(len(MESH_BIND_POSES))
    for rows in MESH_BIND_POSES:
        for row in rows:
            for v in row:
                w.f32(v)
    w.align()
    w.u32(len(MESH_BONE_HASHES))
    for h in MESH_BONE_HASHES:
        w.u32(h)
    w.align()
    w.u32(0xCAFEF00D)  # m_RootBoneNameHash
    w.u8(0)  # m_MeshCompression
    w.u8(1)  # m_IsReadable
    w.u8(0)  # m_KeepVertices
    w.u8(0)  # m_KeepIndices
    w.align()
    # m_IndexBuffer: 16-bit indices in the file's byte order
    indices = list(MESH_INDICES)
    if fault == "index":
        indices[4] = 7
    w.u32(len(indices) * 2)
    for i in indices:
        w.raw(struct.pack(order + "H", i))
    w.align()
    skin = MESH_SKIN if fault != "skin" else MESH_SKIN[:3]
    w.u32(len(skin))
    for (weights, bones) in skin:
        for v in weights:
            w.f32(v)
        for b in bones:
            w.i32(b)
    w.align()
    channels = [(0, 0, FLOAT, 3), (1, 0, FLOAT, 3), (2, 0, COLOR, 4), (3, 0, FLOAT, 2)]
    values = {0: MESH_POSITIONS, 1: MESH_NORMALS, 2: MESH_COLORS, 3: MESH_UVS}
    table, data = vertex_bytes(order, channels, 4, values)
    write_vertex_data(w, 0x0F, 4, table, data)
    w.align()
    write_compressed_mesh_empty(w)
    write_aabb(w, (0.5, 0.5, 0.25), (0.5, 0.5, 0.25))
    w.i32(0)  # m_MeshUsageFlags
    for blob in ([1, 2, 3], [9, 8, 7, 6, 5]) if baked else ([], []):
        w.u32(len(blob))
        w.raw(bytes(blob))
        w.align()
    return bytes(w.data)


def mesh_level2(order):
    import sys
    sys.path.insert(0, HERE)
    import compressed_mesh_fixtures

    w = Stream(order)
    w.string("Compressed")
    w.u32(1)
    for v in (0, 3, 0, 0, 3):
        w.u32(v)
    write_aabb(w, (1.5, 0.5, 1.5), (2.5, 1.5, 1.5))
    for _ in range(4):  # m_Shapes: four empty arrays
        w.u32(0)
    w.u32(4)  # m_BindPose: identity for the four bones the skin names
    for b in range(4):
        for r in range(4):
            for c in range(4):
                w.f32(1.0 if r == c else 0.0)
    w.u32(4)
    for b in range(4):
        w.u32(0x100 + b)
    w.u32(0x100)  # m_RootBoneNameHash
    w.u8(2)  # m_MeshCompression
    w.u8(1)
    w.u8(0)
    w.u8(0)
    w.u32(0)  # m_IndexBuffer
    w.u32(0)  # m_Skin
    write_vertex_data(w, 0, 0, [(0, 0, 0, 0)] * 8, b"")
    w.align()
    w.raw(compressed_mesh_fixtures.compressed_mesh_fixture(order))
    write_aabb(w, (1.5, 0.5, 1.5), (2.5, 1.5, 1.5))
    w.i32(0)
    w.u32(0)
    w.u32(0)
    return bytes(w.data)


# The version-5 mesh and its stored type tree (recursive form of format version 9).
class Node:
    def __init__(self, type_name, name, size, meta=0, is_array=0, version=1, children=None):
        self.type_name, self.name, self.size = type_name, name, size
        self.meta, self.is_array, self.version = meta, is_array, version
        self.children = children or []

    def write(self, out, index):
        out += self.type_name.encode() + b"\0" + self.name.encode() + b"\0"
        out += struct.pack("<iiIIII", self.size, index[0], self.is_array, self.version, self.meta,
                           len(self.children))
        index[0] += 1
        for child in self.children:
            child.write(out, index)


ALIGN = 0x4000
ANY_CHILD_ALIGNS = 0x8000


def leaf(type_name, name, meta=0):
    sizes = {"int": 4, "unsigned int": 4, "float": 4, "UInt8": 1, "bool": 1, "char": 1}
    return Node(type_name, name, sizes[type_name], meta)


def vector_node(name, element, meta=1, type_name="vector"):
    return Node(type_name, name, -1, meta | ANY_CHILD_ALIGNS, children=[
        Node("Array", "Array", -1, meta | ALIGN, is_array=1, children=[leaf("int", "size", meta), element])])


def vec(type_name, name, fields, meta):
    return Node(type_name, name, 4 * len(fields), meta, children=[leaf("float", f, meta) for f in fields])


def mesh_v5_tree():
    m = 1
    submesh = Node("SubMesh", "data", 44, m, version=1, children=[
        leaf("unsigned int", "firstByte", m), leaf("unsigned int", "indexCount", m),
        leaf("unsigned int", "isTriStrip", m), leaf("unsigned int", "firstVertex", m),
        leaf("unsigned int", "vertexCount", m),
        Node("AABB", "localAABB", 24, m, children=[vec("Vector3f", "m_Center", "xyz", m),
                                                   vec("Vector3f", "m_Extent", "xyz", m)])])
    matrix = Node("Matrix4x4f", "data", 64, m,
                  children=[leaf("float", "e%d%d" % (r, c), m) for r in range(4) for c in range(4)])
    bone = Node("BoneWeights4", "data", 32, m, children=[leaf("float", "weight[%d]" % i, m) for i in range(4)] +
                [leaf("int", "boneIndex[%d]" % i, m) for i in range(4)])
    color = Node("ColorRGBA", "data", 4, m, children=[leaf("unsigned int", "rgba", m)])
    name = Node("string", "m_Name", -1, m | ANY_CHILD_ALIGNS, children=[
        Node("Array", "Array", -1, m | ALIGN, is_array=1, children=[leaf("int", "size", m), leaf("char", "data", m)])])
    root = Node("Mesh", "Base", -1, ANY_CHILD_ALIGNS, version=5, children=[
        name,
        vector_node("m_SubMeshes", submesh),
        vector_node("m_BindPose", matrix),
        vector_node("m_IndexBuffer", leaf("UInt8", "data", m)),
        vector_node("m_Skin", bone),
        vector_node("m_Vertices", vec("Vector3f", "data", "xyz", m)),
        vector_node("m_UV", vec("Vector2f", "data", "xy", m)),
        vector_node("m_UV1", vec("Vector2f", "data", "xy", m)),
        vector_node("m_Tangents", vec("Vector4f", "data", "xyzw", m)),
        vector_node("m_Normals", vec("Vector3f", "data", "xyz", m)),
        vector_node("m_Colors", color),
        Node("AABB", "m_LocalAABB", 24, m, children=[vec("Vector3f", "m_Center", "xyz", m),
                                                     vec("Vector3f", "m_Extent", "xyz", m)]),
    ])
    out = bytearray()
    root.write(out, [0])
    return bytes(out)


def mesh_v5():
    w = Stream("<")
    w.string("Legacy")
    w.u32(1)
    for v in (0, 6, 1, 0, 3):  # firstByte, indexCount, isTriStrip, firstVertex, vertexCount
        w.u32(v)
    write_aabb(w, (0.5, 0.5, 0.0), (0.5, 0.5, 0.0))
    w.u32(0)  # m_BindPose
    w.u32(6)  # m_IndexBuffer: a strip 0, 1, 2
    w.raw(struct.pack("<3H", 0, 1, 2))
    w.align()
    w.u32(0)  # m_Skin
    w.u32(3)
    for p in [(0.0, 0.0, 0.0), (1.0, 0.0, 0.0), (0.0, 1.0, 0.0)]:
        for v in p:
            w.f32(v)
    w.u32(3)
    for uv in [(0.0, 0.0), (1.0, 0.0), (0.0, 1.0)]:
        for v in uv:
            w.f32(v)
    w.u32(0)  # m_UV1
    w.u32(0)  # m_Tangents
    w.u32(0)  # m_Normals
    w.u32(2)  # m_Colors: the four channel bytes as stored
    w.raw(bytes([255, 0, 0, 255]))
    w.raw(bytes([0, 128, 255, 64]))
    write_aabb(w, (0.5, 0.5, 0.0), (0.5, 0.5, 0.0))
    return bytes(w.data)


def main():
    files = {}
    for order, suffix in (("<", ""), (">", "-be")):
        files["vertexdata-8%s.bin" % suffix] = vertexdata_8(order)
        files["vertexdata-6%s.bin" % suffix] = vertexdata_6(order)
        files["vertexdata-0%s.bin" % suffix] = vertexdata_0(order)
        files["mesh-v8%s.bin" % suffix] = mesh_v8(order)
        files["mesh-level2%s.bin" % suffix] = mesh_level2(order)
    files.update(vertexdata_faults())
    for fault in FAULTS:
        files["mesh-v8-%s.bin" % fault] = mesh_v8("<", fault)
    files["mesh-v8-baked.bin"] = mesh_v8("<", baked=True)
    files["mesh-v5.bin"] = mesh_v5()
    files["mesh-v5.tree"] = mesh_v5_tree()
    for name, data in sorted(files.items()):
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
