#pragma once

// A family's registrar over two static tables built from its rows of the binding list: the names
// ("Namespace.Class::Method", ended by a null pointer) and, in the same order, the entries the runtime
// calls. Every entry is the body wrapped in the scripting layer's internal-call thunk, so a raise in a
// body unwinds through C++ destructors and reaches the runtime as a pending exception after the call
// returns; no body calls the runtime's own raise.
//
// A family's source file defines its bodies and then
//
//     VELTO_DEFINE_BINDING_REGISTRAR(RegisterTimeBindings, VELTO_TIME_BINDINGS)
//
// which checks every body against the native signature of its row at compile time.

#include "Runtime/Mono/ManagedExceptions.h"
#include "artifacts/generated/common/runtime/BindingList.h"
#include "artifacts/generated/common/runtime/BindingTypes.h"
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"

// Hands names[i] and functions[i] to the runtime for every i before the null name.
void RegisterBindingTable(const char* const* names, const void* const* functions);

// The thunk of a body, as the runtime calls it.
template <auto Function>
inline constexpr auto kBindingThunk = &detail::InternalCallThunk<Function, decltype(Function)>::Call;

#define VELTO_BINDING_CHECK_ROW(Class, Method, Access, Kind, Signature, Names, Function)                               \
    VELTO_CHECK_BINDING_SIGNATURE(Method, BindingKind::Kind, Signature, Names, Function)
#define VELTO_BINDING_NAME_ROW(Class, Method, Access, Kind, Signature, Names, Function) Class "::" Method,
#define VELTO_BINDING_FUNCTION_ROW(Class, Method, Access, Kind, Signature, Names, Function)                            \
    reinterpret_cast<const void*>(kBindingThunk<&Function>),

// The rows are expanded inside namespace managed, where the signature tags are found.
#define VELTO_DEFINE_BINDING_REGISTRAR(Registrar, ROWS)                                                                \
    namespace managed                                                                                                  \
    {                                                                                                                  \
    ROWS(VELTO_BINDING_CHECK_ROW)                                                                                      \
    const char* const k##Registrar##Names[] = {ROWS(VELTO_BINDING_NAME_ROW) nullptr};                                  \
    const void* const k##Registrar##Functions[] = {ROWS(VELTO_BINDING_FUNCTION_ROW) nullptr};                          \
    }                                                                                                                  \
    void Registrar()                                                                                                   \
    {                                                                                                                  \
        RegisterBindingTable(managed::k##Registrar##Names, managed::k##Registrar##Functions);                          \
    }
