#include "Runtime/Serialization/ObjectStore/IScriptCacheBinding.h"

TypeRecord ScriptHolderAttribute::s_Type;
