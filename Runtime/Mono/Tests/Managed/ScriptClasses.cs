// Script classes whose records and message tables the bridge's tests check.
using System.Collections;
using VeltoEngine;

namespace ScriptCacheCases
{
    public class BaseUpdate : MonoBehaviour
    {
        void Update() {}
        void LateUpdate() {}
    }

    public class DerivedUpdate : BaseUpdate
    {
        new void Update() {}
    }

    public class StaticUpdate : MonoBehaviour
    {
        static void Update() {}
    }

    public class CoroutineStart : MonoBehaviour
    {
        IEnumerator Start() { yield break; }
        IEnumerator OnBecameVisible() { yield break; }
    }

    public class PlainStart : MonoBehaviour
    {
        void Start() {}
    }

    public class TriggerHandlers : MonoBehaviour
    {
        void OnTriggerEnter(Component other) {}
        void OnTriggerStay(object other) {}
        void OnTriggerExit(int other) {}
        void OnControllerColliderHit(string anything) {}
    }

    public class DeprecatedLevelMessage : MonoBehaviour
    {
        void OnLevelWasLoaded(int level) {}
    }

    public class OuterScript : MonoBehaviour
    {
        public class InnerScript : MonoBehaviour {}
    }

    public abstract class AbstractScript : MonoBehaviour
    {
        public static int constructed;
        protected AbstractScript() { ++constructed; }
        public static int Constructed() { return constructed; }
    }

    public class CountedScript : MonoBehaviour
    {
        public static int constructed;
        public CountedScript() { ++constructed; }
        public static int Constructed() { return constructed; }
        void Update() {}
    }

    public class ThrowingConstructor : MonoBehaviour
    {
        public ThrowingConstructor() { throw new System.InvalidOperationException("constructor failed"); }
    }
    public class GenericScript<T> : MonoBehaviour {}
    public class NotAScript {}
    public class DataAsset : ScriptableObject
    {
        void OnEnable() {}
    }

    [DefaultExecutionOrder(12)]
    public class OrderedScript : MonoBehaviour {}
}

namespace BadParameters
{
    public class Foo : MonoBehaviour
    {
        void Update(int frame) {}
        IEnumerator LateUpdate() { yield break; }
        void OnCollisionEnter(Collision a, Collision b) {}
        void OnApplicationQuit(int code) {}
        void OnRenderImage(RenderTexture source) {}
    }
}
