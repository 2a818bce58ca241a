// Script classes the JSON tests read and write, and the script side of JsonUtility's calls.
using System;
using System.Collections.Generic;
using VeltoEngine;

namespace ScriptFieldCases
{
    public class JsonFields : MonoBehaviour
    {
        public int number = 7;
        public bool flag;
        public byte octet;
        public string text = "start";
        public string none;
        public Vector3 position = new Vector3(1, 2, 3);
        public AnimationCurve curve;
        public Gradient gradient;
        public Inner inner;
        public Numbers target;
        public List<int> list;
        public Inner[] inners;
    }

    public class JsonArrays : MonoBehaviour
    {
        public int[] ints;
        public bool[] flags;
        public string[] texts;
        public LayerMask[] masks;
        public Numbers[] targets;
        public Gradient[] gradients;
        public AnimationCurve[] curves;
        public Buffered buffered;
    }

    [Serializable]
    public class JsonPlain
    {
        public int a = 1;
        public string b = "x";
        public List<int> c;
        public Inner d;
    }

    [Serializable]
    public class JsonThrowing
    {
        public int a;
        public int b;
        public JsonThrowing()
        {
            b = 3;
            throw new InvalidOperationException("constructor failed");
        }
    }

    [Serializable]
    public abstract class JsonAbstract
    {
        public int a;
    }

    [Serializable]
    public class JsonTold : ISerializationCallbackReceiver
    {
        public int a;
        public void OnBeforeSerialize() { CallLog.Add("before:" + a); }
        public void OnAfterDeserialize() { CallLog.Add("after:" + a); }
    }

    // Each call reports its result or the exception it raised, as text.
    public static class JsonCalls
    {
        static string Describe(Exception e)
        {
            var missing = e as ArgumentNullException;
            return e.GetType().FullName + ": " + (missing != null ? "[" + missing.ParamName + "]" : e.Message);
        }

        static Type TypeOf(string which)
        {
            switch (which)
            {
                case "plain": return typeof(JsonPlain);
                case "behaviour": return typeof(Numbers);
                case "abstract": return typeof(JsonAbstract);
                case "interface": return typeof(IDisposable);
                case "throwing": return typeof(JsonThrowing);
                case "told": return typeof(JsonTold);
                default: return null;
            }
        }

        public static string ToJson(object target, bool pretty)
        {
            try
            {
                string text = JsonUtility.ToJson(target, pretty);
                return text == null ? "null" : "ok:" + text;
            }
            catch (Exception e)
            {
                return Describe(e);
            }
        }

        public static string FromJson(string json, string which)
        {
            try
            {
                object made = JsonUtility.FromJson(json, TypeOf(which));
                return made == null ? "null" : "ok:" + made.GetType().Name + JsonUtility.ToJson(made);
            }
            catch (Exception e)
            {
                return Describe(e);
            }
        }

        public static string Overwrite(string json, object target)
        {
            try
            {
                JsonUtility.FromJsonOverwrite(json, target);
                return "ok";
            }
            catch (Exception e)
            {
                return Describe(e);
            }
        }

        public static object NewPlain() { return new JsonPlain(); }
        public static object NewTold() { return new JsonTold(); }
        public static object NewOffset() { return new RectOffset(); }
        public static string Generic(string json) { return JsonUtility.FromJson<JsonPlain>(json).a.ToString(); }
    }
}
