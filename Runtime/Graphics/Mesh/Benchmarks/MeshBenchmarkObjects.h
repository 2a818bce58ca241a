#pragma once

// A mesh as the benchmarks make one: under the base-object label, outside any object store.

#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Graphics/Mesh/Mesh.h"

#include <new>

inline Mesh* NewMesh()
{
    void* memory = MallocWithLabel(sizeof(Mesh), 16, kLabelBaseObject);
    return new (memory) Mesh(kLabelBaseObject, kCreateDefault);
}

inline void DeleteMesh(Mesh* mesh)
{
    mesh->~Mesh();
    FreeWithLabel(mesh, kLabelBaseObject);
}
