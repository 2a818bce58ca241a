using System;

namespace VeltoEngine
{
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

        public static void ExtractStringFromExceptionInternal(object exception, out string message, out string stackTrace)
        {
            Exception e = exception as Exception;
            message = e != null ? e.GetType().Name + ": " + e.Message : null;
            stackTrace = e != null ? e.StackTrace : null;
        }

        public static string PostprocessStacktrace(string stackTrace, bool stripEngineInternalInformation)
        {
            return stackTrace.Replace(projectFolder, "");
        }
    }
}
