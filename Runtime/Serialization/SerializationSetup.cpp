#include "Runtime/Serialization/SerializationSetup.h"

#include "Runtime/Objects/Registration/CoreClassTable.h"
#include "Runtime/Serialization/TextAsset.h"

void SetupSerializationLibrary()
{
    InstallCoreClassRegistration("TextAsset", &TextAsset::s_Type, &TextAsset::RegisterClass);
}
