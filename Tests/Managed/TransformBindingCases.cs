// Test scripts of Transform's pose and hierarchy bindings. Vectors and quaternions are written rounded
// to four decimals, so "(0,0.7071,0,0.7071)" is a quarter turn about y.
using System;
using System.Collections.Generic;
using System.Globalization;
using System.Reflection;
using VeltoEngine;

namespace VeltoBindingTests
{
    public static class Pose
    {
        public static string N(float value)
        {
            float rounded = (float)Math.Round(value, 4);
            if (rounded == 0)
                rounded = 0;
            return rounded.ToString("0.####", CultureInfo.InvariantCulture);
        }

        public static string V(Vector3 v)
        {
            return "(" + N(v.x) + "," + N(v.y) + "," + N(v.z) + ")";
        }

        public static string Q(Quaternion q)
        {
            return "(" + N(q.x) + "," + N(q.y) + "," + N(q.z) + "," + N(q.w) + ")";
        }

        public static readonly Quaternion Identity = new Quaternion(0, 0, 0, 1);
        public static readonly Vector3 Forward = new Vector3(0, 0, 1);

        // Transform's internal members, as the engine assembly's own callers reach them.
        public static object CallInternal(Transform transform, string name, params object[] arguments)
        {
            MethodInfo method = typeof(Transform).GetMethod(name, BindingFlags.NonPublic | BindingFlags.Instance);
            return method.Invoke(transform, arguments);
        }
    }

    public static class TransformPoseCases
    {
        // From the identity: the rotation, whether the change flag went up, and where forward points.
        public static string LookAt(Transform transform, Vector3 target, Vector3 up)
        {
            transform.rotation = Pose.Identity;
            transform.hasChanged = false;
            transform.LookAt(target, up);
            return Pose.Q(transform.rotation) + " " + Report.Text(transform.hasChanged) + " " +
                   Pose.V(transform.TransformDirection(Pose.Forward));
        }

        public static string RotateAroundLocal(Transform transform)
        {
            transform.localRotation = Pose.Identity;
            transform.hasChanged = false;
            transform.RotateAroundLocal(new Vector3(0.003f, 0, 0), 1.0f);
            string tooShort = Pose.Q(transform.localRotation) + " " + Report.Text(transform.hasChanged);
            transform.RotateAroundLocal(new Vector3(0, 1, 0), (float)(Math.PI / 2));
            return tooShort + " | " + Pose.Q(transform.localRotation) + " " +
                   Pose.V(transform.TransformDirection(Pose.Forward));
        }

        // The public and the internal world-axis turn, on two transforms posed alike.
        public static string RotateAround(Transform first, Transform second)
        {
            var axis = new Vector3(1, 2, -0.5f);
            first.RotateAround(axis, 0.7f);
            Pose.CallInternal(second, "RotateAroundInternal", axis, 0.7f);
            string turned = Pose.Q(first.rotation) + " " + Pose.Q(second.rotation);
            Quaternion before = first.localRotation;
            first.RotateAround(new Vector3(0, 0, 0), 1.0f);
            return turned + " | zero axis " + Report.Text(Pose.Q(before) == Pose.Q(first.localRotation));
        }

        static string Flags(Transform[] chain)
        {
            var flags = new List<string>();
            foreach (Transform t in chain)
                flags.Add(Report.Text(t.hasChanged));
            return string.Join(" ", flags.ToArray());
        }

        static void ClearAll(Transform[] chain)
        {
            foreach (Transform t in chain)
                t.hasChanged = false;
        }

        // A parent, its child and grandchild.
        public static string HasChanged(Transform parent, Transform child, Transform grandchild)
        {
            var chain = new[] {parent, child, grandchild};
            var parts = new List<string>();
            parts.Add(Flags(chain));
            parent.hasChanged = false;
            parts.Add(Flags(chain));
            ClearAll(chain);
            Vector3 p = parent.position;
            parent.position = new Vector3(p.x + 1, p.y, p.z);
            parts.Add(Flags(chain));
            ClearAll(chain);
            child.hasChanged = Report.BoolOfByte(2);
            parts.Add(Flags(chain));
            // Setters that store what is already there change nothing.
            ClearAll(chain);
            parent.position = parent.position;
            parent.localRotation = parent.localRotation;
            parent.localScale = parent.localScale;
            parts.Add(Flags(chain));
            return string.Join(" | ", parts.ToArray());
        }

        public static string EulerOrders(Transform transform)
        {
            transform.localRotation = new Quaternion(0, 0.70710677f, 0, 0.70710677f);
            string outside = Pose.V((Vector3)Pose.CallInternal(transform, "GetLocalEulerAngles", 6));
            transform.hasChanged = false;
            Pose.CallInternal(transform, "SetLocalEulerAngles", new Vector3(10, 20, 30), 7);
            string ignored = Pose.Q(transform.localRotation) + " " + Report.Text(transform.hasChanged);
            transform.localEulerAngles = new Vector3(30, 0, 0);
            return outside + " | " + ignored + " | " + Pose.V(transform.localEulerAngles) + " " +
                   Pose.V((Vector3)Pose.CallInternal(transform, "GetLocalEulerAngles", 0));
        }

        // A child at local (1, 0, 0) under a parent at (1, 0, 0), turned a quarter about y, scale 2.
        public static string Spaces(Transform child)
        {
            var parts = new List<string>();
            parts.Add(Pose.V(child.position) + " " + Pose.V(child.localPosition) + " " + Pose.V(child.lossyScale));
            parts.Add(Pose.Q(child.rotation) + " " + Pose.Q(child.localRotation) + " " + Pose.V(child.localScale));
            parts.Add(Pose.V(child.TransformPoint(new Vector3(0, 0, 1))) + " " +
                      Pose.V(child.InverseTransformPoint(child.position)));
            parts.Add(Pose.V(child.TransformVector(new Vector3(1, 0, 0))) + " " +
                      Pose.V(child.InverseTransformVector(new Vector3(0, 0, -2))));
            parts.Add(Pose.V(child.TransformDirection(new Vector3(1, 0, 0))) + " " +
                      Pose.V(child.InverseTransformDirection(new Vector3(0, 0, -1))));
            Matrix4x4 toWorld = child.localToWorldMatrix;
            Matrix4x4 toLocal = child.worldToLocalMatrix;
            parts.Add(Pose.V(new Vector3(toWorld.m03, toWorld.m13, toWorld.m23)) + " " +
                      Pose.V(new Vector3(toLocal.m03, toLocal.m13, toLocal.m23)));
            child.position = new Vector3(5, 0, 0);
            child.rotation = Pose.Identity;
            parts.Add(Pose.V(child.localPosition) + " " + Pose.Q(child.localRotation));
            child.localPosition = new Vector3(0, 1, 0);
            child.localScale = new Vector3(3, 3, 3);
            parts.Add(Pose.V(child.position) + " " + Pose.V(child.lossyScale));
            child.SetPositionAndRotation(new Vector3(1, 0, 0), new Quaternion(0, 0.70710677f, 0, 0.70710677f));
            parts.Add(Pose.V(child.localPosition) + " " + Pose.Q(child.rotation));
            return string.Join(" | ", parts.ToArray());
        }

        // Every entry of the family on one transform; the host checks each answer.
        public static string EveryEntry(Transform t)
        {
            var v = new Vector3(1, 0, 0);
            var q = Pose.Identity;
            return Report.All(
                () => t.position, () => { t.position = v; return "ok"; }, () => t.localPosition,
                () => { t.localPosition = v; return "ok"; }, () => Pose.CallInternal(t, "GetLocalEulerAngles", 4),
                () => Pose.CallInternal(t, "SetLocalEulerAngles", v, 4), () => t.rotation,
                () => { t.rotation = q; return "ok"; }, () => t.localRotation,
                () => { t.localRotation = q; return "ok"; }, () => t.localScale,
                () => { t.localScale = v; return "ok"; }, () => t.worldToLocalMatrix, () => t.localToWorldMatrix,
                () => { t.SetPositionAndRotation(v, q); return "ok"; },
                () => Pose.CallInternal(t, "RotateAroundInternal", v, 1.0f),
                () => { t.LookAt(v, v); return "ok"; }, () => t.TransformDirection(v),
                () => t.InverseTransformDirection(v), () => t.TransformVector(v), () => t.InverseTransformVector(v),
                () => t.TransformPoint(v), () => t.InverseTransformPoint(v), () => t.lossyScale, () => t.hasChanged,
                () => { t.hasChanged = true; return "ok"; }, () => { t.RotateAround(v, 1.0f); return "ok"; },
                () => { t.RotateAroundLocal(v, 1.0f); return "ok"; }, () => t.parent,
                () => { t.parent = null; return "ok"; }, () => { t.SetParent(null, false); return "ok"; },
                () => t.root, () => t.childCount, () => t.GetChildCount(),
                () => { t.DetachChildren(); return "ok"; }, () => { t.SetAsFirstSibling(); return "ok"; },
                () => { t.SetAsLastSibling(); return "ok"; }, () => { t.SetSiblingIndex(0); return "ok"; },
                () => t.GetSiblingIndex(), () => t.Find(""), () => t.IsChildOf(t), () => t.GetChild(0),
                () => t.hierarchyCapacity, () => { t.hierarchyCapacity = 1; return "ok"; },
                () => t.hierarchyCount);
        }
    }

    // Counts the children-changed messages its game object receives.
    public class ChildrenWatcher : MonoBehaviour
    {
        public int changes;

        void OnTransformChildrenChanged()
        {
            ++changes;
        }
    }

    public static class TransformHierarchyCases
    {
        static string Names(Transform parent)
        {
            var names = new List<string>();
            for (int i = 0; i < parent.childCount; ++i)
                names.Add(parent.GetChild(i).gameObject.name);
            return string.Join(",", names.ToArray());
        }

        // Children A, B, C of a parent with a ChildrenWatcher: the order and the messages so far after
        // each call.
        public static string Siblings(Transform parent, ChildrenWatcher watcher)
        {
            var parts = new List<string>();
            Report.Body[] steps = {
                () => { parent.GetChild(0).SetSiblingIndex(-1); return "last"; },
                () => { parent.GetChild(0).SetAsFirstSibling(); return "first on first"; },
                () => { parent.GetChild(2).SetSiblingIndex(2); return "last index on last"; },
                () => { parent.GetChild(2).SetAsLastSibling(); return "last on last"; },
                () => { parent.GetChild(2).SetAsFirstSibling(); return "first"; },
                () => { parent.SetAsFirstSibling(); parent.SetSiblingIndex(3); return "root"; },
            };
            foreach (Report.Body step in steps)
            {
                string name = Report.Run(step);
                parts.Add(name + ": " + Names(parent) + " " + watcher.changes + " " +
                          parent.GetChild(0).GetSiblingIndex() + parent.GetChild(2).GetSiblingIndex());
            }
            return string.Join(" | ", parts.ToArray()) + " | " + parent.GetSiblingIndex();
        }

        // moved is a root at (0, 0, 5), turned a quarter about y; parent is at (10, 0, 0), scale 2.
        public static string Parenting(Transform moved, Transform parent, Transform destroyed)
        {
            var parts = new List<string>();
            moved.SetParent(parent, false);
            parts.Add(Pose.V(moved.localPosition) + " " + Pose.V(moved.position) + " " + Pose.V(moved.localScale));
            moved.SetParent(null);
            parts.Add(Report.Text(moved.parent) + " " + Pose.V(moved.position) + " " + Pose.Q(moved.rotation) + " " +
                      Pose.V(moved.localScale));
            moved.parent = parent;
            parts.Add(Report.Text(moved.parent == parent) + " " + Pose.V(moved.position) + " " + Pose.V(moved.localPosition) +
                      " " + Pose.Q(moved.rotation) + " " + Pose.V(moved.lossyScale));
            moved.SetParent(destroyed, true);
            parts.Add(Report.Text(moved.parent) + " " + Pose.V(moved.position));
            moved.parent = parent;
            moved.parent = destroyed;
            parts.Add(Report.Text(moved.parent) + " " + Pose.V(moved.position));
            return string.Join(" | ", parts.ToArray());
        }

        public static string Ancestry(Transform root, Transform child, Transform grandchild)
        {
            return Report.All(() => grandchild.IsChildOf(grandchild), () => grandchild.IsChildOf(root),
                              () => root.IsChildOf(child), () => grandchild.IsChildOf(null),
                              () => root.root == root, () => grandchild.root == root, () => root.parent,
                              () => grandchild.parent == child);
        }

        public static string Find(Transform from, string path)
        {
            Transform found = from.Find(path);
            return found == null ? "null" : found == from ? "self" : found.gameObject.name;
        }

        // The count, the capacity after asking for less than the count, and after asking for the same.
        public static string Capacity(Transform transform, int request)
        {
            int before = transform.hierarchyCapacity;
            transform.hierarchyCapacity = request;
            int raised = transform.hierarchyCapacity;
            transform.hierarchyCapacity = raised;
            return transform.hierarchyCount + " " + before + " " + raised + " " + transform.hierarchyCapacity;
        }

        // Each former child's parent and world position after DetachChildren.
        public static string Detach(Transform parent)
        {
            var children = new List<Transform>();
            foreach (Transform child in parent)
                children.Add(child);
            parent.DetachChildren();
            var parts = new List<string>();
            parts.Add(parent.childCount.ToString());
            foreach (Transform child in children)
                parts.Add(child.gameObject.name + " " + Report.Text(child.parent) + " " + Pose.V(child.position));
            return string.Join(" | ", parts.ToArray());
        }
    }

    // Calls its parent's DetachChildren while its own game object is being destroyed, when the hierarchy
    // refuses to move it.
    public class DetachesParentOnDestroy : MonoBehaviour
    {
        public static string seen;

        public static string Seen()
        {
            return seen;
        }

        void OnDestroy()
        {
            Transform parent = transform.parent;
            parent.DetachChildren();
            seen = parent.childCount + " " + Report.Text(transform.parent == parent);
        }
    }
}

namespace VeltoBindingTests
{
    // The benchmarks' loops and their reference call.
    public static class BenchmarkNative
    {
        // Writes one fixed Vector3 through the address: no wrapper, no lookup.
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.InternalCall)]
        public static extern void BareVector3(out Vector3 value);

        // Answers 4: a call and nothing else.
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.InternalCall)]
        public static extern int BareConstant();
    }

    public static class BindingBenchmarkLoops
    {
        public static float PositionLoop(Transform transform, int count)
        {
            float sum = 0;
            for (int i = 0; i < count; ++i)
                sum += transform.position.x;
            return sum;
        }

        public static float BareVector3Loop(int count)
        {
            float sum = 0;
            for (int i = 0; i < count; ++i)
            {
                Vector3 value;
                BenchmarkNative.BareVector3(out value);
                sum += value.x;
            }
            return sum;
        }

        // The same local values stored again and again: nothing changes, so nothing may be reported. (A
        // world position under a turned parent need not survive the trip through the parent's space bit
        // for bit.)
        public static bool SameValuesLoop(Transform transform, int count)
        {
            transform.hasChanged = false;
            Vector3 position = transform.localPosition;
            Quaternion rotation = transform.localRotation;
            for (int i = 0; i < count; ++i)
            {
                transform.localPosition = position;
                transform.localRotation = rotation;
            }
            return transform.hasChanged;
        }

        static System.Collections.IEnumerator YieldOnce()
        {
            yield return null;
        }

        public static object[] Enumerators(int count)
        {
            var enumerators = new object[count];
            for (int i = 0; i < count; ++i)
                enumerators[i] = YieldOnce();
            return enumerators;
        }
    }
}
