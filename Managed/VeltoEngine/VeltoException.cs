using System;

namespace VeltoEngine
{
    // What native code raises for misuse of the engine by a script.
    public class VeltoException : Exception
    {
        public VeltoException() {}
        public VeltoException(string message) : base(message) {}
    }
}
