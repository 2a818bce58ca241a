#include "Runtime/Objects/Messages/GameObjectMessages.h"

constinit TypeRecord g_ComponentTypeRecord{};

MessageDescriptor g_LayersChangedMessage("OnLayersChanged", MessageOptionNone);
MessageDescriptor g_CullSceneChangedMessage("OnCullSceneChanged", MessageOptionNone);
MessageDescriptor g_DidAddComponentMessage("OnDidAddComponent", MessageOptionNone, &g_ComponentTypeRecord);
MessageDescriptor g_DidRemoveComponentMessage("OnDidRemoveComponent", MessageOptionNone, &g_ComponentTypeRecord);
