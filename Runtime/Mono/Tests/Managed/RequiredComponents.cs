// Script classes with requirement attributes, for the requirement step of adding script components.
using VeltoEngine;

namespace RequiredComponentCases
{
    public class NoRequirements : MonoBehaviour {}

    public class BaseScript : MonoBehaviour {}

    public class DerivedScript : BaseScript {}

    [RequireComponent(typeof(BaseScript))]
    public class NeedsBaseScript : MonoBehaviour {}

    [RequireComponent(typeof(Behaviour))]
    public class NeedsAnyBehaviour : MonoBehaviour {}

    [RequireComponent(typeof(veltoengine.Camera))]
    public class NeedsOtherCaseCamera : MonoBehaviour {}

    [RequireComponent(typeof(VeltoEngineX.Camera))]
    public class NeedsLookalikeCamera : MonoBehaviour {}

    [RequireComponent(typeof(GameObject))]
    public class NeedsGameObject : MonoBehaviour {}

    [RequireComponent(typeof(VeltoEngine.Collider))]
    public class NeedsCollider : MonoBehaviour {}

    [RequireComponent(typeof(Camera))]
    public class Middle : MonoBehaviour {}

    [RequireComponent(typeof(Middle), typeof(BaseScript))]
    public class Top : MonoBehaviour {}
}

// Namespaces that only resemble the engine's.
namespace veltoengine
{
    public class Camera : VeltoEngine.MonoBehaviour {}
}

namespace VeltoEngineX
{
    public class Camera : VeltoEngine.MonoBehaviour {}
}

// An abstract engine component the engine assembly does not declare yet.
namespace VeltoEngine
{
    public abstract class Collider : Component {}
}
