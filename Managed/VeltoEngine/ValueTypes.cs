// The engine's value types as scripts hold them: the members, their order and their widths are those
// of the native types, so serialized script fields move them as plain memory.
using System.Runtime.InteropServices;

namespace VeltoEngine
{
    [StructLayout(LayoutKind.Sequential)]
    public struct Vector2
    {
        public float x, y;
        public Vector2(float x, float y) { this.x = x; this.y = y; }
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct Vector3
    {
        public float x, y, z;
        public Vector3(float x, float y, float z) { this.x = x; this.y = y; this.z = z; }
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct Vector4
    {
        public float x, y, z, w;
        public Vector4(float x, float y, float z, float w) { this.x = x; this.y = y; this.z = z; this.w = w; }
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct Quaternion
    {
        public float x, y, z, w;
        public Quaternion(float x, float y, float z, float w) { this.x = x; this.y = y; this.z = z; this.w = w; }
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct Color
    {
        public float r, g, b, a;
        public Color(float r, float g, float b, float a) { this.r = r; this.g = g; this.b = b; this.a = a; }
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct Color32
    {
        public byte r, g, b, a;
        public Color32(byte r, byte g, byte b, byte a) { this.r = r; this.g = g; this.b = b; this.a = a; }
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct Rect
    {
        public float m_XMin, m_YMin, m_Width, m_Height;
        public Rect(float x, float y, float width, float height)
        {
            m_XMin = x; m_YMin = y; m_Width = width; m_Height = height;
        }
    }

    // Centre, then half size.
    [StructLayout(LayoutKind.Sequential)]
    public struct Bounds
    {
        public Vector3 m_Center, m_Extents;
        public Bounds(Vector3 center, Vector3 extents) { m_Center = center; m_Extents = extents; }
    }

    // Column by column: m10 is row 1 of column 0.
    [StructLayout(LayoutKind.Sequential)]
    public struct Matrix4x4
    {
        public float m00, m10, m20, m30;
        public float m01, m11, m21, m31;
        public float m02, m12, m22, m32;
        public float m03, m13, m23, m33;
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct LayerMask
    {
        public int m_Mask;
        public int value { get { return m_Mask; } set { m_Mask = value; } }
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct PropertyName
    {
        public int id;
    }
}
