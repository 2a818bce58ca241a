#pragma once

// The messages a transform sends about itself and its place in the tree. "OnTransformChanged" takes part
// in handled-message masks, so a hierarchy can remember per node whether anyone listens; its argument is
// the node's change bits as an int (NonObjectTypes::Int, carried as MessageData::Value).

#include "Runtime/Objects/Messages/MessageDescriptor.h"

// "OnTransformChanged": position 1, rotation 2, scale 8, 0x10 only through an ancestor, and the writers'
// own bits 0x20 to 0x200.
extern MessageDescriptor g_TransformChangedMessage;
// "OnBeforeTransformParentChanged": the subtree is about to move to another parent; no argument.
extern MessageDescriptor g_BeforeTransformParentChangedMessage;
// "OnTransformParentChanged": the subtree moved to another parent; no argument.
extern MessageDescriptor g_TransformParentChangedMessage;
// "OnTransformChildrenChanged": a child was added, removed or reordered; no argument.
extern MessageDescriptor g_TransformChildrenChangedMessage;
