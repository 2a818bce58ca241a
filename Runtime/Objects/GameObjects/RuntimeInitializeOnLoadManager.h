#pragma once

// The static script methods a game lists to run once at start: one stage before the objects of the
// first scene wake up, one after that scene has loaded, the engine's own methods first in each. The
// lists come with the global settings file; the player only reads them, finds each method by name
// through the script bridge and calls it. A method or class that cannot be found is skipped, an
// exception is logged, and the run goes on either way.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/LabelledStlAllocator.h"
#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Objects/GameObjects/GlobalGameManager.h"

#include <cstdint>
#include <vector>

class AwakeQueue;
class Scene;

// Any stage value but Before runs the After stage.
constexpr int32_t kInitializeOnLoadAfter = 0;
constexpr int32_t kInitializeOnLoadBefore = 1;

class RuntimeInitializeOnLoadManager : public GlobalGameManager
{
public:
    struct ClassInfo
    {
        int32_t m_AssemblyNameIndex = 0;
        int32_t m_NamespaceIndex = 0;
        EngineString m_ClassName;
        int32_t m_NumOfMethods = 0;
        int32_t m_MethodIndex = 0;
        bool m_IsVeltoClass = false;

        static const char* GetSerializedTypeName() { return "ClassInfo"; }
        template <class TransferFunction>
        void Serialize(TransferFunction& transfer)
        {
            transfer.Transfer(m_AssemblyNameIndex, "m_AssemblyNameIndex");
            transfer.Transfer(m_NamespaceIndex, "m_NamespaceIndex");
            transfer.Align();
            transfer.Transfer(m_ClassName, "m_ClassName");
            transfer.Align();
            transfer.Transfer(m_NumOfMethods, "m_NumOfMethods");
            transfer.Transfer(m_MethodIndex, "m_MethodIndex");
            transfer.Align();
            transfer.Transfer(m_IsVeltoClass, "m_IsVeltoClass");
            transfer.Align();
        }
    };

    struct ClassMethodInfo
    {
        int32_t m_ClassIndex = 0;
        EngineString m_MethodName;
        int32_t m_OrderNumber = 0;

        static const char* GetSerializedTypeName() { return "ClassMethodInfo"; }
        template <class TransferFunction>
        void Serialize(TransferFunction& transfer)
        {
            transfer.Transfer(m_ClassIndex, "m_ClassIndex");
            transfer.Transfer(m_MethodName, "m_MethodName");
            transfer.Align();
            transfer.Transfer(m_OrderNumber, "m_OrderNumber");
            transfer.Align();
        }
    };

    RuntimeInitializeOnLoadManager(MemoryLabel label, CreationMode mode) : GlobalGameManager(label, mode) {}
    ~RuntimeInitializeOnLoadManager() override = default;

    static TypeRecord s_Type;
    const TypeRecord* GetType() const override { return &s_Type; }
    // The lists are used as loaded.
    void AwakeAfterLoad(int32_t) override {}

    // Before runs the engine's then the game's Before list; every other value the After lists.
    void ExecuteInitializeOnLoad(int32_t stage);
    // Calls the methods the indices name, in order, working on a copy of the list.
    void ExecuteMethods(const dynamic_array<int32_t>& methodIndices);

    // Version 1; the arrays of the stored form, in order.
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer);
    VELTO_DECLARE_SERIALIZE_ENTRY_POINTS

    static void RegisterClass();

    template <typename T>
    using Array = std::vector<T, LabelledStlAllocator<T, kLabelManager>>;
    Array<EngineString> m_AssemblyNames;
    Array<EngineString> m_NamespaceNames;
    Array<ClassInfo> m_ClassInfos;
    Array<ClassMethodInfo> m_ClassMethodInfos;
    dynamic_array<int32_t> m_BeforeVeltoMethodExecutionOrders{kLabelManager};
    dynamic_array<int32_t> m_AfterVeltoMethodExecutionOrders{kLabelManager};
    dynamic_array<int32_t> m_BeforeMethodExecutionOrders{kLabelManager};
    dynamic_array<int32_t> m_AfterMethodExecutionOrders{kLabelManager};

private:
    static void InitializeClass();
    static void CleanupClass();
    void CallMethod(int32_t methodIndex) const;
};

// The manager of slot 18, or null.
RuntimeInitializeOnLoadManager* GetRuntimeInitializeOnLoadManager();

// The scene loader's call before a loaded scene's objects wake up: the Before stage, for the first
// scene of the player (load mode 2) and load mode 4 only.
void RunBeforeStageMethods(Scene& scene, AwakeQueue& awakeQueue, int32_t loadMode);
