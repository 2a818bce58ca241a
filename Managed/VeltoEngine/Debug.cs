using System;

namespace VeltoEngine
{
    // Script logging and the debug features of the player.
    public sealed partial class Debug
    {
        private Debug()
        {
        }

        static string Text(object message)
        {
            return message != null ? message.ToString() : "Null";
        }

        public static void Log(object message)
        {
            DebugLogHandler.Internal_Log(LogType.Log, Text(message), null);
        }

        public static void Log(object message, Object context)
        {
            DebugLogHandler.Internal_Log(LogType.Log, Text(message), context);
        }

        public static void LogFormat(string format, params object[] args)
        {
            DebugLogHandler.Internal_Log(LogType.Log, string.Format(format, args), null);
        }

        public static void LogFormat(Object context, string format, params object[] args)
        {
            DebugLogHandler.Internal_Log(LogType.Log, string.Format(format, args), context);
        }

        public static void LogWarning(object message)
        {
            DebugLogHandler.Internal_Log(LogType.Warning, Text(message), null);
        }

        public static void LogWarning(object message, Object context)
        {
            DebugLogHandler.Internal_Log(LogType.Warning, Text(message), context);
        }

        public static void LogWarningFormat(string format, params object[] args)
        {
            DebugLogHandler.Internal_Log(LogType.Warning, string.Format(format, args), null);
        }

        public static void LogError(object message)
        {
            DebugLogHandler.Internal_Log(LogType.Error, Text(message), null);
        }

        public static void LogError(object message, Object context)
        {
            DebugLogHandler.Internal_Log(LogType.Error, Text(message), context);
        }

        public static void LogErrorFormat(string format, params object[] args)
        {
            DebugLogHandler.Internal_Log(LogType.Error, string.Format(format, args), null);
        }

        public static void LogAssertion(object message)
        {
            DebugLogHandler.Internal_Log(LogType.Assert, Text(message), null);
        }

        public static void LogException(Exception exception)
        {
            DebugLogHandler.Internal_LogException(exception, null);
        }

        public static void LogException(Exception exception, Object context)
        {
            DebugLogHandler.Internal_LogException(exception, context);
        }

        public static void Assert(bool condition)
        {
            if (!condition)
                DebugLogHandler.Internal_Log(LogType.Assert, "Assertion failed", null);
        }

        public static void Assert(bool condition, object message)
        {
            if (!condition)
                DebugLogHandler.Internal_Log(LogType.Assert, Text(message), null);
        }

        public static void DrawLine(Vector3 start, Vector3 end)
        {
            DrawLine(start, end, new Color(1f, 1f, 1f, 1f), 0f, true);
        }

        public static void DrawLine(Vector3 start, Vector3 end, Color color, float duration = 0f, bool depthTest = true)
        {
            INTERNAL_CALL_DrawLine(ref start, ref end, ref color, duration, depthTest);
        }
    }

    internal sealed partial class DebugLogHandler
    {
        private DebugLogHandler()
        {
        }
    }
}
