using System.Collections;

namespace VeltoEngine
{
    // The base of every game script: delayed calls of its own methods by name and coroutines, over the
    // internal calls of the binding list.
    public partial class MonoBehaviour : Behaviour
    {
        public void CancelInvoke()
        {
            Internal_CancelInvokeAll();
        }

        public bool IsInvoking()
        {
            return Internal_IsInvokingAll();
        }

        // Null when the coroutine ended in its first step.
        public Coroutine StartCoroutine(IEnumerator routine)
        {
            return StartCoroutine_Auto_Internal(routine);
        }

        public Coroutine StartCoroutine(string methodName)
        {
            return StartCoroutine(methodName, null);
        }

        public void StopCoroutine(IEnumerator routine)
        {
            StopCoroutineViaEnumerator_Auto(routine);
        }

        public void StopCoroutine(Coroutine routine)
        {
            StopCoroutine_Auto(routine);
        }
    }

    // The editor's undo record; the player records nothing.
    public sealed partial class RuntimeUndo
    {
        RuntimeUndo()
        {
        }
    }
}
