#pragma once

// Text operations on '/'-separated paths. They never touch the disk, never fail and never log. Results
// described as "a copy of the path" keep the path's memory label (and a reference stays a reference);
// the others are new strings under the label "String".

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

// The parent folder: trailing separators are ignored, then the last component and the separator run
// before it go; "/" when that run starts the path, empty when there is no separator. The separators are
// the characters of the NUL-terminated set.
EngineString PathParent(const EngineString& path, const char* separators = "/");

// The text after the last '/', the whole path when there is none, empty when the path ends in '/'.
EngineString PathLastComponent(const EngineString& path);
// As PathLastComponent, but a path without '/' gives a copy of the path.
EngineString PathLastComponentOrCopy(const EngineString& path);
// Pointer form: where the last component of the characters starts; copies nothing.
const char* PathLastComponent(const char* characters, uint32_t length);

// The extension of the last component without its dot; empty when there is none.
EngineString PathExtension(const EngineString& path);
// Pointer form: where the extension starts, or a static empty text (never null).
const char* PathExtension(const char* characters, uint32_t length);
// The path without the extension of its last component and its dot.
EngineString PathWithoutExtension(const EngineString& path);
// path + "." + extension; the path unchanged when the extension is empty.
EngineString PathWithExtension(const EngineString& path, const char* extension);
// The path unchanged when it already ends in the extension (ASCII letter case ignored), else
// PathWithExtension; an empty path or extension gives the path.
EngineString EnsurePathExtension(const EngineString& path, const char* extension);
// The text after the first '/'; empty when there is none.
EngineString PathWithoutFirstComponent(const EngineString& path);
// One leading '/' removed, unless the path is "/" or starts with "//".
EngineString StripLeadingSlash(const EngineString& path);
// The path's first min(length of oldPrefix, length of path) characters replaced by newPrefix, with
// backslashes of all three texts turned into '/'. The caller guarantees that the path starts with the
// old prefix; it is not compared.
EngineString ReplacePathPrefix(const EngineString& path, const EngineString& oldPrefix, const EngineString& newPrefix);
// False for an empty path and for a path with a component that begins with '.'.
bool PathHasNoHiddenComponent(const EngineString& path);

// Every backslash becomes '/'; returns the text's terminating NUL.
char* ConvertBackslashesToSlashes(char* text);
void ConvertBackslashesToSlashes(EngineString& path);
// Whether the path lies in the folder: the folder's bytes begin the path (ASCII letter case ignored) and
// either end it, end in '/', are empty, or are followed in the path by '/'. So "tex" holds neither
// "textures" nor "textures/a", "textures" holds both and "textures/" only the second.
bool IsPathInFolder(const EngineString& path, const EngineString& folder);

// anchored: past the prefix and the '/' run after it when the path begins with the prefix, else the
// path itself. Not anchored: past the first occurrence of the prefix (or from the start when there is
// none) and the '/' run found there.
const char* SkipPathPrefix(const char* path, const char* prefix, uint32_t prefixLength, bool anchored);

// Native and engine paths are the same on this platform.
inline void ConvertToNativePath(EngineString&) {}
