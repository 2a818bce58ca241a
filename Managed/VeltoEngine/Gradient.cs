using System;
using System.Runtime.InteropServices;

namespace VeltoEngine
{
    // A colour gradient: the object holds the address of its native gradient, which Init makes and
    // Cleanup frees.
    [StructLayout(LayoutKind.Sequential)]
    public partial class Gradient
    {
        internal IntPtr m_Ptr;

        public Gradient()
        {
            Init();
        }

        ~Gradient()
        {
            Cleanup();
        }
    }
}
