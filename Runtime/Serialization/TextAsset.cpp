#include "Runtime/Serialization/TextAsset.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"

TypeRecord TextAsset::s_Type;

TextAsset::TextAsset(MemoryLabel label, CreationMode mode) : NamedObject(label, mode) {}

VELTO_DEFINE_SERIALIZE_ENTRY_POINTS(TextAsset)

void TextAsset::RegisterClass()
{
    TypeRegistration registration = MakeCoreClassRegistration(*FindCoreClassRow("TextAsset"));
    // The factory allocates exactly the registered size.
    registration.fields.factory = DefaultObjectFactory<TextAsset>;
    registration.fields.size = int32_t(sizeof(TextAsset));
    ClassRegistry::RegisterType(registration);
}

// The object layout the rest of the engine sees on the 32-bit target.
static_assert(sizeof(void*) != 4 || sizeof(TextAsset) == 60, "TextAsset is 60 bytes on the 32-bit target");
