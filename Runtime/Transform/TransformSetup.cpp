#include "Runtime/Transform/TransformSetup.h"

#include "Runtime/Core/Registries/RuntimeInitializeAndCleanup.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"

namespace
{
void CreateChangeDispatch(void*)
{
    TransformChangeDispatch::InitializeClass();
}
void DestroyChangeDispatch(void*)
{
    TransformChangeDispatch::CleanupClass();
}
void CreateHierarchyChangeDispatch(void*)
{
    TransformHierarchyChangeDispatch::InitializeClass();
}
void DestroyHierarchyChangeDispatch(void*)
{
    TransformHierarchyChangeDispatch::CleanupClass();
}

// Before every system that registers with them at its own start-up.
RegisterRuntimeInitializeAndCleanup s_ChangeDispatchPair(CreateChangeDispatch, DestroyChangeDispatch, -2);
RegisterRuntimeInitializeAndCleanup s_HierarchyChangeDispatchPair(CreateHierarchyChangeDispatch,
                                                                  DestroyHierarchyChangeDispatch, -2);
} // namespace

void SetupTransformLibrary()
{
    InstallCoreClassRegistration("Transform", &Transform::s_Type, &Transform::RegisterClass);
    InstallCoreClassRegistration("RectTransform", &RectTransform::s_Type, &RectTransform::RegisterClass);
}
