#pragma once

// Text operations on '/'-separated paths. They never touch the disk, never fail and never log.

#include "Runtime/Core/Text/EngineString.h"

// The two paths joined with exactly one '/' at the seam; either alone when the other is empty.
EngineString PathJoin(const EngineString& first, const EngineString& second);
EngineString PathJoin(const char* first, const char* second);
inline EngineString AppendPathName(const EngineString& first, const EngineString& second)
{
    return PathJoin(first, second);
}
inline EngineString AppendPathName(const char* first, const char* second)
{
    return PathJoin(first, second);
}

// The parent folder: trailing '/' are ignored, then the last component and the '/' run before it go;
// "/" when that run starts the path, empty when there is no separator.
EngineString PathParent(const EngineString& path);

// The text after the last '/', the whole path when there is none, empty when the path ends in '/'.
EngineString PathLastComponent(const EngineString& path);
// Pointer form: where the last component of the characters starts; copies nothing.
const char* PathLastComponent(const char* characters, uint32_t length);

// path + "." + extension; the path unchanged when the extension is empty.
EngineString PathWithExtension(const EngineString& path, const char* extension);
