#pragma once

// What the object model needs of the playable graph: a handle (node and version) to a playable's node,
// which carries the playable's capability flags. A class sets the flags when it does not let scripts
// rewire, reweight or destroy its playables; the script bindings ask the three tests before they do.

#include <cstdint>

enum PlayableCapabilityFlags : uint32_t
{
    kPlayableInputsFixed = 1,
    kPlayableWeightsFixed = 2,
    kPlayableNotDestroyable = 4,
};

struct PlayableNode
{
    // 0 after construction: everything allowed.
    uint32_t capabilityFlags = 0;
    uint32_t version = 0;
};

struct PlayableHandle
{
    PlayableNode* node = nullptr;
    uint32_t version = 0;

    // Callers confirm the handle first; a handle without a node still answers false rather than
    // dereferencing it.
    bool CanChangeInputs() const { return IsAllowed(kPlayableInputsFixed); }
    bool CanSetWeights() const { return IsAllowed(kPlayableWeightsFixed); }
    bool CanDestroy() const { return IsAllowed(kPlayableNotDestroyable); }

private:
    bool IsAllowed(uint32_t fixedBit) const { return node != nullptr && (node->capabilityFlags & fixedBit) == 0; }
};
