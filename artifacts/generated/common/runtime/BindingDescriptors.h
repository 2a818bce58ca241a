#pragma once

// The binding list as data, without the bodies: per row the managed class and method, access, kind and
// the managed parameter and result types as C# and as reflection spells them, with a structure result
// of an "INTERNAL_" or "_Injected" method turned into its trailing out parameter ("value") as the
// managed declaration has it. Tools/BindingGen prints the engine assembly's declarations from this; the
// match test compares it with the built assembly. Everything here is compile-time data.

#include "artifacts/generated/common/runtime/BindingList.h"
#include "artifacts/generated/common/runtime/BindingTypes.h"
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"

#include <array>
#include <cstdint>

struct BindingTypeInfo
{
    // "", "ref " or "out ".
    const char* modifier;
    const char* csharp;
    const char* runtime;
    // "&" for out and ref, else "".
    const char* runtimeSuffix;
    // The type, or the variable an out or ref names, is a managed structure: its class is declared a struct.
    bool namesStructure;
};

// The C# keyword of the access.
constexpr const char* BindingAccessKeyword(BindingAccess access)
{
    switch (access)
    {
    case BindingAccess::Public:
        return "public";
    case BindingAccess::Internal:
        return "internal";
    case BindingAccess::Private:
        break;
    }
    return "private";
}

struct BindingDescriptor
{
    const char* className;
    const char* methodName;
    // "Class::Method", as registered.
    const char* registeredName;
    BindingAccess access;
    BindingKind kind;
    BindingTypeInfo result;
    const BindingTypeInfo* parameters;
    uint32_t parameterCount;
    // Comma-separated, without the trailing out parameter of a structure result.
    const char* parameterNames;
    bool structureResult;
};

struct BindingFamilyDescriptor
{
    uint32_t entry;
    const char* registrar;
    const BindingDescriptor* rows;
    uint32_t count;
};

namespace detail
{
template <class T>
constexpr BindingTypeInfo TypeInfoOf()
{
    return BindingTypeInfo{T::kModifier, T::kCSharp, T::kRuntime, T::kRuntimeSuffix, T::kNamesStructure};
}

template <class Signature, bool StructureResult>
struct ManagedParameterList;
template <class R, class... P>
struct ManagedParameterList<R(P...), false>
{
    static constexpr std::array<BindingTypeInfo, sizeof...(P)> kValues{{TypeInfoOf<P>()...}};
    static constexpr BindingTypeInfo kResult = TypeInfoOf<R>();
};
template <class R, class... P>
struct ManagedParameterList<R(P...), true>
{
    static constexpr std::array<BindingTypeInfo, sizeof...(P) + 1> kValues{
        {TypeInfoOf<P>()..., TypeInfoOf<managed::Out<R>>()}};
    static constexpr BindingTypeInfo kResult = TypeInfoOf<managed::Void>();
};
template <class Signature>
using ManagedParametersOf = ManagedParameterList<Signature, BindingResultType<Signature>::kStructure>;
} // namespace detail

#define VELTO_BINDING_DESCRIPTOR_ROW(Class, Method, Access, Kind, Signature, Names, Function)                          \
    BindingDescriptor{Class,                                                                                           \
                      Method,                                                                                          \
                      Class "::" Method,                                                                               \
                      BindingAccess::Access,                                                                           \
                      BindingKind::Kind,                                                                               \
                      ::detail::ManagedParametersOf<Signature>::kResult,                                               \
                      ::detail::ManagedParametersOf<Signature>::kValues.data(),                                        \
                      uint32_t(::detail::ManagedParametersOf<Signature>::kValues.size()),                              \
                      Names,                                                                                           \
                      ::BindingResultType<Signature>::kStructure},

// One array of rows per built entry (entries 4 and 8 hold equal arrays).
#define VELTO_BINDING_ENTRY_ROWS(entry, registrar, ROWS)                                                               \
    inline constexpr BindingDescriptor kEntry##entry##Rows[] = {ROWS(VELTO_BINDING_DESCRIPTOR_ROW)};
#define VELTO_BINDING_NO_ENTRY_ROWS(entry, registrar)
namespace managed
{
VELTO_CORE_BINDING_REGISTRARS(VELTO_BINDING_ENTRY_ROWS, VELTO_BINDING_NO_ENTRY_ROWS)
} // namespace managed

#define VELTO_BINDING_BUILT_ENTRY(entry, registrar, ROWS)                                                              \
    BindingFamilyDescriptor{entry, #registrar, managed::kEntry##entry##Rows,                                           \
                            uint32_t(sizeof(managed::kEntry##entry##Rows) / sizeof(BindingDescriptor))},
#define VELTO_BINDING_EMPTY_ENTRY(entry, registrar) BindingFamilyDescriptor{entry, #registrar, nullptr, 0},

// The 78 entries of the core table, in order, each with the rows its registrar registers.
inline constexpr BindingFamilyDescriptor kCoreBindingFamilies[] = {
    VELTO_CORE_BINDING_REGISTRARS(VELTO_BINDING_BUILT_ENTRY, VELTO_BINDING_EMPTY_ENTRY)};
static_assert(sizeof(kCoreBindingFamilies) / sizeof(BindingFamilyDescriptor) == kCoreBindingRegistrarCount,
              "the core table has 78 entries");

// The families that modules register from their own registrars, each under its module row.
namespace managed
{
inline constexpr BindingDescriptor kJsonUtilityRows[] = {VELTO_JSON_UTILITY_BINDINGS(VELTO_BINDING_DESCRIPTOR_ROW)};
} // namespace managed
inline constexpr BindingFamilyDescriptor kModuleBindingFamilies[] = {
    BindingFamilyDescriptor{32, "RegisterJsonUtilityBindings", managed::kJsonUtilityRows,
                            uint32_t(sizeof(managed::kJsonUtilityRows) / sizeof(BindingDescriptor))},
};
constexpr uint32_t kModuleBindingFamilyCount = sizeof(kModuleBindingFamilies) / sizeof(BindingFamilyDescriptor);
