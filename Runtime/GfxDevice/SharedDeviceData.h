#pragma once

// Data the main thread hands to the device that both sides may still read for a while: a mesh's data block,
// a texture's image data and a shader property table. Each carries its memory label and a count of holders;
// the device's release slots drop one reference, and whichever thread drops the last destroys the object
// and frees it under its label. The mesh, texture and material code derive their records from these and
// free what they own (a mesh's arrays and vertex data, a texture's pixel block) in their destructors.

#include "Runtime/Core/Memory/AtomicRefCounted.h"

class SharedMeshData : public AtomicRefCounted
{
protected:
    using AtomicRefCounted::AtomicRefCounted;
};

class SharedTextureData : public AtomicRefCounted
{
protected:
    using AtomicRefCounted::AtomicRefCounted;
};

class ShaderPropertyTable : public AtomicRefCounted
{
protected:
    using AtomicRefCounted::AtomicRefCounted;
};
