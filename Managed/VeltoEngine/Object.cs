// The root of every engine object's managed wrapper. The internal calls of these classes are declared in
// the build folder's CoreBindings.g.cs, generated from the binding list; the members here are built on
// them.
using System;
using System.Runtime.InteropServices;

namespace VeltoEngine
{
    [Flags]
    public enum HideFlags
    {
        None = 0,
        HideInHierarchy = 1,
        HideInInspector = 2,
        DontSaveInEditor = 4,
        NotEditable = 8,
        DontSaveInBuild = 16,
        DontUnloadUnusedAsset = 32,
        DontSave = 52,
        HideAndDontSave = 61,
    }

    // The native pointer is the first field: the engine stores it when it binds the wrapper and clears it
    // when the object is destroyed.
    [StructLayout(LayoutKind.Sequential)]
    public partial class Object
    {
        internal IntPtr m_CachedPtr;

        // Asked on first use, not in the type initializer: a failing initializer would make every wrapper
        // class unusable for the rest of the domain.
        private static int s_OffsetOfInstanceIDInCPlusPlusObject = -1;

        // Read from the engine object itself; 0 once it is gone.
        public unsafe int GetInstanceID()
        {
            if (m_CachedPtr == IntPtr.Zero)
                return 0;
            if (s_OffsetOfInstanceIDInCPlusPlusObject == -1)
                s_OffsetOfInstanceIDInCPlusPlusObject = GetOffsetOfInstanceIDInCPlusPlusObject();
            return *(int*)((byte*)m_CachedPtr + s_OffsetOfInstanceIDInCPlusPlusObject);
        }

        public override string ToString()
        {
            return ToString(this);
        }

        public static Object Instantiate(Object original)
        {
            return Internal_CloneSingle(original);
        }

        public static Object Instantiate(Object original, Transform parent)
        {
            return Instantiate(original, parent, false);
        }

        public static Object Instantiate(Object original, Transform parent, bool instantiateInWorldSpace)
        {
            if (parent == null)
                return Internal_CloneSingle(original);
            return Internal_CloneSingleWithParent(original, parent, instantiateInWorldSpace);
        }

        public static Object Instantiate(Object original, Vector3 position, Quaternion rotation)
        {
            return INTERNAL_CALL_Internal_InstantiateSingle(original, ref position, ref rotation);
        }

        public static Object Instantiate(Object original, Vector3 position, Quaternion rotation, Transform parent)
        {
            if (parent == null)
                return INTERNAL_CALL_Internal_InstantiateSingle(original, ref position, ref rotation);
            return INTERNAL_CALL_Internal_InstantiateSingleWithParent(original, parent, ref position, ref rotation);
        }

        public static T Instantiate<T>(T original) where T : Object
        {
            return (T)Internal_CloneSingle(original);
        }
    }
}
