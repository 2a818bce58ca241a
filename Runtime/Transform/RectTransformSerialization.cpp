// The serialized form of RectTransform: the whole Transform form, then the five layout vectors. Every
// read leaves the rect dirty, so the first GetRect recomputes it. Data stored under the old name
// "m_Position" reaches m_AnchoredPosition through the rename the class-initialise hook registers.

#include "Runtime/Serialization/Transfer/SerializeEntryPoints.h"
#include "Runtime/Transform/RectTransform.h"

template <class TransferFunction>
void RectTransform::Serialize(TransferFunction& transfer)
{
    // The Transform part takes the node's values first when writing.
    Transform::Serialize(transfer);
    transfer.Transfer(m_AnchorMin, "m_AnchorMin");
    transfer.Transfer(m_AnchorMax, "m_AnchorMax");
    transfer.Transfer(m_AnchoredPosition, "m_AnchoredPosition");
    transfer.Transfer(m_SizeDelta, "m_SizeDelta");
    transfer.Transfer(m_Pivot, "m_Pivot");
    if constexpr (TransferFunction::kIsReading)
        SetRectDirty();
}

VELTO_DEFINE_SERIALIZE_ENTRY_POINTS(RectTransform)
