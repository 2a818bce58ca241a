// Test scripts of the core bindings. Each case calls engine members as a game's script would and
// answers a text the native test checks: the values read, or "<exception class>: <message>" for what
// was thrown, so the class and the message are checked together.
using System;
using System.Collections.Generic;
using System.Globalization;
using System.Reflection;
using System.Runtime.CompilerServices;
using System.Text;
using VeltoEngine;

namespace VeltoBindingTests
{
    // Every internal call the engine assembly declares, as the match test compares it with the list.
    public static class Declarations
    {
        // One line per method: "Ns.Class::Method static|instance public|internal|private
        // Result(Parameter,Parameter)", nested classes after a '/', out and ref parameters with a '&'.
        public static string InternalCalls()
        {
            var lines = new StringBuilder();
            const BindingFlags all = BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Static |
                                     BindingFlags.Instance | BindingFlags.DeclaredOnly;
            foreach (Type type in typeof(VeltoEngine.Object).Assembly.GetTypes())
            {
                var methods = new List<MethodBase>(type.GetMethods(all));
                methods.AddRange(type.GetConstructors(all));
                foreach (MethodBase method in methods)
                {
                    if ((method.GetMethodImplementationFlags() & MethodImplAttributes.InternalCall) == 0)
                        continue;
                    lines.Append(Name(type)).Append("::").Append(method.Name);
                    lines.Append(method.IsStatic ? " static " : " instance ");
                    lines.Append(method.IsPublic ? "public " : method.IsAssembly ? "internal " : "private ");
                    var info = method as MethodInfo;
                    lines.Append(Name(info != null ? info.ReturnType : typeof(void))).Append('(');
                    ParameterInfo[] parameters = method.GetParameters();
                    for (int i = 0; i < parameters.Length; ++i)
                    {
                        if (i > 0)
                            lines.Append(',');
                        lines.Append(Name(parameters[i].ParameterType));
                    }
                    lines.Append(")\n");
                }
            }
            return lines.ToString();
        }

        static string Name(Type type)
        {
            return type.FullName.Replace('+', '/');
        }
    }

    // Native calls the tests register to reach the convention helpers from a script.
    public static class Native
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int RequireRecord(object wrapper);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int ListCount(List<GameObject> list);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool FillList(List<GameObject> list, GameObject[] objects);
        // The same body as Time.get_deltaTime, registered without the thunk.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float BareDeltaTime();
    }

    // A script object that wraps no engine object, with the record pointer in its first field.
    public class RecordHolder
    {
        public IntPtr m_Record;
    }

    public static class Report
    {
        public static string Text(object value)
        {
            if (value == null)
                return "null";
            if (value is bool)
                return (bool)value ? "true" : "false";
            if (value is float)
                return ((float)value).ToString("R", CultureInfo.InvariantCulture);
            if (value is double)
                return ((double)value).ToString("R", CultureInfo.InvariantCulture);
            return Convert.ToString(value, CultureInfo.InvariantCulture);
        }

        public static string Thrown(Exception e)
        {
            if (e is TargetInvocationException && e.InnerException != null)
                e = e.InnerException;
            return e.GetType().FullName + ": " + e.Message;
        }

        public delegate object Body();

        public static string Run(Body body)
        {
            try
            {
                return Text(body());
            }
            catch (Exception e)
            {
                return Thrown(e);
            }
        }

        // The results of several bodies, joined by " | ".
        public static string All(params Body[] bodies)
        {
            var parts = new string[bodies.Length];
            for (int i = 0; i < bodies.Length; ++i)
                parts[i] = Run(bodies[i]);
            return string.Join(" | ", parts);
        }

        // A non-public static member of an engine class, called as the engine assembly would.
        public static object CallHidden(Type type, string name, params object[] arguments)
        {
            MethodInfo method = type.GetMethod(name, BindingFlags.NonPublic | BindingFlags.Static);
            return method.Invoke(null, arguments);
        }

        // The byte a bool holds.
        public static unsafe int Byte(bool value)
        {
            return *(byte*)&value;
        }

        public static unsafe bool BoolOfByte(byte value)
        {
            bool result = false;
            *(byte*)&result = value;
            return result;
        }
    }

    public static class ConventionCases
    {
        // Instance bindings of every family on objects whose engine side is gone.
        public static string OnDestroyed(GameObject gameObject, Component component, Behaviour behaviour)
        {
            return Report.All(() => gameObject.name, () => gameObject.layer, () => gameObject.activeSelf,
                              () => gameObject.transform, () => gameObject.tag, () => component.gameObject,
                              () => component.transform, () => behaviour.enabled, () => gameObject.GetInstanceID());
        }

        // Bytes 2 and 255 set a game object active and a behaviour enabled; what comes back is byte 1.
        public static string BoolBytes(GameObject gameObject, Behaviour behaviour)
        {
            gameObject.SetActive(false);
            gameObject.SetActive(Report.BoolOfByte(2));
            bool active = gameObject.activeSelf;
            behaviour.enabled = false;
            behaviour.enabled = Report.BoolOfByte(255);
            bool enabled = behaviour.enabled;
            return Report.Byte(active) + " " + Report.Byte(enabled);
        }

        // A null name is stored as ""; the empty name reads back as the runtime's empty string.
        public static string NullAndEmptyNames(GameObject gameObject)
        {
            gameObject.name = null;
            string name = gameObject.name;
            return (name == null ? "null" : "'" + name + "'") + " " +
                   (object.ReferenceEquals(name, string.Empty) ? "empty" : "new");
        }

        public static string UndefinedTagRaises(int times)
        {
            string last = "";
            for (int i = 0; i < times; ++i)
                last = Report.Run(() => GameObject.FindGameObjectWithTag("Undefined"));
            return last;
        }

        // Collects and runs what waits for finalisation, so that the finaliser's own work is not counted
        // in what a measured call leaves behind.
        public static string Settle()
        {
            System.GC.Collect();
            System.GC.WaitForPendingFinalizers();
            System.GC.Collect();
            return "";
        }

        public static string FindTag(string tag)
        {
            return Report.Run(() => GameObject.FindGameObjectWithTag(tag));
        }

        public static string RequireRecord(object holder)
        {
            return Report.Run(() => Native.RequireRecord(holder));
        }

        // A list of length items answering count matches; "<count> <same array> <items length> <version
        // step>" after the fill.
        public static string Fill(int capacity, GameObject[] objects)
        {
            var list = new List<GameObject>(capacity);
            for (int i = 0; i < capacity; ++i)
                list.Add(null);
            FieldInfo itemsField = typeof(List<GameObject>).GetField("_items", BindingFlags.NonPublic | BindingFlags.Instance);
            FieldInfo versionField = typeof(List<GameObject>).GetField("_version", BindingFlags.NonPublic | BindingFlags.Instance);
            object before = itemsField.GetValue(list);
            int version = (int)versionField.GetValue(list);
            bool filled = Native.FillList(list, objects);
            var items = (GameObject[])itemsField.GetValue(list);
            var names = new StringBuilder();
            foreach (GameObject gameObject in list)
                names.Append(gameObject == null ? "-" : gameObject.name).Append(',');
            return (filled ? "filled " : "refused ") + list.Count + " " +
                   (object.ReferenceEquals(before, items) ? "kept" : "new") + " " + items.Length + " " +
                   ((int)versionField.GetValue(list) - version) + " " + names;
        }

        // The count the helper reads of a list whose size field says size over an array of length items.
        public static int CountWithSize(int length, int size)
        {
            var list = new List<GameObject>(length);
            for (int i = 0; i < length; ++i)
                list.Add(null);
            typeof(List<GameObject>).GetField("_size", BindingFlags.NonPublic | BindingFlags.Instance).SetValue(list, size);
            return Native.ListCount(list);
        }
    }

    public static class ObjectCases
    {
        public static string InstanceID(GameObject gameObject)
        {
            return Report.CallHidden(typeof(VeltoEngine.Object), "GetOffsetOfInstanceIDInCPlusPlusObject") + " " +
                   gameObject.GetInstanceID();
        }

        public static string Texts(VeltoEngine.Object live, VeltoEngine.Object destroyed)
        {
            return Report.All(() => Report.CallHidden(typeof(VeltoEngine.Object), "ToString", new object[] {null}),
                              () => destroyed.ToString(), () => live.ToString());
        }

        public static string CloneNames(GameObject original)
        {
            var clone = (GameObject)VeltoEngine.Object.Instantiate(original);
            var cloneOfClone = VeltoEngine.Object.Instantiate(clone);
            return clone.name + " " + cloneOfClone.name;
        }

        public static VeltoEngine.Object Clone(VeltoEngine.Object original, Transform parent)
        {
            return VeltoEngine.Object.Instantiate(original, parent, true);
        }

        public static VeltoEngine.Object CloneAt(VeltoEngine.Object original, Transform parent)
        {
            return VeltoEngine.Object.Instantiate(original, new Vector3(1, 2, 3), new Quaternion(0, 0, 0, 1), parent);
        }

        public static string CloneWithParent(VeltoEngine.Object source, Transform parent)
        {
            return Report.Run(() => Report.CallHidden(typeof(VeltoEngine.Object), "Internal_CloneSingleWithParent",
                                                      source, parent, false));
        }

        public static string HideFlagsRoundTrip(GameObject gameObject, int value)
        {
            gameObject.hideFlags = (HideFlags)value;
            return ((int)gameObject.hideFlags).ToString(CultureInfo.InvariantCulture);
        }

        public static string Rename(GameObject gameObject, string name)
        {
            gameObject.name = name;
            return gameObject.name;
        }

        public static string KeepAcrossLoads(VeltoEngine.Object target)
        {
            return Report.Run(() =>
            {
                VeltoEngine.Object.DontDestroyOnLoad(target);
                return "kept";
            });
        }

        public static string MainThreadCheck()
        {
            return Report.Run(() =>
            {
                Report.CallHidden(typeof(VeltoEngine.Object), "EnsureRunningOnMainThread");
                return "main";
            });
        }
    }

    public static class GameObjectCases
    {
        public static string Tags(string tag)
        {
            return Report.All(() => GameObject.FindGameObjectWithTag(tag) == null ? "null" : GameObject.FindGameObjectWithTag(tag).name,
                              () => Names(GameObject.FindGameObjectsWithTag(tag)));
        }

        public static string Names(GameObject[] objects)
        {
            var names = new string[objects.Length];
            for (int i = 0; i < objects.Length; ++i)
                names[i] = objects[i].name;
            return "[" + string.Join(",", names) + "]";
        }

        public static string CompareTag(GameObject gameObject, string tag)
        {
            return Report.Run(() => gameObject.CompareTag(tag));
        }

        public static string SetTag(GameObject gameObject, string tag)
        {
            return Report.Run(() =>
            {
                gameObject.tag = tag;
                return gameObject.tag;
            });
        }

        public static string SetLayer(GameObject gameObject, int layer)
        {
            gameObject.layer = layer;
            return gameObject.layer.ToString(CultureInfo.InvariantCulture);
        }

        public static string SetStatic(GameObject gameObject)
        {
            gameObject.isStatic = true;
            return Report.Text(gameObject.isStatic);
        }

        public static string Activity(GameObject gameObject)
        {
            return Report.Text(gameObject.activeSelf) + " " + Report.Text(gameObject.activeInHierarchy) + " " +
                   Report.Text(gameObject.active);
        }

        public static void SetActive(GameObject gameObject, bool value)
        {
            gameObject.SetActive(value);
        }

        public static void SetActiveRecursively(GameObject gameObject, bool value)
        {
            gameObject.SetActiveRecursively(value);
        }

        public static string Find(string path)
        {
            GameObject found = GameObject.Find(path);
            return found == null ? "null" : found.name;
        }

        public static string Transforms(GameObject gameObject, Component component)
        {
            return Report.Text(object.ReferenceEquals(gameObject.transform, gameObject.transform)) + " " +
                   Report.Text(object.ReferenceEquals(component.transform, gameObject.transform)) + " " +
                   Report.Text(object.ReferenceEquals(component.gameObject, gameObject));
        }

        public static Transform TransformOf(GameObject gameObject)
        {
            return gameObject.transform;
        }

        public static int SceneHandle(GameObject gameObject)
        {
            return gameObject.scene.handle;
        }
    }

    public static class TransformCases
    {
        // The count and the children's names through the enumerator, then GetChild out of range on each
        // side.
        public static string Children(Transform transform)
        {
            return Report.All(() => ChildNames(transform), () => transform.GetChild(-1),
                              () => transform.GetChild(transform.childCount));
        }

        static string ChildNames(Transform transform)
        {
            var names = new List<string>();
            foreach (Transform child in transform)
                names.Add(child.gameObject.name);
            return transform.childCount + " [" + string.Join(",", names.ToArray()) + "]";
        }
    }

    public static class BehaviourCases
    {
        public static string Detached(Component component)
        {
            return Report.All(() => component.transform, () => component.gameObject);
        }

        public static string State(Behaviour behaviour)
        {
            return Report.Text(behaviour.enabled) + " " + Report.Text(behaviour.isActiveAndEnabled);
        }

        public static void SetEnabled(Behaviour behaviour, bool value)
        {
            behaviour.enabled = value;
        }
    }

    public static class TimeCases
    {
        public static string FixedStep(float value)
        {
            Time.fixedDeltaTime = value;
            return Report.Text(Time.fixedDeltaTime) + " " + Report.Text(Time.maximumDeltaTime) + " " +
                   Report.Text(Time.maximumParticleDeltaTime);
        }

        public static string Maximums(float maximum, float particleMaximum)
        {
            Time.maximumDeltaTime = maximum;
            Time.maximumParticleDeltaTime = particleMaximum;
            return Report.Text(Time.maximumDeltaTime) + " " + Report.Text(Time.maximumParticleDeltaTime);
        }

        public static string Scale(float value)
        {
            Time.timeScale = value;
            return Report.Text(Time.timeScale);
        }

        public static string Step()
        {
            return Report.Text(Time.time == Time.fixedTime) + " " + Report.Text(Time.inFixedTimeStep) + " " +
                   Report.Text(Time.time) + " " + Report.Text(Time.deltaTime) + " " + Report.Text(Time.fixedDeltaTime);
        }

        // Whether the real time moved while the unscaled time stood still, within this one call.
        public static string Clocks()
        {
            float unscaled = Time.unscaledTime;
            float first = Time.realtimeSinceStartup;
            int start = Environment.TickCount;
            float now = first;
            while (now == first && Environment.TickCount - start < 10000)
                now = Time.realtimeSinceStartup;
            return Report.Text(now > first) + " " + Report.Text(Time.unscaledTime == unscaled);
        }

        public static string CaptureFramerate(int value)
        {
            Time.captureFramerate = value;
            return Time.captureFramerate.ToString(CultureInfo.InvariantCulture);
        }

        public static string Counters()
        {
            return Time.frameCount + " " + Time.renderedFrameCount + " " + Report.Text(Time.timeSinceLevelLoad) + " " +
                   Report.Text(Time.unscaledDeltaTime) + " " + Report.Text(Time.smoothDeltaTime) + " " +
                   Report.Text(Time.fixedUnscaledTime) + " " + Report.Text(Time.fixedUnscaledDeltaTime);
        }

        // The benchmark's loops: the bound getter, and the same body registered without the thunk.
        public static float DeltaTimeLoop(int count)
        {
            float sum = 0;
            for (int i = 0; i < count; ++i)
                sum += Time.deltaTime;
            return sum;
        }

        public static float BareDeltaTimeLoop(int count)
        {
            float sum = 0;
            for (int i = 0; i < count; ++i)
                sum += Native.BareDeltaTime();
            return sum;
        }
    }
}
