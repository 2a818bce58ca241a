#pragma once

// The entry points of the script-field transfer, one per visitor: the class's command list for the
// visitor's key (the byte-swapping reader builds a temporary one each call) run over the instance. They
// run on the calling thread, which must be attached to the scripting runtime, and take no lock.

#include "Runtime/Mono/MonoTypes.h"
#include "Runtime/Serialization/Transfer/ConvertingReader.h"
#include "Runtime/Serialization/Transfer/DirectReader.h"
#include "Runtime/Serialization/Transfer/DirectWriter.h"
#include "Runtime/Serialization/Transfer/ReferenceRemapper.h"
#include "Runtime/Serialization/Transfer/TypeTreeBuilder.h"

struct MonoScriptCache;

void TransferScriptFields(TypeTreeBuilder& builder, MonoObject* instance, MonoClass* klass, MonoScriptCache* cache);
void TransferScriptFields(DirectReader& reader, MonoObject* instance, MonoClass* klass, MonoScriptCache* cache);
void TransferScriptFields(SwappingDirectReader& reader, MonoObject* instance, MonoClass* klass, MonoScriptCache* cache);
void TransferScriptFields(DirectWriter& writer, MonoObject* instance, MonoClass* klass, MonoScriptCache* cache);
void TransferScriptFields(ConvertingReader& reader, MonoObject* instance, MonoClass* klass, MonoScriptCache* cache);
void TransferScriptFields(ReferenceRemapper& remapper, MonoObject* instance, MonoClass* klass, MonoScriptCache* cache);

// Installs the script-field transfer for the scripting layer (and frees nothing it installed before).
void SetupScriptFieldsLibrary();
void ShutdownScriptFieldsLibrary();
