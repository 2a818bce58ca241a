using System.Runtime.InteropServices;

namespace VeltoEngine.SceneManagement
{
    // A loaded scene as scripts hold it: its 32-bit handle, 0 for none.
    [StructLayout(LayoutKind.Sequential)]
    public partial struct Scene
    {
        private int m_Handle;

        public int handle
        {
            get { return m_Handle; }
        }

        public bool IsValid()
        {
            return m_Handle != 0;
        }
    }
}
