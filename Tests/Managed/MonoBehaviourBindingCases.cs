// Test scripts of MonoBehaviour's delayed calls and coroutines, its GUI flag and class name, and of
// RuntimeUndo. Scripts write what ran to ScriptTrace; the host takes it after each frame.
using System;
using System.Collections;
using System.Collections.Generic;
using System.Reflection;
using VeltoEngine;

namespace VeltoBindingTests
{
    public static class ScriptTrace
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

    public class InvokeTargetBase : MonoBehaviour
    {
        void BasePing()
        {
            ScriptTrace.Add("BasePing");
        }
    }

    public class InvokeTarget : InvokeTargetBase
    {
        public bool invokeFromUpdate;

        void Update()
        {
            if (!invokeFromUpdate)
                return;
            invokeFromUpdate = false;
            ScriptTrace.Add("Update");
            Invoke("Ping", 0);
        }

        void Ping()
        {
            ScriptTrace.Add("Ping");
        }

        void ping()
        {
            ScriptTrace.Add("ping");
        }

        static void StaticPing()
        {
            ScriptTrace.Add("StaticPing");
        }

        void WithParameter(int value)
        {
            ScriptTrace.Add("WithParameter");
        }

        IEnumerator Waits()
        {
            yield return new WaitForSeconds(1);
            ScriptTrace.Add("Waited");
        }

        IEnumerator Yields()
        {
            ScriptTrace.Add("Yields");
            yield return null;
            ScriptTrace.Add("Resumed");
        }

        IEnumerator EndsAtOnce()
        {
            ScriptTrace.Add("EndsAtOnce");
            yield break;
        }

        void Plain()
        {
            ScriptTrace.Add("Plain");
        }

        int Counted()
        {
            ScriptTrace.Add("Counted");
            return 1;
        }

        IEnumerator WithValue(object value)
        {
            ScriptTrace.Add("WithValue");
            yield return null;
        }

        public IEnumerator Enumerator(string name)
        {
            return (IEnumerator)GetType().GetMethod(name, BindingFlags.NonPublic | BindingFlags.Instance).Invoke(this, null);
        }
    }

    public static class MonoBehaviourCases
    {
        public static string RepeatRates(MonoBehaviour behaviour)
        {
            float[] rates = {0, 0.00001f, 0.000005f, -1, float.NaN, 0.0001f};
            var parts = new List<string>();
            foreach (float rate in rates)
            {
                string thrown = Report.Run(() => { behaviour.InvokeRepeating("Ping", 5, rate); return "ok"; });
                parts.Add(Report.Text(rate) + " " + thrown + " " + Report.Text(behaviour.IsInvoking("Ping")));
                behaviour.CancelInvoke();
            }
            return string.Join(" | ", parts.ToArray());
        }

        // Each name entry with a null name, beside a pending call that must stay; then a NaN delay.
        public static string NullNamesAndNaN(MonoBehaviour behaviour)
        {
            behaviour.Invoke("Ping", 5);
            string thrown = Report.All(() => { behaviour.Invoke(null, 1); return "ok"; },
                                       () => { behaviour.InvokeRepeating(null, 1, 1); return "ok"; },
                                       () => { behaviour.CancelInvoke(null); return "ok"; },
                                       () => behaviour.IsInvoking(null));
            string kept = Report.Text(behaviour.IsInvoking("Ping"));
            behaviour.CancelInvoke();
            behaviour.Invoke("Ping", float.NaN);
            return thrown.Replace(Environment.NewLine, " ") + " | " + kept + " | " + Report.Text(behaviour.IsInvoking());
        }

        public static string Invoke(MonoBehaviour behaviour, string name, float delay)
        {
            behaviour.Invoke(name, delay);
            return Report.Text(behaviour.IsInvoking(name));
        }

        public static string InvokeRepeating(MonoBehaviour behaviour, string name, float delay, float rate)
        {
            behaviour.InvokeRepeating(name, delay, rate);
            return Report.Text(behaviour.IsInvoking(name));
        }

        public static string Pending(MonoBehaviour behaviour, string name)
        {
            return Report.Text(behaviour.IsInvoking(name)) + " " + Report.Text(behaviour.IsInvoking());
        }

        public static void CancelInvoke(MonoBehaviour behaviour, string name)
        {
            if (name == null)
                behaviour.CancelInvoke();
            else
                behaviour.CancelInvoke(name);
        }

        public static void InvokeFromUpdate(InvokeTarget behaviour)
        {
            behaviour.invokeFromUpdate = true;
        }

        public static string StartByName(MonoBehaviour behaviour, string name, object value)
        {
            return Report.Run(() => behaviour.StartCoroutine(name, value));
        }

        public static object StartEnumerator(InvokeTarget behaviour, string name)
        {
            return behaviour.StartCoroutine(behaviour.Enumerator(name));
        }

        public static string StopRecord(MonoBehaviour behaviour, Coroutine routine)
        {
            return Report.Run(() => { behaviour.StopCoroutine(routine); return "ok"; });
        }

        public static string StopByName(MonoBehaviour behaviour, string name)
        {
            return Report.Run(() => { behaviour.StopCoroutine(name); return "ok"; });
        }

        public static void StopAll(MonoBehaviour behaviour)
        {
            behaviour.StopAllCoroutines();
        }

        // The checks that come before the wrapper's, on a behaviour whose object is gone.
        public static string CheckOrder(MonoBehaviour gone)
        {
            return Report.All(() => gone.StartCoroutine((IEnumerator)null), () => gone.StartCoroutine((string)null),
                              () => { gone.StopCoroutine((IEnumerator)null); return "ok"; },
                              () => { gone.StopCoroutine((Coroutine)null); return "ok"; },
                              () => { gone.StopCoroutine((string)null); return "ok"; },
                              () => gone.StartCoroutine(new ArrayList().GetEnumerator()),
                              () => gone.StartCoroutine("Yields"),
                              () => { gone.StopCoroutine(new ArrayList().GetEnumerator()); return "ok"; },
                              () => { gone.Invoke("Ping", 1); return "ok"; }, () => gone.IsInvoking(),
                              () => { gone.StopAllCoroutines(); return "ok"; }, () => gone.useGUILayout,
                              () => GetScriptClassName(gone));
        }

        // A behaviour whose engine object is of another class (or has no id).
        public static string ClassChecks(MonoBehaviour other, Coroutine routine)
        {
            IEnumerator enumerator = new ArrayList().GetEnumerator();
            return Report.All(() => other.StartCoroutine(enumerator), () => other.StartCoroutine("Yields"),
                              () => { other.StopCoroutine(enumerator); return "ok"; },
                              () => { other.StopCoroutine(routine); return "ok"; });
        }

        public static string GetScriptClassName(MonoBehaviour behaviour)
        {
            MethodInfo method =
                typeof(MonoBehaviour).GetMethod("GetScriptClassName", BindingFlags.NonPublic | BindingFlags.Instance);
            try
            {
                return "'" + (string)method.Invoke(behaviour, null) + "'";
            }
            catch (Exception e)
            {
                return Report.Thrown(e);
            }
        }

        public static string GUILayout(MonoBehaviour behaviour)
        {
            string fresh = Report.Text(behaviour.useGUILayout);
            behaviour.useGUILayout = Report.BoolOfByte(2);
            string stored = Report.Byte(behaviour.useGUILayout).ToString();
            behaviour.useGUILayout = false;
            return fresh + " " + stored + " " + Report.Text(behaviour.useGUILayout);
        }

        // The constructor and the three undo entries, given nothing and given objects.
        public static string NoOps(Transform transform, Transform parent)
        {
            new InvokeTarget();
            RuntimeUndo.SetTransformParent(null, null, null);
            RuntimeUndo.SetTransformParent(transform, parent, "Parent");
            RuntimeUndo.RecordObject(null, null);
            RuntimeUndo.RecordObject(transform, "Move");
            RuntimeUndo.RecordObjects(null, null);
            RuntimeUndo.RecordObjects(new VeltoEngine.Object[] {transform, null}, "Move");
            return Report.Text(transform.parent);
        }
    }
}
