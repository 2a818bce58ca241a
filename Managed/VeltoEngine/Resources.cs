using System;

namespace VeltoEngine
{
    // Assets by path from the build's resource table, built-in assets and live objects of a type.
    public partial class Resources
    {
        public static T[] FindObjectsOfTypeAll<T>() where T : Object
        {
            return ConvertObjects<T>(FindObjectsOfTypeAll(typeof(T)));
        }

        public static Object Load(string path)
        {
            return Load(path, typeof(Object));
        }

        public static T Load<T>(string path) where T : Object
        {
            return (T)Load(path, typeof(T));
        }

        public static ResourceRequest LoadAsync(string path)
        {
            return LoadAsync(path, typeof(Object));
        }

        public static ResourceRequest LoadAsync<T>(string path) where T : Object
        {
            return LoadAsync(path, typeof(T));
        }

        public static Object[] LoadAll(string path)
        {
            return LoadAll(path, typeof(Object));
        }

        public static T[] LoadAll<T>(string path) where T : Object
        {
            return ConvertObjects<T>(LoadAll(path, typeof(T)));
        }

        public static T GetBuiltinResource<T>(string path) where T : Object
        {
            return (T)GetBuiltinResource(typeof(T), path);
        }

        static T[] ConvertObjects<T>(Object[] objects) where T : Object
        {
            if (objects == null)
                return null;
            var typed = new T[objects.Length];
            for (int i = 0; i < objects.Length; ++i)
                typed[i] = (T)objects[i];
            return typed;
        }
    }

    // A background load: the engine fills the operation, the path as given and the type as given; the
    // asset is looked up when asked for.
    [System.Runtime.InteropServices.StructLayout(System.Runtime.InteropServices.LayoutKind.Sequential)]
    public class ResourceRequest : AsyncOperation
    {
        internal string m_Path;
        internal Type m_Type;

        public Object asset
        {
            get { return Resources.Load(m_Path, m_Type); }
        }
    }
}
