using System.Runtime.CompilerServices;

namespace ScriptCreationCases
{
    // Engine calls the tests register.
    public static class Native
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DestroyGameObject(VeltoEngine.MonoBehaviour behaviour);
    }

    // A script class that no script asset describes until one is made for it.
    public class Unscripted : VeltoEngine.MonoBehaviour {}

    // A script class the tests give a script asset first.
    public class Scripted : VeltoEngine.MonoBehaviour {}

    // Destroys its own game object while it is being added.
    public class SelfDestroying : VeltoEngine.MonoBehaviour
    {
        void Awake()
        {
            Native.DestroyGameObject(this);
        }
    }

    // A class outside the engine's hierarchy.
    public class Foo {}

    // A mesh class of the game's own: the engine's built-in meshes are not of it.
    public class CustomMesh : VeltoEngine.Mesh {}
}

namespace Elsewhere
{
    // Named like an engine component, declared in another namespace.
    public class MeshRenderer {}
}
