#pragma once

// Types that are not engine object classes but name the parameter types of messages. They enter the
// registry like classes (id table, name table, index numbering) as roots of their own, with size 0.

#include "Runtime/Objects/TypeRecord.h"

struct NonObjectTypes
{
    static TypeRecord Int;
    static TypeRecord Bool;
    static TypeRecord Float;
    static TypeRecord Void;
    static TypeRecord Polygon2D;
    static TypeRecord Vector3f;
    static TypeRecord AudioMixerLiveUpdateBool;
    static TypeRecord AudioMixerLiveUpdateFloat;
    static TypeRecord Collision;
    static TypeRecord Collision2D;
    static TypeRecord MonoObject;
    static TypeRecord RootMotionData;
};

// The twelve, in their fixed order (ids 100000 to 100011).
void RegisterNonObjectTypes();
