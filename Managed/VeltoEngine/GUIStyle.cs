using System;
using System.Runtime.InteropServices;

namespace VeltoEngine
{
    // The four sides of a GUI box: the object holds the address of its native record.
    [StructLayout(LayoutKind.Sequential)]
    public partial class RectOffset
    {
        internal IntPtr m_Ptr;

        public RectOffset()
        {
            Init();
        }

        ~RectOffset()
        {
            Cleanup();
        }
    }

    // The look of a GUI element: the object holds the address of its native style record.
    [StructLayout(LayoutKind.Sequential)]
    public partial class GUIStyle
    {
        internal IntPtr m_Ptr;

        public GUIStyle()
        {
            Init();
        }

        ~GUIStyle()
        {
            Cleanup();
        }
    }
}
