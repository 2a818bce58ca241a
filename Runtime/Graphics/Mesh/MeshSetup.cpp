#include "Runtime/Graphics/Mesh/MeshSetup.h"

#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"

void SetupMeshLibrary()
{
    InstallCoreClassRegistration("Mesh", &g_MeshTypeRecord, &Mesh::RegisterClass);
}
