using System;
using System.Runtime.InteropServices;

namespace VeltoEngine
{
    // A script object without a game object. Made with CreateInstance; `new` works but warns.
    [StructLayout(LayoutKind.Sequential)]
    public partial class ScriptableObject : Object
    {
        public ScriptableObject()
        {
            Internal_CreateScriptableObject(this);
        }

        public void SetDirty()
        {
            INTERNAL_CALL_SetDirty(this);
        }

        public static ScriptableObject CreateInstance(Type type)
        {
            return CreateInstanceFromType(type);
        }

        public static T CreateInstance<T>() where T : ScriptableObject
        {
            return (T)CreateInstance(typeof(T));
        }
    }
}
