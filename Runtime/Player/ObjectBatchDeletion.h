#pragma once

// Deleting a list of objects by instance id, 256 per hold of the object lock (unused-asset unloading).

#include "Runtime/Objects/InstanceID.h"

#include <cstdint>

// Ids without a live object are skipped, and an id given more than once is deleted once. Persistent
// objects are reported destroyed to the object store before the lock is taken.
void DeleteObjectsInBatches(const InstanceID* ids, uint32_t count);
