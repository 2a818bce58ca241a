#include "Runtime/IMGUI/GUIStyle.h"

#include <new>

RectOffset* NewRectOffsetRecord()
{
    return new (std::nothrow) RectOffset();
}

void DeleteRectOffsetRecord(RectOffset* record)
{
    delete record;
}

GUIStyle* NewGUIStyleRecord()
{
    return new (std::nothrow) GUIStyle();
}

void DeleteGUIStyleRecord(GUIStyle* record)
{
    delete record;
}
