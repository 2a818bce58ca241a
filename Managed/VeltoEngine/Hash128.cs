// A 128-bit hash as the engine keeps it: sixteen bytes in memory order, held as four 32-bit words.
using System.Runtime.InteropServices;

namespace VeltoEngine
{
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
