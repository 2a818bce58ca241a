// Scripts whose calls the lifecycle, coroutine and message tests follow: each call appends a word to
// one shared log, which the tests read and empty with Take.
using System;
using System.Collections;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using VeltoEngine;

namespace LifecycleCases
{
    public static class Trace
    {
        static readonly List<string> s_Words = new List<string>();

        public static void Add(string word)
        {
            s_Words.Add(word);
        }

        public static string Take()
        {
            string text = string.Join(" ", s_Words.ToArray());
            s_Words.Clear();
            return text;
        }
    }

    // Engine operations the tests register for the scripts.
    public static class Native
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetEnabled(object behaviour, int enabled);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DestroyGameObject(object behaviour);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern object StartCoroutine(object behaviour, IEnumerator routine);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void StopCoroutine(object behaviour, string name);
    }

    public class FullLifecycle : MonoBehaviour
    {
        void Awake() { Trace.Add("Awake"); }
        void OnEnable() { Trace.Add("OnEnable"); }
        void Start() { Trace.Add("Start"); }
        void Update() { Trace.Add("Update"); }
        void OnDisable() { Trace.Add("OnDisable"); }
        void OnDestroy() { Trace.Add("OnDestroy"); }
    }

    public class StartOnly : MonoBehaviour
    {
        void Start() { Trace.Add("Start"); }
    }

    public class MainAndStart : MonoBehaviour
    {
        void Main() { Trace.Add("Main"); }
        void Start() { Trace.Add("Start"); }
        void Update() { Trace.Add("Update"); }
    }

    public class DisablesInAwake : MonoBehaviour
    {
        void Awake() { Trace.Add("Awake"); Native.SetEnabled(this, 0); Trace.Add("AfterDisable"); }
        void OnEnable() { Trace.Add("OnEnable"); }
        void OnDisable() { Trace.Add("OnDisable"); }
    }

    public class ThrowsInAwake : MonoBehaviour
    {
        void Awake() { Trace.Add("Awake"); throw new InvalidOperationException("awake failed"); }
        void OnEnable() { Trace.Add("OnEnable"); }
        void OnDisable() { Trace.Add("OnDisable"); }
    }

    public class DestroysInOnDestroy : MonoBehaviour
    {
        void OnDestroy() { Trace.Add("OnDestroy"); Native.DestroyGameObject(this); }
    }

    public class HasGUI : MonoBehaviour
    {
        void OnGUI() { Trace.Add("OnGUI"); }
    }

    public class CoroutineStart : MonoBehaviour
    {
        IEnumerator Start()
        {
            Trace.Add("Start");
            yield return null;
            Trace.Add("Resumed");
        }
    }

    // Routines the coroutine tests start from enumerators; none of them is a message method.
    public class Host : MonoBehaviour
    {
        public static IEnumerator YieldOnce(object value)
        {
            Trace.Add("begin");
            yield return value;
            Trace.Add("end");
        }

        public static IEnumerator WaitSeconds(float seconds)
        {
            Trace.Add("begin");
            yield return new WaitForSeconds(seconds);
            Trace.Add("end");
        }

        public static IEnumerator YieldKind(int kind)
        {
            Trace.Add("begin");
            if (kind == 0)
                yield return new WaitForEndOfFrame();
            else
                yield return new WaitForFixedUpdate();
            Trace.Add("end");
        }

        public static IEnumerator Steps(string name, int count)
        {
            for (int i = 0; i < count; ++i)
            {
                Trace.Add(name + i);
                yield return null;
            }
            Trace.Add(name + "-done");
        }

        public static IEnumerator Empty()
        {
            Trace.Add("empty");
            yield break;
        }

        public static IEnumerator Outer(IEnumerator inner)
        {
            Trace.Add("outer");
            yield return inner;
            Trace.Add("outer-end");
        }

        public static IEnumerator ThrowsAt(int step)
        {
            for (int i = 0; ; ++i)
            {
                if (i == step)
                    throw new InvalidOperationException("step failed");
                yield return null;
            }
        }

        public static IEnumerator StopsItselfByName(object self, string name)
        {
            Trace.Add("before");
            Native.StopCoroutine(self, name);
            Trace.Add("after");
            yield return null;
            Trace.Add("never");
        }

        public static object StructRoutine()
        {
            return new CountingEnumerator();
        }

        IEnumerator Loop()
        {
            for (;;)
            {
                Trace.Add("loop");
                yield return null;
            }
        }

        IEnumerator WaitOn(object other)
        {
            Trace.Add("wait");
            yield return other;
            Trace.Add("waited");
        }

        int Plain()
        {
            Trace.Add("plain");
            return 3;
        }

        void TakeInt(int value) { Trace.Add("int " + value); }
        void TakeFloat(float value) { Trace.Add("float " + value.ToString("R")); }
        void TakeObject(object value) { Trace.Add("object " + value); }
        void TakeComponent(Component value) { Trace.Add("component"); }
        void TakeTwo(int a, int b) { Trace.Add("two"); }
        void NoArguments() { Trace.Add("none"); }
    }

    public struct CountingEnumerator : IEnumerator
    {
        int m_Count;

        public bool MoveNext()
        {
            ++m_Count;
            Trace.Add("move" + m_Count);
            return m_Count < 3;
        }

        public object Current
        {
            get
            {
                Trace.Add("current" + m_Count);
                return null;
            }
        }

        public void Reset() { m_Count = 0; }
    }

    // The benchmarks' scripts: per-frame and message methods that do nothing, and a coroutine that yields
    // null for ever.
    public class EmptyUpdate : MonoBehaviour
    {
        void Update() { }
        void OnBenchmarkPing(int value) { }

        public static IEnumerator Forever()
        {
            for (;;)
                yield return null;
        }
    }

    // Receives the test messages declared by the message tests.
    public class Receiver : MonoBehaviour
    {
        void OnTestPing(int value) { Trace.Add("ping " + value); }
        void OnTestQuiet() { Trace.Add("quiet"); }
        void OnTestEnabledOnly() { Trace.Add("enabled-only"); }
        IEnumerator OnTestRoutine()
        {
            Trace.Add("routine");
            for (;;)
            {
                yield return null;
                Trace.Add("routine-step");
            }
        }
    }
}
