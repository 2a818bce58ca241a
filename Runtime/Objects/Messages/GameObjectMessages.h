#pragma once

// The messages that game objects send about themselves and their component lists. The two component
// messages carry the added or removed component as a pointer, typed with the Component class's record.

#include "Runtime/Objects/Messages/MessageDescriptor.h"
#include "Runtime/Objects/TypeRecord.h"

// The record the Component class registers into. Its class lives in the game-object library above this
// one; keeping the record here lets the component messages name their parameter type from static
// initialisation on, before any class is registered.
extern TypeRecord g_ComponentTypeRecord;

// "OnLayersChanged": a game object's layer or tag changed; no argument.
extern MessageDescriptor g_LayersChangedMessage;
// "OnCullSceneChanged": a game object's cull scene mask changed; no argument.
extern MessageDescriptor g_CullSceneChangedMessage;
// "OnDidAddComponent": a component joined the game object; the component.
extern MessageDescriptor g_DidAddComponentMessage;
// "OnDidRemoveComponent": a component left the game object; the component, already detached.
extern MessageDescriptor g_DidRemoveComponentMessage;
