#include "Runtime/Loading/PreloadData.h"

#include "Runtime/Objects/GameObjects/TransferVector.h"
#include "Runtime/Objects/Registration/CoreClassRegistration.h"

TypeRecord PreloadData::s_Type;

PreloadData::PreloadData(MemoryLabel label, CreationMode mode) : NamedObject(label, mode), m_Assets(kLabelDynamicArray)
{
}

PreloadData::~PreloadData() = default;

void PreloadData::GetAssetInstanceIDs(dynamic_array<InstanceID>& ids) const
{
    ids.resize_uninitialized(m_Assets.size());
    for (uint32_t i = 0; i < m_Assets.size(); ++i)
        ids[i] = m_Assets[i].GetInstanceID();
}

template <class TransferFunction>
void PreloadData::Serialize(TransferFunction& transfer)
{
    NamedObject::Serialize(transfer);
    transfer.Transfer(m_Assets, "m_Assets");
    // Each name is stored as at least its 4-byte length; the remapper visits none.
    TransferVector(transfer, m_Dependencies, "m_Dependencies", 4);
}

VELTO_DEFINE_SERIALIZE_ENTRY_POINTS(PreloadData)

void PreloadData::RegisterClass()
{
    RegisterCoreClassOf<PreloadData>("PreloadData", CoreClassFactory::Default);
}
