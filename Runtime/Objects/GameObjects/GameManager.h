#pragma once

// The root of every engine-wide or per-scene service that is also a serialized settings object. There
// is at most one manager of each kind; code finds it through its slot of the manager table. A manager
// leaves the table when the object system deletes it, so no slot ever holds a deleted manager.
// Abstract: its factory produces nothing.

#include "Runtime/Objects/Object.h"

class GameManager : public Object
{
public:
    GameManager(MemoryLabel label, CreationMode mode) : Object(label) { (void)mode; }
    ~GameManager() override = default;

    static TypeRecord s_Type;
    const TypeRecord* GetType() const override { return &s_Type; }
    void CleanupBeforeDelete() override { RemoveFromManagerTable(); }

    // Whether a per-scene manager has data worth keeping; asked only when the scene managers are collected.
    virtual bool IsInUse() const { return true; }
    // Called on the legacy network managers when the player is asked to quit.
    virtual void HandleApplicationQuit() {}
    // Called once per playing frame on the legacy network managers.
    virtual void UpdateEachFrame() {}

    // Empties every slot that holds this manager.
    void RemoveFromManagerTable();

    static void RegisterClass();
};
