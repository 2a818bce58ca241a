#pragma once

// Canonical forms of paths: NormalizePath resolves "." and "..", turns backslashes into '/' and
// collapses separator runs; StripPathRoot removes a Windows-style root (long-path and device prefixes,
// a UNC server and share, a drive) so a foreign path becomes a plain '/'-separated one. Results keep
// the input's memory label. Nothing fails and nothing is logged.

#include "Runtime/Core/Text/EngineString.h"

// The components of the path with "." dropped and each ".." cancelling the component before it. A
// leading ".." that has nothing to cancel stays, unless relative is set, and a later ".." never
// cancels one that stayed. A leading and a trailing '/' are kept (the leading one not when relative is
// set); a path with no component left gives the empty string.
EngineString NormalizePath(const EngineString& path, bool relative);

// The path without its root, backslashes turned into '/'; the '/' that ends a root stays.
EngineString StripPathRoot(const EngineString& path);

inline EngineString NormalizePathStripRoot(const EngineString& path, bool relative)
{
    return NormalizePath(StripPathRoot(path), relative);
}
