#include "Runtime/Serialization/Tests/StoreFileFixture.h"

namespace storetest
{
VELTO_DEFINE_SERIALIZE_ENTRY_POINTS(StoredValue)
VELTO_DEFINE_SERIALIZE_ENTRY_POINTS(StoredOwner)
} // namespace storetest
