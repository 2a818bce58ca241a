// Script classes that are told around serialization, and the log of what they were told.
using System;
using System.Collections.Generic;
using VeltoEngine;

namespace ScriptFieldCases
{
    public static class CallLog
    {
        static List<string> s_Entries = new List<string>();
        public static void Add(string entry) { s_Entries.Add(entry); }
        public static void Clear() { s_Entries.Clear(); }
        public static string Text() { return string.Join(",", s_Entries.ToArray()); }
    }

    public class ToldBase : MonoBehaviour
    {
        public int baseValue;
    }

    // Before writing it bumps value, so the written value shows the call came first; after reading it
    // logs what the fields hold.
    public class Told : ToldBase, ISerializationCallbackReceiver
    {
        public int value;
        public Numbers other;

        public virtual void OnBeforeSerialize()
        {
            CallLog.Add("before:" + value);
            value += 1;
        }

        public virtual void OnAfterDeserialize()
        {
            CallLog.Add("after:" + baseValue + "/" + value);
        }
    }

    public class ToldDerived : Told
    {
        public override void OnBeforeSerialize() { CallLog.Add("derived before"); }
        public override void OnAfterDeserialize() { CallLog.Add("derived after"); }
    }

    [Serializable]
    public class ToldNested : ISerializationCallbackReceiver
    {
        public int n;
        public void OnBeforeSerialize() { CallLog.Add("nested before:" + n); }
        public void OnAfterDeserialize() { CallLog.Add("nested after:" + n); }
    }

    public class ToldEnclosing : MonoBehaviour, ISerializationCallbackReceiver
    {
        public ToldNested single;
        public ToldNested[] many;
        public void OnBeforeSerialize() { CallLog.Add("outer before"); }
        public void OnAfterDeserialize() { CallLog.Add("outer after"); }
    }

    [Serializable]
    public struct ToldStruct : ISerializationCallbackReceiver
    {
        public int stored;
        public int doubled;
        public void OnBeforeSerialize() {}
        public void OnAfterDeserialize() { doubled = stored * 2; }
    }

    public class ToldStructHolder : MonoBehaviour
    {
        public ToldStruct data;
    }

    [Serializable]
    public class ToldThrowing : ISerializationCallbackReceiver
    {
        public int n;
        public void OnBeforeSerialize() {}
        public void OnAfterDeserialize() { throw new InvalidOperationException("told to fail"); }
    }

    public class ToldAfterThrow : MonoBehaviour, ISerializationCallbackReceiver
    {
        public ToldThrowing nested;
        public int later;
        public void OnBeforeSerialize() {}
        public void OnAfterDeserialize() { CallLog.Add("outer after:" + later); }
    }

    public class ToldNumbers : MonoBehaviour, ISerializationCallbackReceiver
    {
        public int a;
        public float b;
        public void OnBeforeSerialize() {}
        public void OnAfterDeserialize() {}
    }
}
