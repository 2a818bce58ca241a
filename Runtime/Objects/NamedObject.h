#pragma once

// The base of every asset class: an object with a name, serialized as m_Name (the first field of
// every asset). The name is never null; an unnamed object has the empty text. Abstract: its factory
// produces nothing.

#include "Runtime/Core/Text/SharedString.h"
#include "Runtime/Objects/EditorExtension.h"

class NamedObject : public EditorExtension
{
public:
    // The name starts as the shared empty text; names set later are counted under the object's label.
    NamedObject(MemoryLabel label, CreationMode mode);
    ~NamedObject() override = default;

    static TypeRecord s_Type;
    const TypeRecord* GetType() const override { return &s_Type; }

    const char* GetName() const override { return m_Name.c_str(); }
    // The same text byte for byte changes nothing, so a shared name stays as it is.
    void SetName(const char* name) override;
    const SharedString& GetSharedName() const { return m_Name; }

    // Object's part (nothing), then m_Name as a string field with meta flag 1; the visitor's string
    // transfer checks a stored length against the bytes left before it allocates.
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(m_Name, "m_Name", kNameMetaFlags);
    }

    static void RegisterClass();

private:
    static constexpr int32_t kNameMetaFlags = 1;

    // One word: the name's text is shared between objects and the common-string table.
    SharedString m_Name;
};
