// What coroutines yield and the two entry points native code calls by name to step them and to call a
// script method with a converted argument. Native code reads the first field of WaitForSeconds (the
// seconds), Coroutine and AsyncOperation (the native record's address).
using System;
using System.Collections;
using System.Reflection;
using System.Runtime.InteropServices;

namespace VeltoEngine
{
    [StructLayout(LayoutKind.Sequential)]
    public class YieldInstruction
    {
    }

    [StructLayout(LayoutKind.Sequential)]
    public sealed class WaitForSeconds : YieldInstruction
    {
        internal float m_Seconds;

        public WaitForSeconds(float seconds)
        {
            m_Seconds = seconds;
        }
    }

    public sealed class WaitForFixedUpdate : YieldInstruction
    {
    }

    public sealed class WaitForEndOfFrame : YieldInstruction
    {
    }

    // Made by the engine only, around a running coroutine's record.
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class Coroutine : YieldInstruction
    {
        internal IntPtr m_Ptr;

        private Coroutine()
        {
        }

        // The engine frees the record once the coroutine has ended too.
        ~Coroutine()
        {
            if (m_Ptr != IntPtr.Zero)
                ReleaseCoroutine();
        }
    }

    // The script's handle of an engine operation, holding one reference to it until it is collected.
    [StructLayout(LayoutKind.Sequential)]
    public partial class AsyncOperation : YieldInstruction
    {
        internal IntPtr m_Ptr;

        ~AsyncOperation()
        {
            if (m_Ptr != IntPtr.Zero)
                InternalDestroy();
        }
    }

    public class SetupCoroutine
    {
        // The step of a coroutine: MoveNext on the enumerator, its answer written to the native byte.
        public static unsafe void InvokeMoveNext(IEnumerator enumerator, IntPtr returnValueAddress)
        {
            if (returnValueAddress == IntPtr.Zero)
                throw new ArgumentException("Return value address cannot be 0.", "returnValueAddress");
            *(bool*)returnValueAddress = enumerator.MoveNext();
        }

        // A call by name whose argument the engine could not convert: the runtime's binder tries.
        public static object InvokeMember(object behaviour, string name, object variable)
        {
            object[] arguments = null;
            if (variable != null)
                arguments = new object[] { variable };
            return behaviour.GetType().InvokeMember(name,
                BindingFlags.InvokeMethod | BindingFlags.NonPublic | BindingFlags.Public | BindingFlags.Instance,
                null, behaviour, arguments, null, null, null);
        }
    }
}
