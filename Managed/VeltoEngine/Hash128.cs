using System.Runtime.InteropServices;

namespace VeltoEngine
{
    // A 128-bit hash as four 32-bit words, the native layout (the bytes in memory order); all zero means none.
    [StructLayout(LayoutKind.Sequential)]
    public struct Hash128
    {
        private uint m_u32_0;
        private uint m_u32_1;
        private uint m_u32_2;
        private uint m_u32_3;

        public Hash128(uint u32_0, uint u32_1, uint u32_2, uint u32_3)
        {
            m_u32_0 = u32_0;
            m_u32_1 = u32_1;
            m_u32_2 = u32_2;
            m_u32_3 = u32_3;
        }

        public bool isValid
        {
            get { return m_u32_0 != 0 || m_u32_1 != 0 || m_u32_2 != 0 || m_u32_3 != 0; }
        }

        public override bool Equals(object obj)
        {
            return obj is Hash128 && this == (Hash128)obj;
        }

        public override int GetHashCode()
        {
            return (int)(m_u32_0 ^ m_u32_1 ^ m_u32_2 ^ m_u32_3);
        }

        public static bool operator ==(Hash128 a, Hash128 b)
        {
            return a.m_u32_0 == b.m_u32_0 && a.m_u32_1 == b.m_u32_1 && a.m_u32_2 == b.m_u32_2 && a.m_u32_3 == b.m_u32_3;
        }

        public static bool operator !=(Hash128 a, Hash128 b)
        {
            return !(a == b);
        }

        // The 32 hexadecimal digits, two per byte in memory order.
        public override string ToString()
        {
            var text = new System.Text.StringBuilder(32);
            foreach (uint word in new[] { m_u32_0, m_u32_1, m_u32_2, m_u32_3 })
            {
                for (int i = 0; i < 4; ++i)
                    text.Append(((word >> (8 * i)) & 0xFF).ToString("x2"));
            }
            return text.ToString();
        }
    }
}
