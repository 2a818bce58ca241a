// Application and log-handler calls of the binding tests; each answers a text the native test compares.
using System;
using System.Reflection;
using System.Runtime.InteropServices;
using System.Text;
using VeltoEngine;

namespace VeltoBindingTests
{
    public static class ApplicationCases
    {
        static readonly StringBuilder s_Log = new StringBuilder();

        static void Note(string text)
        {
            lock (s_Log)
                s_Log.Append(text).Append(';');
        }

        public static string TakeLog()
        {
            lock (s_Log)
            {
                string text = s_Log.ToString();
                s_Log.Length = 0;
                return text;
            }
        }

        public static string Streaming()
        {
            return Application.GetStreamProgressForLevel(-1) + " " + Application.GetStreamProgressForLevel(3) + " " +
                   Application.GetStreamProgressForLevel(0) + " " + Application.GetStreamProgressForLevel(2) + " " +
                   Application.CanStreamedLevelBeLoaded(2) + " " + Application.CanStreamedLevelBeLoaded(3) + " " +
                   Application.GetStreamProgressForLevel("nowhere") + " " +
                   Application.GetStreamProgressForLevel((string)null) + " " +
                   Application.CanStreamedLevelBeLoaded("Second") + " " + Application.CanStreamedLevelBeLoaded("Fourth");
        }

        static object CallHidden(string className, string method, params object[] arguments)
        {
            Type type = typeof(Application).Assembly.GetType(className);
            MethodInfo info = type.GetMethod(method, BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Static);
            return info.Invoke(null, arguments);
        }

        public static string Arguments()
        {
            const string app = "VeltoEngine.Application";
            return CallHidden(app, "GetValueForARGV", "level") + "|" + CallHidden(app, "GetValueForARGV", "LEVEL") + "|" +
                   CallHidden(app, "GetValueForARGV", "fast") + "|" + CallHidden(app, "GetValueForARGV", "absent") + "|" +
                   CallHidden(app, "HasARGV", "fast") + "|" + CallHidden(app, "HasARGV", "slow");
        }

        public static string Build()
        {
            return Application.buildGUID;
        }

        public static string BuildTags(string[] tags)
        {
            Application.SetBuildTags(tags);
            string[] read = Application.GetBuildTags();
            return read.Length + ":" + string.Join(",", read);
        }

        public static string Platform()
        {
            Application.DontDestroyOnLoad(null);
            return Application.isWebPlayer + " " + (int)Application.platform + " " + Application.platform + " " +
                   Application.isEditor + " " + (int)Application.internetReachability + " " + Application.isPlaying +
                   " " + Application.HasUserAuthorization(UserAuthorization.WebCam) +
                   Application.HasUserAuthorization(UserAuthorization.Microphone) +
                   Application.HasUserAuthorization((UserAuthorization)0);
        }

        public static string Texts()
        {
            return Application.veltoVersion + "|" + Application.productName + "|" + Application.companyName + "|" +
                   Application.version + "|" + Application.srcValue + "|" + Application.absoluteURL + "|" +
                   Application.webSecurityHostUrl + "|" + Application.webSecurityEnabled + "|" +
                   Application.streamedBytes;
        }

        public static string Unload()
        {
            Application.Unload();
            Application.ExternalCall("x");
            Application.ExternalEval("y");
            return "done";
        }

        public static string Quit()
        {
            Application.Quit();
            return "quit";
        }

        public static string CancelQuit()
        {
            Application.CancelQuit();
            return "cancelled";
        }

        public static string ForceCrash(int mode)
        {
            CallHidden("VeltoEngine.Application", "ForceCrash", mode);
            return "survived";
        }

        public static AsyncOperation Authorize()
        {
            return Application.RequestUserAuthorization(UserAuthorization.WebCam);
        }

        public static string StackTraceTypes()
        {
            StackTraceLogType before = Application.stackTraceLogType;
            Application.stackTraceLogType = StackTraceLogType.Full;
            Application.SetStackTraceLogType(LogType.Warning, StackTraceLogType.None);
            string text = before + " " + Application.GetStackTraceLogType(LogType.Log) + " " +
                          Application.GetStackTraceLogType(LogType.Warning);
            Application.stackTraceLogType = before;
            Application.SetStackTraceLogType(LogType.Warning, StackTraceLogType.ScriptOnly);
            return text;
        }

        // Log handlers: the main-thread one notes "main:", the threaded one "any:", each with the message,
        // whether a stack trace came and the type.
        static void OnMain(string message, string stackTrace, LogType type)
        {
            Note("main:" + message + "|" + (stackTrace != null) + "|" + type);
        }

        static void OnAny(string message, string stackTrace, LogType type)
        {
            Note("any:" + message + "|" + (stackTrace != null) + "|" + type);
        }

        static void Relog(string message, string stackTrace, LogType type)
        {
            Note("relog:" + message);
            Debug.Log("again " + message);
        }

        public static string Listen()
        {
            Application.logMessageReceived += OnMain;
            Application.logMessageReceivedThreaded += OnAny;
            return "listening";
        }

        public static string StopListening()
        {
            Application.logMessageReceived -= OnMain;
            Application.logMessageReceivedThreaded -= OnAny;
            return "stopped";
        }

        public static string ListenRelogging()
        {
            Application.logMessageReceived += Relog;
            return "listening";
        }

        public static string StopRelogging()
        {
            Application.logMessageReceived -= Relog;
            return "stopped";
        }

        public static string SetLogCallbackDefined(bool defined)
        {
            CallHidden("VeltoEngine.Application", "SetLogCallbackDefined", defined);
            return "set";
        }

        public static string Log(string message)
        {
            Debug.Log(message);
            return "logged";
        }

        // Listener calls: First throws, Second notes its argument.
        public class Listener
        {
            public void First(int value)
            {
                Note("first");
                throw new InvalidOperationException("first failed");
            }

            public void Second(int value)
            {
                Note("second:" + value);
            }
        }

        static void InvokeCallbacks(object target, GCHandle handle, object[] arguments)
        {
            CallHidden("VeltoEngine.WeakListenerBindings", "InvokeCallbacks", target, (int)GCHandle.ToIntPtr(handle),
                       arguments);
        }

        public static string InvokeListeners()
        {
            var listener = new Listener();
            IntPtr[] methods = { typeof(Listener).GetMethod("First").MethodHandle.Value,
                                 typeof(Listener).GetMethod("Second").MethodHandle.Value };
            GCHandle handle = GCHandle.Alloc(methods);
            try
            {
                InvokeCallbacks(listener, handle, new object[] { 7 });
                Note("|");
                // No target, and a handle to something other than method handles: nothing runs.
                InvokeCallbacks(null, handle, new object[] { 8 });
                GCHandle text = GCHandle.Alloc("not methods");
                InvokeCallbacks(listener, text, new object[] { 9 });
                text.Free();
                CallHidden("VeltoEngine.WeakListenerBindings", "InvokeCallbacks", listener, 0, new object[] { 10 });
            }
            finally
            {
                handle.Free();
            }
            return TakeLog();
        }
    }
}
