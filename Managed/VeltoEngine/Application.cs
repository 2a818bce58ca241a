using System;
using System.Text;

namespace VeltoEngine
{
    public enum LogType
    {
        Error = 0,
        Assert = 1,
        Warning = 2,
        Log = 3,
        Exception = 4,
    }

    public enum StackTraceLogType
    {
        None = 0,
        ScriptOnly = 1,
        Full = 2,
    }

    public enum RuntimePlatform
    {
        OSXEditor = 0,
        OSXPlayer = 1,
        WindowsPlayer = 2,
        WindowsEditor = 7,
        IPhonePlayer = 8,
        Android = 11,
        LinuxPlayer = 13,
        LinuxEditor = 16,
        WebGLPlayer = 17,
    }

    public enum SystemLanguage
    {
        Afrikaans = 0, Arabic, Basque, Belarusian, Bulgarian, Catalan, Chinese, Czech, Danish, Dutch, English,
        Estonian, Faroese, Finnish, French, German, Greek, Hebrew, Hugarian, Icelandic, Indonesian, Italian,
        Japanese, Korean, Latvian, Lithuanian, Norwegian, Polish, Portuguese, Romanian, Russian, SerboCroatian,
        Slovak, Slovenian, Spanish, Swedish, Thai, Turkish, Ukrainian, Vietnamese, ChineseSimplified,
        ChineseTraditional, Unknown,
        Hungarian = Hugarian,
    }

    public enum NetworkReachability
    {
        NotReachable = 0,
        ReachableViaCarrierDataNetwork = 1,
        ReachableViaLocalAreaNetwork = 2,
    }

    public enum UserAuthorization
    {
        WebCam = 1,
        Microphone = 2,
    }

    public enum ThreadPriority
    {
        Low = 0,
        BelowNormal = 1,
        Normal = 2,
        High = 4,
    }

    public enum ApplicationInstallMode
    {
        Unknown = 0,
        Store = 1,
        DeveloperBuild = 2,
        Adhoc = 3,
        Enterprise = 4,
        Editor = 5,
    }

    public enum ApplicationSandboxType
    {
        Unknown = 0,
        NotSandboxed = 1,
        Sandboxed = 2,
        SandboxBroken = 3,
    }

    // The application: quitting, scenes, the player's state, folders, identity, URLs and the log
    // messages that scripts listen to.
    public sealed partial class Application
    {
        public delegate void AdvertisingIdentifierCallback(string advertisingId, bool trackingEnabled, string errorMsg);
        public delegate void LogCallback(string condition, string stackTrace, LogType type);
        public delegate void LowMemoryCallback();

        static LogCallback s_LogCallbackHandler;
        static LogCallback s_LogCallbackHandlerThreaded;

        private Application()
        {
        }

        public static event LowMemoryCallback lowMemory;
        public static event Action onBeforeRender;

        // Delivered on the main thread only.
        public static event LogCallback logMessageReceived
        {
            add
            {
                s_LogCallbackHandler += value;
                UpdateLogCallbackRegistration();
            }
            remove
            {
                s_LogCallbackHandler -= value;
                UpdateLogCallbackRegistration();
            }
        }

        // Delivered on whatever thread logged; handlers must be thread-safe.
        public static event LogCallback logMessageReceivedThreaded
        {
            add
            {
                s_LogCallbackHandlerThreaded += value;
                UpdateLogCallbackRegistration();
            }
            remove
            {
                s_LogCallbackHandlerThreaded -= value;
                UpdateLogCallbackRegistration();
            }
        }

        static void UpdateLogCallbackRegistration()
        {
            SetLogCallbackDefined(s_LogCallbackHandler != null || s_LogCallbackHandlerThreaded != null);
        }

        // Called by the engine for every log entry while a handler is registered.
        private static void CallLogCallback(string logString, string stackTrace, LogType type, bool invokedOnMainThread)
        {
            if (invokedOnMainThread)
            {
                LogCallback handler = s_LogCallbackHandler;
                if (handler != null)
                    handler(logString, stackTrace, type);
            }
            LogCallback threaded = s_LogCallbackHandlerThreaded;
            if (threaded != null)
                threaded(logString, stackTrace, type);
        }

        private static void CallLowMemory()
        {
            LowMemoryCallback handler = lowMemory;
            if (handler != null)
                handler();
        }

        private static void InvokeOnBeforeRender()
        {
            Action handler = onBeforeRender;
            if (handler != null)
                handler();
        }

        public static bool isBatchMode
        {
            get { return isBatchmode; }
        }

        public static bool CanStreamedLevelBeLoaded(string levelName)
        {
            return CanStreamedLevelBeLoadedByName(levelName);
        }

        public static float GetStreamProgressForLevel(string levelName)
        {
            return GetStreamProgressForLevelByName(levelName);
        }

        // The call as the text a web page would run: the function's name and its arguments.
        public static void ExternalCall(string functionName, params object[] args)
        {
            Internal_ExternalCall(BuildInvocationForArguments(functionName, args));
        }

        public static void ExternalEval(string script)
        {
            if (script.Length > 0 && script[script.Length - 1] != ';')
                script += ';';
            Internal_ExternalCall(script);
        }

        static string BuildInvocationForArguments(string functionName, object[] args)
        {
            var text = new StringBuilder();
            text.Append(functionName).Append('(');
            int count = args != null ? args.Length : 0;
            for (int i = 0; i < count; ++i)
            {
                if (i > 0)
                    text.Append(',');
                object argument = args[i];
                if (argument == null)
                    text.Append("null");
                else if (argument is string)
                    text.Append('"').Append(((string)argument).Replace("\"", "\\\"")).Append('"');
                else if (argument is bool)
                    text.Append((bool)argument ? "true" : "false");
                else
                    text.Append(argument.ToString());
            }
            return text.Append(");").ToString();
        }
    }

    // The managed side of persistent listener calls: the engine invokes the methods on the target.
    internal sealed partial class WeakListenerBindings
    {
        private WeakListenerBindings()
        {
        }
    }
}
