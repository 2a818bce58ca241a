using System.Collections;
using System.Runtime.CompilerServices;

namespace VeltoEngine
{
    // Managed counterparts of engine classes that the class tables pair by name.

    // Enumerates its children in order (component searches by interface find it as IEnumerable).
    public class Transform : Component, IEnumerable
    {
        public extern int childCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Transform GetChild(int index);

        public IEnumerator GetEnumerator()
        {
            return new Enumerator(this);
        }

        sealed class Enumerator : IEnumerator
        {
            readonly Transform m_Outer;
            int m_Index = -1;

            internal Enumerator(Transform outer)
            {
                m_Outer = outer;
            }

            public object Current
            {
                get { return m_Outer.GetChild(m_Index); }
            }

            public bool MoveNext()
            {
                return ++m_Index < m_Outer.childCount;
            }

            public void Reset()
            {
                m_Index = -1;
            }
        }
    }

    public class Mesh : Object {}

    public class Material : Object {}

    public class MeshFilter : Component {}

    public class Renderer : Component {}

    public class MeshRenderer : Renderer {}

    // Message parameter types that are no engine objects.
    public class Collision {}

    public class Collision2D {}
}

namespace VeltoEngine.Video
{
    public class VideoPlayer : Behaviour {}
}
