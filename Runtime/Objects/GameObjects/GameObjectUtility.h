#pragma once

// Small services over game objects that scripts and other modules share: the Transform of an object,
// application-wide messages to every active game object, finding objects by tag and the main camera,
// tag names given by scripts, the hierarchy path of an object for messages and the display text of an
// object. Main thread only.

#include "Runtime/Core/Text/EngineString.h"

#include <cstdint>

class Component;
class GameObject;
class Object;
class TransformBase;
struct ManagedString;
struct MessageData;
struct MessageDescriptor;

// The built-in tag of the main camera.
constexpr uint16_t kMainCameraTag = 5;

// The Transform of a game object or of a component's game object; null for anything else and for null.
TransformBase* GetTransformOf(Object* object);

// Sends the message to every game object that is active in the hierarchy when its turn comes: objects
// destroyed by an earlier receiver are skipped, objects created meanwhile do not receive it. The order
// among objects is not defined.
void SendMessageToAllActiveGameObjects(const MessageDescriptor& message, MessageData& data);

// The first active game object with the tag, in the order the tagged list holds them; null when none.
GameObject* FindGameObjectWithTag(uint32_t tag);
// The first enabled camera of the active objects tagged "MainCamera", in their list order; null when none.
Component* FindMainCamera();

// A script's tag name as a tag number. A null or empty name and an undefined one raise a script
// exception ("Tag: tag name is null or empty.", ArgumentException; "Tag: %s is not defined.",
// VeltoException); without a script runtime to raise it the text is logged and -1 returned.
int32_t TagFromNameOrRaise(const ManagedString* name);
// The same refusals logged as errors with the context object, answering -1.
int32_t TagFromNameOrLog(const ManagedString* name, const Object* context);

// The names from the root down to the object's game object, separated by "/"; empty for an object
// that is neither a game object nor a component of one, and for null.
EngineString GetHierarchyPath(const Object* object);
// "Scene hierarchy path \"<path>\"", or empty when the path is.
EngineString GetSceneHierarchyPathText(const Object* object);
// "<name> (VeltoEngine.<class>)", for a script behaviour "<name> (<namespace>.<script class>)", or "null".
EngineString ObjectToString(const Object* object);
