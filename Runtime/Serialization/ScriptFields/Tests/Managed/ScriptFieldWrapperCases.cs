// Script classes holding the wrapper classes (curves, gradients, offsets, styles), and the style class
// the tests' immediate-mode GUI module names.
using System;
using System.Collections.Generic;
using VeltoEngine;

namespace ScriptFieldCases
{
    public class CurveHolder : MonoBehaviour
    {
        public AnimationCurve curve;
    }

    // The same field name as CurveHolder's, as an array.
    public class CurveAsArray : MonoBehaviour
    {
        public AnimationCurve[] curve;
    }

    public class GradientHolder : MonoBehaviour
    {
        public Gradient gradient;
    }

    public class GradientListHolder : MonoBehaviour
    {
        public List<Gradient> gradients;
    }

    public class OffsetHolder : MonoBehaviour
    {
        public RectOffset offset;
        public RectOffset[] offsets;
    }

    // Tells the log when the transfer reports a filled style, and whether the watched array was complete
    // by then.
    public class TestStyle : GUIStyle
    {
        public int tag;

        void InternalOnAfterDeserialize()
        {
            CallLog.Add("style:" + tag + (StyleHolder.WatchedIsComplete() ? "" : " early"));
        }
    }

    public class StyleHolder : MonoBehaviour
    {
        public TestStyle style;
        public TestStyle[] styles;

        static StyleHolder s_Watched;
        public static void Watch(StyleHolder holder) { s_Watched = holder; }
        public static bool WatchedIsComplete()
        {
            return s_Watched == null || s_Watched.styles == null ||
                   Array.TrueForAll(s_Watched.styles, s => s != null);
        }
    }
}

namespace ScriptFieldCases
{
    // The benchmarks' cases: a style class without the notification method, an array of them, a curve,
    // and a script told after reading that holds nothing else.
    public class BenchStyle : GUIStyle
    {
    }

    public class BenchStyles : MonoBehaviour
    {
        public BenchStyle[] styles;
    }

    public class ToldEmpty : MonoBehaviour, ISerializationCallbackReceiver
    {
        public void OnBeforeSerialize() {}
        public void OnAfterDeserialize() {}
    }
}
