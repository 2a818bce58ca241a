#include "Tools/BindingGen/BindingDeclarationWriter.h"

#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace
{
constexpr const char* kInternalCall =
    "[global::System.Runtime.CompilerServices.MethodImpl(global::System.Runtime.CompilerServices.MethodImplOptions."
    "InternalCall)]";

struct ManagedClass
{
    std::string nameSpace;
    // Outermost first.
    std::vector<std::string> nesting;
    std::vector<const BindingDescriptor*> rows;
};

std::string TypeText(const BindingTypeInfo& type)
{
    return std::string(type.modifier) + type.csharp;
}

std::vector<std::string> SplitNames(std::string_view names)
{
    std::vector<std::string> result;
    while (!names.empty())
    {
        const size_t comma = names.find(',');
        std::string_view name = names.substr(0, comma);
        while (!name.empty() && name.front() == ' ')
            name.remove_prefix(1);
        while (!name.empty() && name.back() == ' ')
            name.remove_suffix(1);
        result.emplace_back(name);
        if (comma == std::string_view::npos)
            break;
        names.remove_prefix(comma + 1);
    }
    return result;
}

// "get_" or "set_" rows (not "INTERNAL_get_"): the property name, else empty.
std::string_view PropertyName(const BindingDescriptor& row, bool& getter)
{
    std::string_view method = row.methodName;
    getter = method.substr(0, 4) == "get_";
    if (getter || method.substr(0, 4) == "set_")
        return method.substr(4);
    return {};
}

bool SplitClassName(const char* fullName, ManagedClass& managedClass)
{
    std::string_view name = fullName;
    std::vector<std::string_view> parts;
    for (size_t slash; (slash = name.find('/')) != std::string_view::npos; name.remove_prefix(slash + 1))
        parts.push_back(name.substr(0, slash));
    parts.push_back(name);
    const size_t dot = parts[0].rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == parts[0].size())
        return false;
    managedClass.nameSpace = std::string(parts[0].substr(0, dot));
    managedClass.nesting.emplace_back(parts[0].substr(dot + 1));
    for (size_t i = 1; i < parts.size(); ++i)
    {
        if (parts[i].empty())
            return false;
        managedClass.nesting.emplace_back(parts[i]);
    }
    return true;
}

// A ".ctor" row is the class's constructor: no result type, the class's own name.
void WriteMethod(const BindingDescriptor& row, const std::string& className, const std::string& indent,
                 std::string& text)
{
    std::vector<std::string> names = SplitNames(row.parameterNames);
    if (row.structureResult)
        names.emplace_back("value");
    const bool constructor = std::strcmp(row.methodName, ".ctor") == 0;
    text += indent + kInternalCall + "\n" + indent + BindingAccessKeyword(row.access) +
            (row.kind == BindingKind::Static ? " static" : "") + " extern " +
            (constructor ? className : TypeText(row.result) + " " + row.methodName) + "(";
    for (uint32_t i = 0; i < row.parameterCount; ++i)
        text += (i == 0 ? "" : ", ") + TypeText(row.parameters[i]) + " " + names[i];
    text += ");\n";
}

bool WriteProperty(const std::vector<const BindingDescriptor*>& rows, size_t first, std::string_view property,
                   const std::string& indent, std::set<std::string>& written, std::string& text, std::string& error)
{
    const BindingDescriptor* getter = nullptr;
    const BindingDescriptor* setter = nullptr;
    for (size_t i = first; i < rows.size(); ++i)
    {
        bool isGetter = false;
        if (PropertyName(*rows[i], isGetter) != property)
            continue;
        (isGetter ? getter : setter) = rows[i];
    }
    const std::string where = std::string(rows[first]->className) + "::" + std::string(property);
    if ((getter != nullptr && getter->parameterCount != 0) || (setter != nullptr && setter->parameterCount != 1))
    {
        error = where + ": a getter takes no parameter and a setter one";
        return false;
    }
    const std::string type = getter != nullptr ? TypeText(getter->result) : TypeText(setter->parameters[0]);
    const BindingDescriptor& any = getter != nullptr ? *getter : *setter;
    if (getter != nullptr && setter != nullptr &&
        (type != TypeText(setter->parameters[0]) || getter->access != setter->access || getter->kind != setter->kind))
    {
        error = where + ": the getter and the setter differ in type, access or kind";
        return false;
    }
    written.insert(std::string(property));
    text += indent + BindingAccessKeyword(any.access) + (any.kind == BindingKind::Static ? " static" : "") +
            " extern " + type + " " + std::string(property) + "\n" + indent + "{\n";
    if (getter != nullptr)
        text += indent + "    " + kInternalCall + "\n" + indent + "    get;\n";
    if (setter != nullptr)
        text += indent + "    " + kInternalCall + "\n" + indent + "    set;\n";
    text += indent + "}\n";
    return true;
}

// The reflection names of the structures the rows pass or return: those classes are declared as structs
// (a partial declaration must be of the same kind as the rest of the type).
std::set<std::string> StructureNames(const BindingFamilyDescriptor* families, uint32_t familyCount)
{
    std::set<std::string> names;
    for (uint32_t f = 0; f < familyCount; ++f)
    {
        for (uint32_t r = 0; r < families[f].count; ++r)
        {
            const BindingDescriptor& row = families[f].rows[r];
            if (row.result.namesStructure)
                names.insert(row.result.runtime);
            for (uint32_t i = 0; i < row.parameterCount; ++i)
                if (row.parameters[i].namesStructure)
                    names.insert(row.parameters[i].runtime);
        }
    }
    return names;
}

bool WriteClass(const ManagedClass& managedClass, const std::set<std::string>& structures, std::string& text,
                std::string& error)
{
    text += "namespace " + managedClass.nameSpace + "\n{\n";
    std::string indent = "    ";
    std::string fullName = managedClass.nameSpace;
    for (size_t level = 0; level < managedClass.nesting.size(); ++level)
    {
        const std::string& name = managedClass.nesting[level];
        fullName += (level == 0 ? "." : "/") + name;
        const char* kind = structures.count(fullName) != 0 ? "partial struct " : "partial class ";
        text += indent + kind + name + "\n" + indent + "{\n";
        indent += "    ";
    }
    std::set<std::string> properties;
    for (size_t i = 0; i < managedClass.rows.size(); ++i)
    {
        const BindingDescriptor& row = *managedClass.rows[i];
        bool getter = false;
        const std::string_view property = PropertyName(row, getter);
        if (std::strcmp(row.methodName, ".ctor") == 0 &&
            (row.kind != BindingKind::Instance || std::strcmp(row.result.csharp, "void") != 0))
        {
            error = std::string(row.className) + "::.ctor: a constructor is an instance row without result";
            return false;
        }
        if (property.empty())
            WriteMethod(row, managedClass.nesting.back(), indent, text);
        else if (properties.count(std::string(property)) == 0 &&
                 !WriteProperty(managedClass.rows, i, property, indent, properties, text, error))
            return false;
    }
    for (size_t i = managedClass.nesting.size(); i-- > 0;)
    {
        indent.resize(indent.size() - 4);
        text += indent + "}\n";
    }
    text += "}\n";
    return true;
}
} // namespace

bool WriteBindingDeclarations(const BindingFamilyDescriptor* families, uint32_t familyCount, std::string& text,
                              std::string& error)
{
    std::vector<ManagedClass> classes;
    std::vector<std::string> classNames;
    std::set<std::string> registrars;
    for (uint32_t f = 0; f < familyCount; ++f)
    {
        if (!registrars.insert(families[f].registrar).second)
            continue;
        for (uint32_t r = 0; r < families[f].count; ++r)
        {
            const BindingDescriptor& row = families[f].rows[r];
            size_t index = 0;
            while (index < classNames.size() && classNames[index] != row.className)
                ++index;
            if (index == classNames.size())
            {
                ManagedClass managedClass;
                if (!SplitClassName(row.className, managedClass))
                {
                    error = std::string(row.className) + ": a class name is a namespace, a dot and the class";
                    return false;
                }
                classNames.emplace_back(row.className);
                classes.push_back(std::move(managedClass));
            }
            classes[index].rows.push_back(&row);
        }
    }
    text = "// Generated by Tools/BindingGen from the binding list "
           "(artifacts/generated/common/runtime/BindingList.h); do not edit.\n";
    const std::set<std::string> structures = StructureNames(families, familyCount);
    for (const ManagedClass& managedClass : classes)
    {
        text += "\n";
        if (!WriteClass(managedClass, structures, text, error))
            return false;
    }
    return true;
}
