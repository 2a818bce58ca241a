#pragma once

// Destroy, DestroyImmediate and Resources.UnloadAsset of scripts. Refusals are the object model's
// (hide flags that forbid destruction, the guards of immediate destruction) and UnloadAsset's own two,
// logged as errors with the object as context. Main thread only.

#include "Runtime/Objects/InstanceID.h"

class Object;

// Nothing for id 0, an id with no live or loadable object, or a delay that is not finite. With a delay
// of 0 or less the behaviours go off at once: the object itself when it is a behaviour, else a game
// object's own and its direct children's. Then the destruction is queued after the delay.
void DestroyObjectAfterDelay(InstanceID id, float delay);
// Null does nothing; otherwise the checked immediate destruction.
void DestroyObjectImmediateFromScript(Object* object);
// Frees a persistent asset from memory without telling the object store, so its id loads it again. A
// scene object, a game object, a component and an asset bundle are refused (a script object of a
// ScriptableObject class is no component here); a script object is notified of its disabling first.
void UnloadAssetFromScript(Object* object);
