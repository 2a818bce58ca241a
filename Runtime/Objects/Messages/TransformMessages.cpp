#include "Runtime/Objects/Messages/TransformMessages.h"

#include "Runtime/Objects/Registration/NonObjectTypes.h"

MessageDescriptor g_TransformChangedMessage("OnTransformChanged", MessageOptionUseMask, &NonObjectTypes::Int);
MessageDescriptor g_BeforeTransformParentChangedMessage("OnBeforeTransformParentChanged", MessageOptionToScripts);
MessageDescriptor g_TransformParentChangedMessage("OnTransformParentChanged", MessageOptionToScripts);
MessageDescriptor g_TransformChildrenChangedMessage("OnTransformChildrenChanged", MessageOptionToScripts);
