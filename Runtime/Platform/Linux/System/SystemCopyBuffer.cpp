#include "Runtime/Platform/Linux/System/SystemCopyBuffer.h"

#include <SDL.h>

EngineString GetSystemCopyBuffer()
{
    char* text = SDL_GetClipboardText();
    if (text == nullptr)
        return EngineString();
    EngineString result(text);
    SDL_free(text);
    return result;
}

void SetSystemCopyBuffer(const EngineString& text)
{
    SDL_SetClipboardText(text.c_str());
}
