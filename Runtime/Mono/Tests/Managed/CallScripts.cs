// Managed code of the call, exception-logging, hierarchy and wrapper tests.
using System;
using VeltoEngine;

namespace VeltoTests
{
    public class LocatedException : Exception
    {
        public LocatedException(string message) : base(message) {}

        public override string StackTrace
        {
            get { return "VeltoTests.Calls.Fail () (at Assets\\Scripts\\Calls.cs:42)\n"; }
        }
    }

    public class ThrowingConstructor
    {
        public static int made;
        public int value;

        public ThrowingConstructor()
        {
            ++made;
            value = 9;
            throw new InvalidOperationException("constructor failed");
        }
    }

    public class Frames
    {
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.InternalCall)]
        public static extern int CaptureReturnAddress();

        public static int Capture()
        {
            return CaptureReturnAddress();
        }
    }

    public class CallBase {}
    public class CallDerived : CallBase {}
    public interface ICallShape {}
    public class CallShape : ICallShape {}

    public struct Counter
    {
        public int value;

        public int Get()
        {
            return value;
        }
    }

    public class Calls
    {
        public static int calls;

        public static Exception MakeLocated()
        {
            return new LocatedException("located failure");
        }

        public static void Empty() {}

        public static int One(int a)
        {
            ++calls;
            return a;
        }

        public static int Three(int a, int b, int c)
        {
            return a * 100 + b * 10 + c;
        }

        public static string Kinds(bool flag, int i, float f, double d, long l, ulong u, IntPtr p, string s)
        {
            return flag + " " + i + " " + f + " " + d + " " + l + " " + u + " " + p.ToInt32() + " " + s;
        }

        public static void Twice(ref int value)
        {
            value *= 2;
        }

        public static string TakesBase(CallBase value)
        {
            ++calls;
            return value == null ? "null" : value.GetType().Name;
        }

        public static string TakesShape(ICallShape value)
        {
            ++calls;
            return "shape";
        }

        public int Instance()
        {
            return 7;
        }

        public static bool Throws()
        {
            throw new ArgumentException("thrown here");
        }

        public static bool Yes()
        {
            return true;
        }

        public static int Seven()
        {
            return 7;
        }
    }

    // Hierarchy lookups.
    public class StopBase
    {
        public void OnlyInStop() {}
        public void Everywhere() {}
    }

    public class StopChild : StopBase
    {
        public void OnlyInChild() {}
        public new void Everywhere() {}
    }

    public class StopGrandChild : StopChild {}

    public class GenericBelowStop<T> : StopBase {}

    public class ClosedBelowStop : GenericBelowStop<int> {}

    // Attribute queries.
    [DisallowMultipleComponent]
    public class SingleScript : MonoBehaviour {}

    public class SingleChildScript : SingleScript {}

    [RequireComponent(typeof(VeltoEngine.Camera), typeof(VeltoEngine.Transform))]
    public class NeedsCamera : MonoBehaviour {}

    [DefaultExecutionOrder(-5)]
    public class EarlyScript : MonoBehaviour {}

    public class LateChildScript : EarlyScript {}

    public class ThrowingOrder : DefaultExecutionOrder
    {
        public ThrowingOrder() : base(1)
        {
            throw new InvalidOperationException("order attribute failed");
        }
    }

    [ThrowingOrder]
    public class ThrowingOrderScript : MonoBehaviour {}

    // A binding that works on the engine object behind a wrapper.
    public class Bindings
    {
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.InternalCall)]
        static extern string NativeState(VeltoEngine.Object target);

        public static string StateOf(VeltoEngine.Object target)
        {
            try
            {
                return NativeState(target);
            }
            catch (NullReferenceException)
            {
                return "NullReferenceException";
            }
        }
    }

    // Wrapper classes.
    public class PlainScript : MonoBehaviour {}
    public class AssetScript : ScriptableObject {}
    public class OwnComponent : Component {}
    public class Camera : MonoBehaviour {}
    public class NotAnObject {}
}
