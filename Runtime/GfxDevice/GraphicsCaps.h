#pragma once

// The capabilities record the back end fills at start-up; the base device reads the few answers its
// default behaviour depends on.

#include <cstdint>
#include <string>

struct GraphicsCaps
{
    int32_t activeTier = 0;
    int32_t maxRenderTextureSize = 0;
    bool usesOpenGLTextureCoords = false;
    bool usesReversedZBuffer = false;
    bool swapsColorBytes = false;
    bool hasSpecialLoadStore = false;

    std::string rendererString;
    std::string vendorString;
    std::string driverVersionString;
    std::string fixedVersionString;
    std::string driverLibraryString;

    // The five description strings live until the main device is destroyed.
    void ReleaseStrings();
};

GraphicsCaps& GetGraphicsCaps();
