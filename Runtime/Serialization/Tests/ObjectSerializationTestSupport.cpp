#include "Runtime/Serialization/Tests/ObjectSerializationTestSupport.h"

namespace serialtest
{
VELTO_DEFINE_SERIALIZE_ENTRY_POINTS(SerialThing)
VELTO_DEFINE_SERIALIZE_ENTRY_POINTS(SerialPart)
VELTO_DEFINE_SERIALIZE_ENTRY_POINTS(SerialScripted)
} // namespace serialtest
