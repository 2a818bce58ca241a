#pragma once

// Whether a text can serve as one file or folder name under a strict rule set, the repair of names
// that break it, and the escaping of arbitrary texts (such as web addresses) into safe file names and
// back. The tests are on bytes and ASCII only; nothing fails and nothing is logged.

#include "Runtime/Core/Text/EngineString.h"

// The nine characters no file name may hold, as one NUL-terminated static text: / ? < > \ : * | "
const char* GetInvalidFileNameChars();
// True unless the character is one of the nine (NUL counts as valid).
bool IsValidFileNameChar(char c);

enum FileNameCheck : int32_t
{
    kFileNameValid = 0,
    // The name as a whole is refused: a path separator, a reserved device name such as "con.txt",
    // or a trailing '.' or space.
    kFileNameRefused = 1,
    // A character stands where it may not: a leading space or one of the nine.
    kFileNameBadCharacter = 2,
};
FileNameCheck CheckFileName(const EngineString& name);
inline bool IsValidFileName(const EngineString& name)
{
    return CheckFileName(name) == kFileNameValid;
}

// Leading spaces dropped, a trailing space or '.' and each of the nine characters turned into '_'.
// A name that still fails (a reserved device name) gives an empty string under "String"; otherwise
// the result keeps the name's label.
EngineString MakeValidFileName(const EngineString& name);

// Letters, digits and spaces kept (letters lower-cased), "/" runs as one '-', "%XY" escapes decoded,
// the query part from '?' dropped and every other byte written as "_xx" in lower-case hexadecimal.
EngineString UrlToFileName(const EngineString& text);
// Each '_' and the up to two characters after it become the byte of their hexadecimal value, or a
// space when they hold no number. Not an exact inverse of UrlToFileName.
EngineString UnescapeFileName(const EngineString& text);
