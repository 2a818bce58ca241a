// Scripts that destroy their own game object, or themselves, from inside a call the engine makes to
// them, while engine code of the behaviour is still on the stack. Each call writes its name to
// LifecycleCases.Trace; the one call the test arms also destroys.
using System.Collections;
using LifecycleCases;
using VeltoEngine;

namespace ServiceCases
{
    public static class Detonator
    {
        static string s_Armed = "";
        static VeltoEngine.Object s_Target;

        // The call that destroys ("" for none) and what it destroys: the target, or the script's own
        // object without one. Only the first such call does: the destruction's own calls do not again.
        public static void Arm(string call, VeltoEngine.Object target)
        {
            s_Armed = call;
            s_Target = target;
        }

        public static void Step(string call, VeltoEngine.Object self)
        {
            Trace.Add(call);
            if (call != s_Armed)
                return;
            VeltoEngine.Object target = ReferenceEquals(s_Target, null) ? self : s_Target;
            s_Armed = "";
            s_Target = null;
            Native.DestroyImmediate(target);
        }
    }

    public class SelfDestructor : MonoBehaviour
    {
        public SelfDestructor() { Detonator.Step("ctor", this); }
        void Awake() { Detonator.Step("Awake", this); }
        void OnEnable() { Detonator.Step("OnEnable", this); }
        void Start() { Detonator.Step("Start", this); }
        void Update() { Trace.Add("Update"); }
        void OnDisable() { Detonator.Step("OnDisable", this); }
        void OnDisableINTERNAL() { Trace.Add("OnDisableINTERNAL"); }
        void OnDestroy() { Trace.Add("OnDestroy"); }
        void OnDidApplyAnimationProperties() { Detonator.Step("Animated", this); }

        // The dispatch table's message, and SendMessage's: each destroys and then hands back a routine
        // that must not start.
        IEnumerator OnSelfDestructMessage()
        {
            Detonator.Step("Message", this);
            return Routine();
        }
        IEnumerator Hello()
        {
            Detonator.Step("Hello", this);
            return Routine();
        }

        IEnumerator Routine()
        {
            Trace.Add("routine");
            yield return null;
        }

        // Coroutines that destroy in their first step, in MoveNext or in Current (which then hands back
        // a nested routine).
        IEnumerator Stepping()
        {
            Detonator.Step("Step", this);
            yield return null;
            Trace.Add("resumed");
        }
        IEnumerator Yielding() { return new DestroyingEnumerator(this); }
    }

    public class DestroyingEnumerator : IEnumerator
    {
        readonly VeltoEngine.Object m_Owner;

        public DestroyingEnumerator(VeltoEngine.Object owner) { m_Owner = owner; }

        public bool MoveNext() { return true; }
        public object Current
        {
            get
            {
                Detonator.Step("Current", m_Owner);
                return Nested();
            }
        }
        public void Reset() {}

        static IEnumerator Nested()
        {
            Trace.Add("nested");
            yield return null;
        }
    }

    // Start as a routine that destroys in its first step, inside the delayed start.
    public class RoutineStartDestructor : MonoBehaviour
    {
        IEnumerator Start()
        {
            Detonator.Step("Start", this);
            yield return null;
            Trace.Add("resumed");
        }
        void OnDisable() { Trace.Add("OnDisable"); }
        void OnDisableINTERNAL() { Trace.Add("OnDisableINTERNAL"); }
        void OnDestroy() { Trace.Add("OnDestroy"); }
    }

    // An Awake that throws turns the behaviour off, and its OnDisable destroys.
    public class ThrowingAwakeDestructor : MonoBehaviour
    {
        void Awake()
        {
            Trace.Add("Awake");
            throw new System.InvalidOperationException("awake failed");
        }
        void OnEnable() { Trace.Add("OnEnable"); }
        void OnDisable() { Detonator.Step("OnDisable", this); }
        void OnDestroy() { Trace.Add("OnDestroy"); }
    }

    public class SelfDestructingAsset : ScriptableObject
    {
        public SelfDestructingAsset() { Detonator.Step("ctor", this); }
        void Awake() { Detonator.Step("Awake", this); }
        void OnEnable() { Detonator.Step("OnEnable", this); }
        void OnDisable() { Detonator.Step("OnDisable", this); }
        void OnDisableINTERNAL() { Trace.Add("OnDisableINTERNAL"); }
    }
}
