using System.Collections.Generic;
using System.Runtime.InteropServices;

namespace VeltoEngine.SceneManagement
{
    // A loaded scene as scripts hold it: its 32-bit handle, 0 for none. Every question is asked of the
    // engine at the time, so a handle whose scene has gone answers as no scene.
    [StructLayout(LayoutKind.Sequential)]
    public partial struct Scene
    {
        private int m_Handle;

        internal enum LoadingState
        {
            NotLoaded = 0,
            Loading = 1,
            Loaded = 2,
            Unloading = 3,
        }

        public int handle
        {
            get { return m_Handle; }
        }

        internal LoadingState loadingState
        {
            get { return (LoadingState)GetLoadingStateInternal(m_Handle); }
        }

        public bool IsValid()
        {
            return IsValidInternal(m_Handle);
        }

        public string path
        {
            get { return GetPathInternal(m_Handle); }
        }

        public string name
        {
            get { return GetNameInternal(m_Handle); }
            set { SetNameInternal(m_Handle, value); }
        }

        internal string guid
        {
            get { return GetGUIDInternal(m_Handle); }
        }

        public bool isLoaded
        {
            get { return GetIsLoadedInternal(m_Handle); }
        }

        public int buildIndex
        {
            get { return GetBuildIndexInternal(m_Handle); }
        }

        public bool isDirty
        {
            get { return GetIsDirtyInternal(m_Handle); }
        }

        public int rootCount
        {
            get { return GetRootCountInternal(m_Handle); }
        }

        public GameObject[] GetRootGameObjects()
        {
            var roots = new List<GameObject>(rootCount);
            GetRootGameObjects(roots);
            return roots.ToArray();
        }

        public void GetRootGameObjects(List<GameObject> rootGameObjects)
        {
            if (rootGameObjects == null)
                throw new System.ArgumentNullException("rootGameObjects");
            if (!IsValid())
                throw new System.ArgumentException("The scene is invalid.");
            if (!isLoaded)
                throw new System.ArgumentException("The scene is not loaded.");
            if (rootGameObjects.Capacity < rootCount)
                rootGameObjects.Capacity = rootCount;
            GetRootGameObjectsInternal(m_Handle, rootGameObjects);
        }

        public static bool operator ==(Scene lhs, Scene rhs)
        {
            return lhs.m_Handle == rhs.m_Handle;
        }

        public static bool operator !=(Scene lhs, Scene rhs)
        {
            return lhs.m_Handle != rhs.m_Handle;
        }

        public override int GetHashCode()
        {
            return m_Handle;
        }

        public override bool Equals(object other)
        {
            return other is Scene && m_Handle == ((Scene)other).m_Handle;
        }
    }
}
