// The engine assembly's stand-in: the classes native code reads by name. Later classes arrive with
// the code that reads them.
using System;
using System.Runtime.InteropServices;

namespace VeltoEngine
{
    // The managed wrapper of an engine object: its first field holds the native pointer.
    [StructLayout(LayoutKind.Sequential)]
    public class Object
    {
        internal IntPtr m_CachedPtr;
    }
}
