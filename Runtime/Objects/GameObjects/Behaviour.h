#pragma once

// Behaviour: a component with an enabled switch (m_Enabled). While it is enabled and its game object is
// active in the hierarchy it sits in its update lists (see BehaviourUpdateList.h) and takes part in the
// per-frame calls. The added flag records the membership: it is true exactly when the last evaluation
// found the behaviour enabled on an active game object, and it changes only together with a call of
// AddToUpdateLists or RemoveFromUpdateLists.
//
// A concrete subclass embeds one BehaviourListNode per list it joins and implements the two list
// operations: link its nodes into the lists with its execution order (and register with any manager of
// its kind), and unlink them again:
//
//     void AddToUpdateLists() override
//     {
//         if (BehaviourUpdateList* list = GetFixedUpdateBehaviourList())
//             list->AddBehaviour(m_FixedUpdateNode, -1);
//     }
//     void RemoveFromUpdateLists() override { BehaviourUpdateList::RemoveBehaviour(m_FixedUpdateNode); }
//
// A subclass that overrides CleanupBeforeDelete calls Behaviour's, which takes a behaviour deleted while
// it is still added out of its lists. Main thread only.

#include "Runtime/Objects/GameObjects/Component.h"

#include <cstdint>

class Behaviour : public Component
{
public:
    Behaviour(MemoryLabel label, CreationMode mode);
    ~Behaviour() override = default;

    static TypeRecord s_Type;
    const TypeRecord* GetType() const override { return &s_Type; }
    // Its row's registration with the two class hooks that create and destroy the update lists.
    static void RegisterClass();

    // Brings the list membership in line with the current state.
    void AwakeAfterLoad(int32_t mode) override;
    void CleanupBeforeDelete() override;

    // Leaves the lists when added; m_Enabled is kept.
    void Deactivate(int32_t deactivateMode) override;
    bool HasEnabledState() override { return true; }
    bool GetEnabled() override { return m_Enabled != 0; }
    // Nothing when the value is the current one; otherwise joins or leaves the lists as the game
    // object's state asks.
    void SetEnabled(bool enabled) override;

    // The per-frame calls the update lists make; the defaults do nothing.
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void AddToUpdateLists() = 0;
    virtual void RemoveFromUpdateLists() = 0;

    // The added flag: enabled on a game object active in the hierarchy, at the last evaluation.
    bool IsAddedToUpdateLists() const { return m_IsAdded != 0; }

    // Component's fields, then m_Enabled: one byte, aligned to 4 after it.
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        Component::Serialize(transfer);
        transfer.Transfer(m_Enabled, "m_Enabled", kTypeTreeMetaToggle | kTypeTreeMetaBasic);
        transfer.Align();
    }
    VELTO_DECLARE_SERIALIZE_ENTRY_POINTS

private:
    bool ShouldBeInUpdateLists();
    // Joins or leaves the lists when the state differs from the added flag.
    void UpdateListMembership();

    uint8_t m_Enabled = 1;
    uint8_t m_IsAdded = 0;
};
