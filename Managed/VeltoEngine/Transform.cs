using System.Collections;

namespace VeltoEngine
{
    // Enumerates its children in order (component searches by interface find it as IEnumerable). The
    // child count and GetChild are internal calls of the binding list.
    public partial class Transform : Component, IEnumerable
    {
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
}
