#include "Runtime/Mono/ScriptImageLookups.h"

#include "Runtime/Mono/MonoFunctionTable.h"
#include "Runtime/Mono/MonoManager.h"

#define g_Mono g_MonoFunctions

MonoClass* FindClassInScriptImages(const MonoManager& manager, const char* className, const char* nameSpace)
{
    if (MonoClass* klass = g_Mono.mono_class_from_name(g_Mono.mono_get_corlib(), nameSpace, className))
        return klass;
    for (MonoImage* image : manager.GetImages())
    {
        if (image == nullptr)
            continue;
        if (MonoClass* klass = g_Mono.mono_class_from_name(image, nameSpace, className))
            return klass;
    }
    return nullptr;
}

MonoClass* FindClassInScriptImagesIgnoreCase(const MonoManager& manager, const char* className, const char* nameSpace)
{
    for (MonoImage* image : manager.GetImages())
    {
        if (image == nullptr)
            continue;
        if (MonoClass* klass = g_Mono.mono_class_from_name_case(image, nameSpace, className))
            return klass;
    }
    return nullptr;
}

MonoAssembly* GetScriptImageAssembly(const MonoManager& manager, int32_t index)
{
    if (index < 0 || uint32_t(index) >= manager.GetImages().size() || manager.GetImages()[index] == nullptr)
        return nullptr;
    return g_Mono.mono_image_get_assembly(manager.GetImages()[index]);
}

MonoMethod* FindMethodInImage(MonoImage* image, const char* className, const char* nameSpace, const char* methodName)
{
    MonoClass* klass = g_Mono.mono_class_from_name(image, nameSpace, className);
    return klass != nullptr ? g_Mono.mono_class_get_method_from_name(klass, methodName, -1) : nullptr;
}

MonoMethod* FindMethodByName(const char* nameSpace, const char* className, const char* methodName)
{
    MonoManager* manager = GetMonoManager();
    MonoClass* klass = manager != nullptr ? FindClassInScriptImages(*manager, className, nameSpace) : nullptr;
    return klass != nullptr ? g_Mono.mono_class_get_method_from_name(klass, methodName, -1) : nullptr;
}

MonoMethod* FindEngineMethodByName(const char* className, const char* methodName)
{
    MonoManager* manager = GetMonoManager();
    if (manager == nullptr)
        return nullptr;
    for (const char* nameSpace : {"VeltoEngine", "VeltoEditor", "VeltoEditorInternal"})
    {
        if (MonoClass* klass = FindClassInScriptImages(*manager, className, nameSpace))
            return g_Mono.mono_class_get_method_from_name(klass, methodName, -1);
    }
    return nullptr;
}
