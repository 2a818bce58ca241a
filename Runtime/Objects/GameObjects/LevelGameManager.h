#pragma once

// The base of the managers of the current scene (manager-table slots 24 to 27), which scene loading
// stores into the table. Named after its class like every manager; its serialized form is the root
// field alone. Abstract.

#include "Runtime/Objects/GameObjects/GameManager.h"
#include "Runtime/Serialization/Transfer/SerializeEntryPoints.h"

class LevelGameManager : public GameManager
{
public:
    LevelGameManager(MemoryLabel label, CreationMode mode) : GameManager(label, mode) {}
    ~LevelGameManager() override = default;

    static TypeRecord s_Type;
    const TypeRecord* GetType() const override { return &s_Type; }
    const char* GetName() const override { return GetType()->name; }

    template <class TransferFunction>
    void Serialize(TransferFunction&)
    {
    }
    VELTO_DECLARE_SERIALIZE_ENTRY_POINTS

    static void RegisterClass();
};
