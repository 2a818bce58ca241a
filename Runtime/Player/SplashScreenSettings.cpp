#include "Runtime/Player/SplashScreenSettings.h"

// The floats nearest n/255: correctly rounded single-precision division of exact values.
const ColorRGBA kDefaultSplashBackgroundColor(35.0f / 255.0f, 31.0f / 255.0f, 32.0f / 255.0f, 1.0f);
const ColorRGBA kOldDefaultSplashBackgroundColor(34.0f / 255.0f, 44.0f / 255.0f, 54.0f / 255.0f, 1.0f);

SplashScreenSettings::SplashScreenSettings(PlayerSettings* owner)
    : m_SplashScreenBackgroundLandscapeUvs(0.0f, 0.0f, 0.0f, 0.0f),
      m_SplashScreenBackgroundPortraitUvs(0.0f, 0.0f, 0.0f, 0.0f), m_SplashScreenLogos(kLabelDynamicArray),
      m_SplashScreenBackgroundColor(kDefaultSplashBackgroundColor), m_Owner(owner)
{
}

void SplashScreenSettings::Reset()
{
    m_ShowVeltoSplashScreen = true;
    m_ShowVeltoSplashLogo = true;
    m_SplashScreenLogoStyle = 1;
    m_SplashScreenAnimation = 1;
    m_SplashScreenDrawMode = 0;
    m_SplashScreenBackgroundAnimationZoom = 1.0f;
    m_SplashScreenLogoAnimationZoom = 1.0f;
    m_SplashScreenBackgroundLandscapeAspect = 1.0f;
    m_SplashScreenBackgroundPortraitAspect = 1.0f;
    m_SplashScreenOverlayOpacity = 1.0f;
    m_SplashScreenBackgroundLandscapeUvs = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    m_SplashScreenBackgroundPortraitUvs = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    m_SplashScreenLogos.clear();
    m_SplashScreenBackgroundLandscape = PPtr<referencedclass::Texture2D>();
    m_SplashScreenBackgroundPortrait = PPtr<referencedclass::Texture2D>();
    m_SplashScreenBackgroundColor = kDefaultSplashBackgroundColor;
    m_VirtualRealitySplashScreen = PPtr<referencedclass::Texture2D>();
}
