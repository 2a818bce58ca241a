namespace ScriptCreationCases
{
    // A script class that no script asset describes until one is made for it.
    public class Unscripted : VeltoEngine.MonoBehaviour {}

    // A script class the tests give a script asset first.
    public class Scripted : VeltoEngine.MonoBehaviour {}

    // A class outside the engine's hierarchy.
    public class Foo {}

    // A mesh class of the game's own: the engine's built-in meshes are not of it.
    public class CustomMesh : VeltoEngine.Mesh {}
}

namespace Elsewhere
{
    // Named like engine components, declared in another namespace.
    public class MeshRenderer {}

    public class BoxCollider {}
}
