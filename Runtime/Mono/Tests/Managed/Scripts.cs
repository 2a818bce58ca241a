// Managed code the bridge's tests call into.
using System;
using System.IO;
using System.Runtime.CompilerServices;
using System.Threading;

namespace VeltoTests
{
    public class NativeCalls
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int Add(int a, int b);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Crash();

        public static int AddThroughNative(int a, int b)
        {
            return Add(a, b);
        }

        public static void CrashInNative()
        {
            Crash();
        }

        public static bool FileExists(string path)
        {
            return File.Exists(path);
        }

        public static string Echo(string text)
        {
            return text;
        }
    }

    public class WithDefaultConstructor
    {
        public static int constructed;
        public int value;

        public WithDefaultConstructor()
        {
            value = 42;
            ++constructed;
        }
    }

    public class WithParameterConstructorOnly
    {
        public int value;

        public WithParameterConstructorOnly(int v)
        {
            value = v;
        }
    }

    public class WrapperLike : VeltoEngine.Object
    {
    }

    public struct Blittable
    {
        public int a;
        public float b;
        public long c;
    }

    public struct NotBlittable
    {
        public int a;
        public string text;
    }

    public abstract class AbstractClass
    {
    }

    public class GenericClass<T>
    {
        public T item;

        public static void GenericMethod<U>()
        {
        }
    }

    public class Holder
    {
        public GenericClass<int> closed;
    }

    public class Threads
    {
        public static int finished;

        // A thread whose exception nothing catches; the process must go on.
        public static bool RunThrowingThread()
        {
            Thread thread = new Thread(() => { throw new InvalidOperationException("thrown on purpose"); });
            thread.Start();
            return thread.Join(30000);
        }

        // A managed thread allocating while the main thread collects.
        public static bool AllocateWhileCollecting()
        {
            bool stop = false;
            Thread thread = new Thread(() =>
            {
                while (!Volatile.Read(ref stop))
                {
                    object[] garbage = new object[64];
                    for (int i = 0; i < garbage.Length; ++i)
                        garbage[i] = new byte[128];
                }
                Interlocked.Increment(ref finished);
            });
            thread.Start();
            for (int i = 0; i < 20; ++i)
                GC.Collect();
            Volatile.Write(ref stop, true);
            return thread.Join(30000);
        }
    }
}
