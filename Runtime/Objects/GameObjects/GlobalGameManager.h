#pragma once

// The base of the project-wide managers (manager-table slots 0 to 23), loaded from the global settings
// file at start-up. A manager is always named after its class; setting a name changes nothing. Its
// serialized form is the root field alone: each subclass adds its own fields. Abstract.

#include "Runtime/Objects/GameObjects/GameManager.h"
#include "Runtime/Serialization/Transfer/SerializeEntryPoints.h"

class GlobalGameManager : public GameManager
{
public:
    GlobalGameManager(MemoryLabel label, CreationMode mode) : GameManager(label, mode) {}
    ~GlobalGameManager() override = default;

    static TypeRecord s_Type;
    const TypeRecord* GetType() const override { return &s_Type; }
    const char* GetName() const override { return GetType()->name; }

    // Object's part, which holds nothing.
    template <class TransferFunction>
    void Serialize(TransferFunction&)
    {
    }
    VELTO_DECLARE_SERIALIZE_ENTRY_POINTS

    static void RegisterClass();
};
