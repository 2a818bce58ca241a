#include "Runtime/Serialization/TextAsset.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Registration/CoreClassRegistration.h"

TypeRecord TextAsset::s_Type;

TextAsset::TextAsset(MemoryLabel label, CreationMode mode) : NamedObject(label, mode) {}

VELTO_DEFINE_SERIALIZE_ENTRY_POINTS(TextAsset)

void TextAsset::RegisterClass()
{
    RegisterCoreClassOf<TextAsset>("TextAsset", CoreClassFactory::Default);
}

// The object layout the rest of the engine sees on the 32-bit target.
static_assert(sizeof(void*) != 4 || sizeof(TextAsset) == 60, "TextAsset is 60 bytes on the 32-bit target");
