// Scripts of the script-facing services (invokes, component lookup, messages, destruction, finding
// objects by type, ScriptableObject creation, execution order). Calls write words to
// LifecycleCases.Trace, which the tests read and empty.
using System;
using System.Collections;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using LifecycleCases;
using VeltoEngine;

// A ScriptableObject class of the global namespace.
public class GlobalAsset : ScriptableObject
{
    public GlobalAsset() { ServiceCases.Native.CreateScriptableObject(this); }
}

namespace PlainTypes
{
    public class Plain {}
}

namespace ServiceCases
{
    // Engine operations the tests register for the scripts.
    public static class Native
    {
        // What the engine assembly's ScriptableObject constructor calls once its binding exists.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void CreateScriptableObject(ScriptableObject self);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DestroyImmediate(VeltoEngine.Object target);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Destroy(VeltoEngine.Object target, float delay);
    }

    public static class Describe
    {
        public static string Text(Exception e)
        {
            ArgumentNullException missing = e as ArgumentNullException;
            return e.GetType().FullName + ": " + (missing != null ? missing.ParamName : e.Message);
        }
    }

    // ---- Invoke

    public class Pinger : MonoBehaviour
    {
        protected virtual string Label { get { return "P"; } }
        void Ping() { Trace.Add(Label + "ping"); }
        void Pong() { Trace.Add(Label + "pong"); }
        void P\u00EFng() { Trace.Add(Label + "accent"); }
        void PingWithANameOfMoreThanThirtyTwoUnits() { Trace.Add(Label + "long"); }
        static void Quiet() { Trace.Add("quiet"); }
        void Needs(int value) { Trace.Add("needs"); }
        IEnumerator Routine()
        {
            while (true)
            {
                Trace.Add(Label + "step");
                yield return null;
            }
        }
    }

    public class OtherPinger : Pinger
    {
        protected override string Label { get { return "Q"; } }
    }

    // ---- Component lookup

    public interface IMarked {}

    public class Marked : MonoBehaviour, IMarked {}

    public class Unmarked : MonoBehaviour {}

    public class DerivedUnmarked : Unmarked {}

    // Named like an engine component type.
    public class Camera : MonoBehaviour {}

    public static class Lists
    {
        // A list of the count, all null.
        public static List<Component> OfNulls(int count)
        {
            List<Component> list = new List<Component>();
            for (int i = 0; i < count; ++i)
                list.Add(null);
            return list;
        }
    }

    // ---- Messages and destruction

    public class Listener : MonoBehaviour
    {
        public string label = "L";
        public VeltoEngine.Object victim;

        public void SetLabel(string text) { label = text; }
        public void SetVictim(VeltoEngine.Object target) { victim = target; }

        void Hello()
        {
            Trace.Add(label);
            if (victim != null)
                Native.DestroyImmediate(victim);
        }
        void Shout(string text) { Trace.Add(label + ":" + text); }
        void OnDisable() { Trace.Add(label + "-off"); }
    }

    // Destroys its own game object when greeted.
    public class SelfDestroyer : MonoBehaviour
    {
        void Hello()
        {
            Trace.Add("destroyer");
            LifecycleCases.Native.DestroyGameObject(this);
        }

        // Not an iterator itself: destroys first, then hands back a routine to run as a coroutine.
        IEnumerator Greet()
        {
            Trace.Add("greeted");
            LifecycleCases.Native.DestroyGameObject(this);
            return Routine();
        }

        IEnumerator Routine()
        {
            Trace.Add("routine");
            yield return null;
        }
    }

    public class Settings : ScriptableObject
    {
        public static int constructed;
        public Settings()
        {
            ++constructed;
            Native.CreateScriptableObject(this);
        }
        void OnEnable() { Trace.Add("settings-on"); }
        void OnDisable() { Trace.Add("settings-off"); }
    }

    public class MadeWithNew : ScriptableObject
    {
        public static int constructed;
        public MadeWithNew()
        {
            ++constructed;
            Native.CreateScriptableObject(this);
        }

        public static object Make() { return new MadeWithNew(); }
        public static object MakeGlobal() { return new GlobalAsset(); }
    }

    // ---- Execution order

    [DefaultExecutionOrder(-200)]
    public class EarlyScript : MonoBehaviour
    {
        void Awake() { Trace.Add("early"); }
    }

    [DefaultExecutionOrder(30)]
    public class LateScript : MonoBehaviour
    {
        void Awake() { Trace.Add("late"); }
    }

    public class UnorderedScript : MonoBehaviour
    {
        void Awake() { Trace.Add("unordered"); }
    }
}
