#pragma once

// The common base of game objects, components and named objects. It carries no data in the player;
// it is abstract, so its factory produces nothing.

#include "Runtime/Objects/Object.h"

class EditorExtension : public Object
{
public:
    EditorExtension(MemoryLabel label, CreationMode mode) : Object(label) { (void)mode; }
    ~EditorExtension() override = default;

    static TypeRecord s_Type;
    const TypeRecord* GetType() const override { return &s_Type; }

    // Its registration function, installed into its core class row.
    static void RegisterClass();
};
