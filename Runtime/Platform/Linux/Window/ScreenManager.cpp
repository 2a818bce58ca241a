#include "Runtime/Platform/Linux/Window/ScreenManager.h"

#include "Runtime/Platform/Linux/Window/Displays.h"

#include <cstdlib>

void ScreenManager::RequestResolution(int32_t width, int32_t height, bool fullscreen, int32_t refreshRate)
{
    m_RequestedWidth = width;
    m_RequestedHeight = height;
    m_RequestedFullscreen = fullscreen ? 1 : 0;
    m_RequestedRefreshRate = refreshRate;
}

ScreenManager::CompletedRequest ScreenManager::CompleteRequest() const
{
    // The current state is asked in this order: refresh rate, fullscreen, height, width.
    CompletedRequest request;
    request.refreshRate = m_RequestedRefreshRate != -1 ? m_RequestedRefreshRate : GetCurrentResolution().refreshRate;
    request.fullscreen = m_RequestedFullscreen != -1 ? m_RequestedFullscreen == 1 : IsFullscreen();
    request.height = m_RequestedHeight != -1 ? m_RequestedHeight : GetHeight();
    request.width = m_RequestedWidth != -1 ? m_RequestedWidth : GetWidth();
    return request;
}

bool ScreenManager::ApplyPendingResolution()
{
    if (m_RequestedWidth == -1 && m_RequestedHeight == -1 && m_RequestedFullscreen == -1 &&
        m_RequestedRefreshRate == -1)
        return false;
    const CompletedRequest request = CompleteRequest();
    SetResolutionImmediate(request.width, request.height, request.fullscreen, request.refreshRate);
    m_RequestedWidth = m_RequestedHeight = m_RequestedFullscreen = m_RequestedRefreshRate = -1;
    return true;
}

void ScreenManager::ReissueResolutionRequest()
{
    const CompletedRequest request = CompleteRequest();
    RequestResolution(request.width, request.height, request.fullscreen, request.refreshRate);
}

void ScreenManager::SetMouseInsideWindow(bool inside)
{
    m_MouseInsideWindow = inside;
    const bool wanted = m_CursorVisible;
    SetShowCursor(GetShowCursor() && GetCursorLockMode() != kCursorLocked);
    m_CursorVisible = wanted;
}

void ScreenManager::SetAllowedOrientation(int32_t mask, bool allowed)
{
    if (allowed)
        m_Autorotation |= mask;
    else
        m_Autorotation &= ~mask;
}

void ScreenManager::SetFullscreenFromScript(bool fullscreen)
{
    const bool current = m_RequestedFullscreen != -1 ? m_RequestedFullscreen == 1 : IsFullscreen();
    if (current != fullscreen)
        SetRequestedFullscreen(fullscreen);
}

void ScreenManager::SetCursorLockingAllowed(bool allowed)
{
    m_CursorLockingAllowed = allowed;
    if (!allowed)
        SetCursorLockMode(kCursorUnlocked);
}

void ScreenManager::SetIsFocused(bool focused)
{
    m_Focused = focused;
    if (!focused)
        SetCursorLockMode(kCursorUnlocked);
}

int32_t ScreenManager::FindClosestResolution(const ScreenResolutionList& resolutions, int32_t width, int32_t height)
{
    int32_t best = -1;
    int64_t bestDistance = 0;
    for (uint32_t i = 0; i < resolutions.size(); ++i)
    {
        const int64_t distance =
            std::llabs(int64_t(resolutions[i].width) - width) + std::llabs(int64_t(resolutions[i].height) - height);
        if (best < 0 || distance < bestDistance)
        {
            best = int32_t(i);
            bestDistance = distance;
        }
    }
    return best;
}

Rectf ScreenManager::GetDisplayRect(int32_t display) const
{
    if (display == GetMainDisplayIndex())
        return Rectf(0.0f, 0.0f, float(GetWidth()), float(GetHeight()));
    int32_t width = 0, height = 0;
    GetDisplayRenderingSize(display, width, height);
    return Rectf(0.0f, 0.0f, float(width), float(height));
}
