// The screen rules of the player settings: auto-rotation flags, aspect-ratio classes and the stored
// fullscreen mode of the platform that has several.

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Player/PlayerSettings.h"

#include <cmath>

namespace
{
constexpr float kAspectTolerance = 0.05f;

bool* AutorotationFlag(PlayerSettings& settings, int32_t orientation)
{
    switch (orientation)
    {
    case 0:
        return &settings.allowedAutorotateToPortrait;
    case 1:
        return &settings.allowedAutorotateToPortraitUpsideDown;
    case 2:
        return &settings.allowedAutorotateToLandscapeRight;
    case 3:
        return &settings.allowedAutorotateToLandscapeLeft;
    default:
        return nullptr;
    }
}

bool Within(float ratio, float target)
{
    return std::fabs(ratio - target) < kAspectTolerance;
}
} // namespace

bool PlayerSettings::GetAutorotationAllowed(int32_t orientation) const
{
    const bool* flag = AutorotationFlag(const_cast<PlayerSettings&>(*this), orientation);
    if (flag == nullptr)
    {
        LogMessage("orientation out of range", 0, "", 0, kLogModeError);
        return false;
    }
    return *flag;
}

void PlayerSettings::SetAutorotationAllowed(int32_t orientation, bool allowed)
{
    if (bool* flag = AutorotationFlag(*this, orientation))
        *flag = allowed;
    else
        LogMessage("orientation out of range, ignoring", 0, "", 0, kLogModeError);

    if (defaultScreenOrientation == kAutoRotation && !allowedAutorotateToPortrait &&
        !allowedAutorotateToPortraitUpsideDown && !allowedAutorotateToLandscapeRight &&
        !allowedAutorotateToLandscapeLeft)
    {
        LogMessage("all orientations are disabled for auto-rotation. Enabling Portrait", 0, "", 0, kLogModeError);
        allowedAutorotateToPortrait = true;
    }
}

bool PlayerSettings::IsAspectRatioAllowed(int32_t width, int32_t height) const
{
    const AspectRatios& allowed = m_SupportedAspectRatios;
    if (width == 0 || height == 0)
        return allowed.others;
    float ratio = float(width) / float(height);
    bool matched = false;
    if (Within(ratio, 4.0f / 3.0f))
    {
        if (allowed.aspect4by3)
            return true;
        matched = true;
    }
    if (Within(ratio, 1.25f))
    {
        if (allowed.aspect5by4)
            return true;
        matched = true;
    }
    if (Within(ratio, 1.6f))
    {
        if (allowed.aspect16by10)
            return true;
        matched = true;
    }
    if (Within(ratio, 16.0f / 9.0f))
        return allowed.aspect16by9;
    // A size of a class whose flags are all clear is refused, not offered as another shape.
    return matched ? false : allowed.others;
}

void PlayerSettings::SetMacFullscreenMode(int32_t mode)
{
    if (mode == 0)
    {
        LogMessage("MacFullscreenMode.CaptureDisplay is deprecated and no longer supported. Will use "
                   "MacFullscreenMode.FullscreenWindow instead.",
                   0, "", 0, kLogModeWarning);
        mode = 1;
    }
    macFullscreenMode = mode;
}
