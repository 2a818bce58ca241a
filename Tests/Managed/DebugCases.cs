// Script log calls of the binding tests.
using System;
using System.Reflection;
using VeltoEngine;

namespace VeltoBindingTests
{
    public static class DebugCases
    {
        static object CallHidden(string className, string method, params object[] arguments)
        {
            Type type = typeof(Debug).Assembly.GetType(className);
            MethodInfo info = type.GetMethod(method, BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Static);
            return info.Invoke(null, arguments);
        }

        public static string Log(string message, VeltoEngine.Object context)
        {
            Debug.Log(message, context);
            return "logged";
        }

        public static string LogOfType(int type, string message)
        {
            CallHidden("VeltoEngine.DebugLogHandler", "Internal_Log", (LogType)type, message, null);
            return "logged";
        }

        public static string LogException(VeltoEngine.Object context)
        {
            try
            {
                throw new InvalidOperationException("broken on purpose");
            }
            catch (Exception e)
            {
                Debug.LogException(e, context);
            }
            return "logged";
        }

        public static string Absent()
        {
            Debug.developerConsoleVisible = true;
            Debug.DrawLine(new Vector3(0f, 0f, 0f), new Vector3(1f, 1f, 1f));
            Debug.Break();
            Debug.DebugBreak();
            Debug.ClearDeveloperConsole();
            CallHidden("VeltoEngine.Debug", "SetDiagnosticSwitch", "x", null, true);
            object switches = CallHidden("VeltoEngine.Debug", "GetDiagnosticSwitches");
            return Debug.developerConsoleVisible + " " + (switches == null);
        }

        public static string IsDebugBuild()
        {
            return Debug.isDebugBuild.ToString();
        }
    }
}
