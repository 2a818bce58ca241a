#pragma once

// What the start-up splash screen draws: shown or not, the engine logo, colour style, animation and
// zoom, draw mode, background colour and images with their aspects and texture rectangles, overlay
// opacity, the project's logos, and the image a VR device shows while it starts. Not an object: a
// member of the player settings, serialized inline in their stream without a node of its own.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Math/Color/ColorRGBA.h"
#include "Runtime/Math/Geometry/Rectf.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Player/SettingsReferences.h"

class PlayerSettings;

struct SplashScreenLogo
{
    PPtr<referencedclass::Sprite> logo;
    float duration = 0.0f;

    static const char* GetSerializedTypeName() { return "SplashScreenLogo"; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(logo, "logo");
        transfer.Transfer(duration, "duration");
        transfer.Align();
    }
};

// The current default background and the one projects of class version 11 and older stored.
extern const ColorRGBA kDefaultSplashBackgroundColor;
extern const ColorRGBA kOldDefaultSplashBackgroundColor;

class SplashScreenSettings
{
public:
    explicit SplashScreenSettings(PlayerSettings* owner);

    void Reset();
    // Called by the player settings at the splash fields' place in their stream.
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer);

    bool IsEnabled() const { return m_ShowVeltoSplashScreen; }
    float GetLandscapeAspect() const { return m_SplashScreenBackgroundLandscapeAspect; }
    float GetPortraitAspect() const { return m_SplashScreenBackgroundPortraitAspect; }
    const Rectf& GetLandscapeUvs() const { return m_SplashScreenBackgroundLandscapeUvs; }
    const Rectf& GetPortraitUvs() const { return m_SplashScreenBackgroundPortraitUvs; }
    PPtr<referencedclass::Texture2D> GetLandscapeBackground() const { return m_SplashScreenBackgroundLandscape; }
    PPtr<referencedclass::Texture2D> GetPortraitBackground() const { return m_SplashScreenBackgroundPortrait; }
    // Never below 0; the stored value is kept as it is.
    float GetOverlayOpacity() const
    {
        return m_SplashScreenOverlayOpacity > 0.0f ? m_SplashScreenOverlayOpacity : 0.0f;
    }
    PlayerSettings* GetOwner() const { return m_Owner; }

    bool m_ShowVeltoSplashScreen = true;
    bool m_ShowVeltoSplashLogo = true;
    int32_t m_SplashScreenLogoStyle = 1;
    int32_t m_SplashScreenAnimation = 1;
    int32_t m_SplashScreenDrawMode = 0;
    float m_SplashScreenBackgroundAnimationZoom = 1.0f;
    float m_SplashScreenLogoAnimationZoom = 1.0f;
    float m_SplashScreenBackgroundLandscapeAspect = 1.0f;
    float m_SplashScreenBackgroundPortraitAspect = 1.0f;
    float m_SplashScreenOverlayOpacity = 1.0f;
    Rectf m_SplashScreenBackgroundLandscapeUvs;
    Rectf m_SplashScreenBackgroundPortraitUvs;
    dynamic_array<SplashScreenLogo> m_SplashScreenLogos;
    PPtr<referencedclass::Texture2D> m_SplashScreenBackgroundLandscape;
    PPtr<referencedclass::Texture2D> m_SplashScreenBackgroundPortrait;
    ColorRGBA m_SplashScreenBackgroundColor;
    PPtr<referencedclass::Texture2D> m_VirtualRealitySplashScreen;

private:
    PlayerSettings* m_Owner;
};

template <class TransferFunction>
void SplashScreenSettings::Serialize(TransferFunction& transfer)
{
    transfer.Transfer(m_SplashScreenBackgroundColor, "m_SplashScreenBackgroundColor");
    if constexpr (TransferFunction::kIsConverting)
    {
        // Older projects stored the previous default; it becomes the current one.
        const ColorRGBA& color = m_SplashScreenBackgroundColor;
        const ColorRGBA& old = kOldDefaultSplashBackgroundColor;
        if (transfer.IsOldVersion(11) && color.r == old.r && color.g == old.g && color.b == old.b && color.a == old.a)
            m_SplashScreenBackgroundColor = kDefaultSplashBackgroundColor;
    }
    transfer.Transfer(m_ShowVeltoSplashScreen, "m_ShowVeltoSplashScreen");
    transfer.Transfer(m_ShowVeltoSplashLogo, "m_ShowVeltoSplashLogo");
    transfer.Align();
    transfer.Transfer(m_SplashScreenOverlayOpacity, "m_SplashScreenOverlayOpacity");
    transfer.Transfer(m_SplashScreenAnimation, "m_SplashScreenAnimation");
    transfer.Transfer(m_SplashScreenLogoStyle, "m_SplashScreenLogoStyle");
    transfer.Transfer(m_SplashScreenDrawMode, "m_SplashScreenDrawMode");
    transfer.Align();
    transfer.Transfer(m_SplashScreenBackgroundAnimationZoom, "m_SplashScreenBackgroundAnimationZoom");
    transfer.Transfer(m_SplashScreenLogoAnimationZoom, "m_SplashScreenLogoAnimationZoom");
    transfer.Transfer(m_SplashScreenBackgroundLandscapeAspect, "m_SplashScreenBackgroundLandscapeAspect");
    transfer.Transfer(m_SplashScreenBackgroundPortraitAspect, "m_SplashScreenBackgroundPortraitAspect");
    transfer.Transfer(m_SplashScreenBackgroundLandscapeUvs, "m_SplashScreenBackgroundLandscapeUvs");
    transfer.Transfer(m_SplashScreenBackgroundPortraitUvs, "m_SplashScreenBackgroundPortraitUvs");
    transfer.Transfer(m_SplashScreenLogos, "m_SplashScreenLogos");
    transfer.Transfer(m_SplashScreenBackgroundLandscape, "m_SplashScreenBackgroundLandscape");
    transfer.Transfer(m_SplashScreenBackgroundPortrait, "m_SplashScreenBackgroundPortrait");
    transfer.Transfer(m_VirtualRealitySplashScreen, "m_VirtualRealitySplashScreen");
}
