#include "Runtime/Objects/Registration/NonObjectTypes.h"

#include "Runtime/Objects/ClassRegistry.h"

TypeRecord NonObjectTypes::Int;
TypeRecord NonObjectTypes::Bool;
TypeRecord NonObjectTypes::Float;
TypeRecord NonObjectTypes::Void;
TypeRecord NonObjectTypes::Polygon2D;
TypeRecord NonObjectTypes::Vector3f;
TypeRecord NonObjectTypes::AudioMixerLiveUpdateBool;
TypeRecord NonObjectTypes::AudioMixerLiveUpdateFloat;
TypeRecord NonObjectTypes::Collision;
TypeRecord NonObjectTypes::Collision2D;
TypeRecord NonObjectTypes::MonoObject;
TypeRecord NonObjectTypes::RootMotionData;

void RegisterNonObjectTypes()
{
    struct Entry
    {
        int32_t persistentTypeID;
        TypeRecord* type;
        const char* name;
    };
    const Entry entries[] = {
        {100000, &NonObjectTypes::Int, "int"},
        {100001, &NonObjectTypes::Bool, "bool"},
        {100002, &NonObjectTypes::Float, "float"},
        {100011, &NonObjectTypes::Void, "void"},
        {100010, &NonObjectTypes::Polygon2D, "Polygon2D"},
        {100005, &NonObjectTypes::Vector3f, "Vector3f"},
        {100009, &NonObjectTypes::AudioMixerLiveUpdateBool, "AudioMixerLiveUpdateBool"},
        {100008, &NonObjectTypes::AudioMixerLiveUpdateFloat, "AudioMixerLiveUpdateFloat"},
        {100004, &NonObjectTypes::Collision, "Collision"},
        {100007, &NonObjectTypes::Collision2D, "Collision2D"},
        {100003, &NonObjectTypes::MonoObject, "MonoObject"},
        {100006, &NonObjectTypes::RootMotionData, "RootMotionData"},
    };
    for (const Entry& entry : entries)
        ClassRegistry::RegisterNonObjectType(entry.persistentTypeID, entry.type, entry.name, "");
}
