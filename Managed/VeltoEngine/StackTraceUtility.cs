using System;

namespace VeltoEngine
{
#if !VELTO_ENGINE_WITHOUT_STACK_TRACE_UTILITY
    // The texts of a thrown exception, as the native log entry takes them.
    public static class StackTraceUtility
    {
        static string projectFolder = "";

        public static void SetProjectFolder(string folder)
        {
            projectFolder = folder;
        }

        public static string ProjectFolder()
        {
            return projectFolder;
        }

#if !VELTO_ENGINE_VARIANT
        public static void ExtractStringFromExceptionInternal(object exception, out string message, out string stackTrace)
        {
            Exception e = exception as Exception;
            message = e != null ? e.GetType().Name + ": " + e.Message : null;
            stackTrace = e != null ? e.StackTrace : null;
        }
#endif

        public static string ExtractStackTrace()
        {
            return new System.Diagnostics.StackTrace(1, true).ToString();
        }

        public static string PostprocessStacktrace(string stackTrace, bool stripEngineInternalInformation)
        {
            return projectFolder.Length > 0 ? stackTrace.Replace(projectFolder, "") : stackTrace;
        }
    }
#endif
}
