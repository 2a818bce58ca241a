#pragma once

// Edits of a transform's child list (m_Children, in sibling order) shared by the sibling, parenting
// and destruction code. Internal to the transform library.

#include "Runtime/Objects/GameObjects/TransformBase.h"

#include <cstdint>
#include <cstring>

// Removes the entry at index; the later entries move down one place. An index past the end does
// nothing.
inline void EraseChildEntry(TransformBase& parent, uint32_t index)
{
    dynamic_array<TransformBase*>& list = parent.GetChildrenInternal();
    if (index >= list.size())
        return;
    std::memmove(list.data() + index, list.data() + index + 1, (list.size() - index - 1) * sizeof(TransformBase*));
    list.pop_back();
}

// Inserts child at index (at most the size); the entries from index move up one place. The list grows
// as a push does.
inline void InsertChildEntry(TransformBase& parent, uint32_t index, TransformBase* child)
{
    dynamic_array<TransformBase*>& list = parent.GetChildrenInternal();
    list.push_back(child);
    const uint32_t moved = list.size() - 1 - index;
    std::memmove(list.data() + index + 1, list.data() + index, moved * sizeof(TransformBase*));
    list[index] = child;
}
