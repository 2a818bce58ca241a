#pragma once

// The vertex layouts the rendering modules draw with (sprites, cameras, particles, text, legacy
// particles). Until those modules have folders of their own their requests live here.

#include "Runtime/Graphics/Formats/VertexFormatRequest.h"

// Sprites: position, colour and uv; with normals; with tangents; with both.
extern StaticVertexFormatRequest g_SpriteVertexFormat;
extern StaticVertexFormatRequest g_SpriteNormalVertexFormat;
extern StaticVertexFormatRequest g_SpriteTangentVertexFormat;
extern StaticVertexFormatRequest g_SpriteNormalTangentVertexFormat;
// Cameras: lens flares, the skybox, screen-space GUI textures and halos.
extern StaticVertexFormatRequest g_LensFlareVertexFormat;
extern StaticVertexFormatRequest g_SkyboxVertexFormat;
extern StaticVertexFormatRequest g_GUITextureVertexFormat;
extern StaticVertexFormatRequest g_HaloVertexFormat;
// Particle rendering: billboards and meshes.
extern StaticVertexFormatRequest g_ParticleVertexFormat;
extern StaticVertexFormatRequest g_ParticleMeshVertexFormat;
// Fonts and text.
extern StaticVertexFormatRequest g_TextVertexFormat;
// Legacy particles.
extern StaticVertexFormatRequest g_LegacyParticleVertexFormat;
