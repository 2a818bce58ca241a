#pragma once

// A raw text or byte file imported as an asset: one byte string, read and written whole. It may hold
// any bytes, zero bytes included, since its length is stored beside it. Script assets and shader
// programs derive from it.

#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Serialization/Transfer/SerializeEntryPoints.h"

class TextAsset : public NamedObject
{
public:
    static constexpr int32_t kPersistentTypeID = 49;

    TextAsset(MemoryLabel label, CreationMode mode);
    ~TextAsset() override = default;

    static TypeRecord s_Type;
    const TypeRecord* GetType() const override { return &s_Type; }
    void AwakeAfterLoad(int32_t) override {}

    // The string's assignment rules: text the source only refers to is shared, other text copied.
    void SetScript(const EngineString& text) { m_Script = text; }
    const EngineString& GetScript() const { return m_Script; }

    // The name, then m_Script as a string field.
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        NamedObject::Serialize(transfer);
        transfer.Transfer(m_Script, "m_Script", kTypeTreeMetaTextData | kTypeTreeMetaBasic);
    }
    VELTO_DECLARE_SERIALIZE_ENTRY_POINTS

    static void RegisterClass();

private:
    EngineString m_Script{kLabelString};
};
