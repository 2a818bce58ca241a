#pragma once

// A module's fixed shader property names: a global made by the module's static initialiser, which asks
// for every name in order. Before the name registry exists the requests wait in its queue and every id
// reads -1; the registry's start names them in queue order. The texts must be string literals.

#include "Runtime/Shaders/PropertyNames/FastPropertyName.h"

#include <cstdint>

// What a group holds, whatever its size.
struct PropertyNameGroupView
{
    const char* const* texts;
    const FastPropertyName* ids;
    uint32_t count;
};

template <uint32_t Count>
class PropertyNameGroup
{
public:
    explicit PropertyNameGroup(const char* const (&texts)[Count]) : m_Texts(texts)
    {
        for (uint32_t i = 0; i < Count; ++i)
            m_Ids[i].SetName(texts[i]);
    }
    PropertyNameGroup(const PropertyNameGroup&) = delete;
    PropertyNameGroup& operator=(const PropertyNameGroup&) = delete;

    const FastPropertyName& operator[](uint32_t index) const { return m_Ids[index]; }
    const char* GetText(uint32_t index) const { return m_Texts[index]; }
    static constexpr uint32_t size() { return Count; }
    PropertyNameGroupView View() const { return PropertyNameGroupView{m_Texts, m_Ids, Count}; }

private:
    const char* const* m_Texts;
    // Filled through the registry's queue, which keeps their addresses: the group never moves.
    FastPropertyName m_Ids[Count];
};
