#pragma once

// The desktop clipboard as text, through SDL's clipboard; SDL's video part must be running (else the
// text is empty and setting does nothing but SDL's own error). Main thread.

#include "Runtime/Core/Text/EngineString.h"

EngineString GetSystemCopyBuffer();
void SetSystemCopyBuffer(const EngineString& text);
