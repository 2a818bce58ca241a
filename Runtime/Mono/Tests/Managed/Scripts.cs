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

    public class StaticHolder
    {
        public static object held;
        public static void Hold(object value) { held = value; }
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

namespace VeltoTests
{
    public class MethodBase
    {
        public virtual int Over() { return 1; }
        public void OnlyInBase() {}
    }

    public class MethodDerived : MethodBase
    {
        public override int Over() { return 2; }
        public static void Both(int a) {}
        public void Overload(int a) {}
        public void Overload(int a, int b) {}
        public void Generic<T>(T value) {}
        public void Generic(int value, int other) {}
    }

    public class Raising
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int RaiseWithGuard(string message);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void RaiseLong();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void RequireNull();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ThrowNative();

        public static string Catch(string message)
        {
            try
            {
                RaiseWithGuard(message);
                return "no exception";
            }
            catch (InvalidOperationException e)
            {
                return e.Message;
            }
        }

        public static int LongMessageLength()
        {
            try
            {
                RaiseLong();
            }
            catch (ArgumentException e)
            {
                return System.Text.Encoding.UTF8.GetByteCount(e.Message);
            }
            return -1;
        }

        public static string NullMessage()
        {
            try
            {
                RequireNull();
            }
            catch (NullReferenceException e)
            {
                return e.Message;
            }
            return "no exception";
        }

        public static string NativeError()
        {
            try
            {
                ThrowNative();
            }
            catch (Exception e)
            {
                return e.GetType().FullName + ":" + e.Message;
            }
            return "no exception";
        }
    }
}

namespace VeltoTests
{
    // Stands for a generic list outside the core library.
    public class List<T>
    {
        public T[] items;
    }

    public class ThrowingStackTraceUtility
    {
        public static void ExtractStringFromExceptionInternal(object exception, out string message, out string stackTrace)
        {
            message = null;
            stackTrace = null;
            throw new FormatException("while extracting");
        }
    }
}

namespace VeltoTests
{
    public class Outer
    {
        public class Inner
        {
        }
    }

    public class EngineRaising
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void RaiseEngine();

        public static string Raise()
        {
            try
            {
                RaiseEngine();
            }
            catch (Exception e)
            {
                return e.GetType().FullName + ":" + e.Message;
            }
            return "no exception";
        }
    }
}

namespace VeltoTests
{
    // Fifty methods for the lookup benchmarks.
    public class FiftyMethods
    {
        public void M00() {}
        public void M01() {}
        public void M02() {}
        public void M03() {}
        public void M04() {}
        public void M05() {}
        public void M06() {}
        public void M07() {}
        public void M08() {}
        public void M09() {}
        public void M10() {}
        public void M11() {}
        public void M12() {}
        public void M13() {}
        public void M14() {}
        public void M15() {}
        public void M16() {}
        public void M17() {}
        public void M18() {}
        public void M19() {}
        public void M20() {}
        public void M21() {}
        public void M22() {}
        public void M23() {}
        public void M24() {}
        public void M25() {}
        public void M26() {}
        public void M27() {}
        public void M28() {}
        public void M29() {}
        public void M30() {}
        public void M31() {}
        public void M32() {}
        public void M33() {}
        public void M34() {}
        public void M35() {}
        public void M36() {}
        public void M37() {}
        public void M38() {}
        public void M39() {}
        public void M40() {}
        public void M41() {}
        public void M42() {}
        public void M43() {}
        public void M44() {}
        public void M45() {}
        public void M46() {}
        public void M47() {}
        public void M48() {}
        public void M49() {}
    }

    public class RaiseBench
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ThroughThunk();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ThroughRuntime();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int PlainThunk(int a);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int PlainBare(int a);

        public static int Raise(int count, bool thunk)
        {
            int caught = 0;
            for (int i = 0; i < count; ++i)
            {
                try
                {
                    if (thunk)
                        ThroughThunk();
                    else
                        ThroughRuntime();
                }
                catch (InvalidOperationException)
                {
                    ++caught;
                }
            }
            return caught;
        }

        public static int Plain(int count, bool thunk)
        {
            int sum = 0;
            for (int i = 0; i < count; ++i)
                sum += thunk ? PlainThunk(i) : PlainBare(i);
            return sum;
        }
    }
}
