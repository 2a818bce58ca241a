// VeltoEngine.RuntimeUndo: the editor's undo record. The player keeps none, so each entry returns at
// once without reading what it was given.

#include "artifacts/generated/common/runtime/BindingConvention.h"
#include "artifacts/generated/common/runtime/BindingRegistration.h"

namespace
{
void RuntimeUndo_SetTransformParent(MonoObject*, MonoObject*, MonoString*) {}

void RuntimeUndo_RecordObject(MonoObject*, MonoString*) {}

void RuntimeUndo_RecordObjects(MonoArray*, MonoString*) {}
} // namespace

VELTO_DEFINE_BINDING_REGISTRAR(RegisterRuntimeUndoBindings, VELTO_RUNTIME_UNDO_BINDINGS)
