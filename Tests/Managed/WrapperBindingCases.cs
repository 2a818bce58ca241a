// The wrapper classes' constructors and finalisers as scripts and the runtime reach them.
using System;
using System.Reflection;
using VeltoEngine;

namespace VeltoBindingTests
{
    public static class WrapperCases
    {
        public static AnimationCurve CurveOf()
        {
            return new AnimationCurve(new Keyframe(2, 20), new Keyframe(float.NaN, 1), new Keyframe(1, 10),
                                      new Keyframe(3, float.PositiveInfinity), new Keyframe(0, 5, 1, -1));
        }

        public static AnimationCurve EmptyCurve() { return new AnimationCurve(); }
        public static Gradient NewGradient() { return new Gradient(); }
        public static RectOffset NewOffset() { return new RectOffset(); }
        public static GUIStyle NewStyle() { return new GUIStyle(); }

        // Cleanup on objects whose constructor never ran, as a finaliser meets them: nothing to free.
        public static string CleanupWithoutRecords()
        {
            foreach (Type type in new[] { typeof(AnimationCurve), typeof(Gradient), typeof(RectOffset), typeof(GUIStyle) })
            {
                object bare = System.Runtime.Serialization.FormatterServices.GetUninitializedObject(type);
                type.GetMethod("Cleanup", BindingFlags.Instance | BindingFlags.NonPublic).Invoke(bare, null);
            }
            return "done";
        }
    }
}
