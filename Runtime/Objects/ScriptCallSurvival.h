#pragma once

// Script code may destroy the object the engine called it on, and anything else it reaches. Taken
// before such a call, a survival check tells afterwards whether the object still lives without reading
// it: run-time ids are never reused (a file object's id comes back only when the object is loaded
// again), so the object map still giving this object for its id means it is the same live object. The
// map is asked only when some object was deleted meanwhile. Main thread only.

#include "Runtime/Objects/Object.h"

#include <cstdint>

class ScriptCallSurvival
{
public:
    // An object that has already left the map (its deletion is running its cleanup) lives until that
    // deletion returns: leftMap says so, and the map is not asked.
    explicit ScriptCallSurvival(const Object& object, bool leftMap = false)
        : m_Object(&object), m_ID(object.GetInstanceID()), m_Deletions(GetObjectDeletionCount()), m_LeftMap(leftMap)
    {
    }

    bool Survived() const
    {
        return m_LeftMap || GetObjectDeletionCount() == m_Deletions || IdToObject(m_ID, false) == m_Object;
    }
    // The object's id as it was taken, for log lines about an object that may be gone.
    InstanceID GetInstanceID() const { return m_ID; }

private:
    const Object* m_Object;
    InstanceID m_ID;
    uint32_t m_Deletions;
    bool m_LeftMap;
};
