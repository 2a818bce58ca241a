#pragma once

// SendMessage, SendMessageUpwards and BroadcastMessage of scripts: a method of the given name called on
// the script behaviours of a game object, of it and its ancestors, or of its whole subtree. Only script
// behaviours are asked, enabled or not; an inactive game object receives nothing. The called scripts may
// change or destroy the objects being walked: objects are looked up again by instance id before they
// are touched after a call. Main thread only.

#include "Runtime/Mono/MonoTypes.h"

class GameObject;

// True when some method was called. Inside Awake, CheckConsistency or OnValidate it warns and still
// delivers. A method that destroys the game object ends the walk over its behaviours.
bool SendScriptMessage(GameObject& gameObject, const char* name, MonoObject* value);
// The game object, then each ancestor from the parent up; the walk ends when an object it stands on is
// destroyed. The OR of the results.
bool SendScriptMessageUpwards(GameObject& gameObject, const char* name, MonoObject* value);
// Depth-first, each game object before its children, the children as they were when their parent got
// the message; children destroyed meanwhile are skipped. The OR of the results.
bool BroadcastScriptMessage(GameObject& gameObject, const char* name, MonoObject* value);
