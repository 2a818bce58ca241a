#pragma once

// References to classes this build may not hold yet, typed for the type tree, which only reads the
// referenced class's name: a PPtr to one of these is "PPtr<Name>". Nothing else of the class is used.

struct ReferencedClassName
{
    const char* name;
};
namespace referencedclass
{
struct Texture2D
{
    static constexpr ReferencedClassName s_Type{"Texture2D"};
};
struct Sprite
{
    static constexpr ReferencedClassName s_Type{"Sprite"};
};
} // namespace referencedclass
