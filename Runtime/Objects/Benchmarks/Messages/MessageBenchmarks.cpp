// Message dispatch beside the virtual calls it replaces: delivery to a game object's ten components,
// of which one handles the message, against one virtual call per component; and a send to an object
// whose class does not handle the message, against one empty virtual call.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/Messages/ComponentMessageDelivery.h"
#include "Runtime/Objects/Messages/MessageDispatchTable.h"
#include "Runtime/Objects/Object.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"

#include <benchmark/benchmark.h>

namespace
{
class BenchComponent : public Object
{
public:
    BenchComponent(MemoryLabel label, CreationMode) : Object(label) {}
    static inline TypeRecord s_Type{};
    const TypeRecord* GetType() const override { return &s_Type; }
    // The alternative to dispatch: every component is asked, most do nothing.
    virtual void OnMessage(int32_t&) {}
};

class BenchHandler : public BenchComponent
{
public:
    BenchHandler(MemoryLabel label, CreationMode mode) : BenchComponent(label, mode) {}
    static inline TypeRecord s_Type{};
    const TypeRecord* GetType() const override { return &s_Type; }
    void OnMessage(int32_t& count) override { ++count; }
};

int32_t s_Handled = 0;
void CountMessage(Object*, int32_t, MessageData&)
{
    ++s_Handled;
}

struct Setup
{
    MessageList messages{kLabelPermanent};
    MessageDescriptor* message = nullptr;
    Object* owner = nullptr;
    dynamic_array<BasicComponentPair<Object>> components{kLabelPermanent};
    BenchComponent* virtualComponents[10] = {};

    Setup()
    {
        SetUpPlayerMemoryForBenchmarks();
        CreateClassRegistry();
        InitializeObjectMap();
        CreateEventManager();
        ClassRegistry::RegisterType(MakeTypeRegistration(BenchComponent::s_Type, &Object::s_Type, "BenchComponent", 500,
                                                         DefaultObjectFactory<BenchComponent>, sizeof(BenchComponent)));
        ClassRegistry::RegisterType(MakeTypeRegistration(BenchHandler::s_Type, &BenchComponent::s_Type, "BenchHandler",
                                                         501, DefaultObjectFactory<BenchHandler>,
                                                         sizeof(BenchHandler)));
        ClassRegistry::BuildRuntimeTypeIndices();

        message = new MessageDescriptor(messages, "OnBenchmark", 0);
        MessageDispatchTable& table = GetMessageDispatchTable();
        table.Initialize(Object::s_Type, messages);
        table.SetMessageCallback(BenchHandler::s_Type, *message, CountMessage, nullptr);
        table.BuildMessageBits();

        owner = Object::Produce(&BenchComponent::s_Type, 0, kLabelBaseObject, kCreateDefault);
        for (int i = 0; i < 10; ++i)
        {
            const TypeRecord* type = i == 4 ? &BenchHandler::s_Type : &BenchComponent::s_Type;
            Object* component = Object::Produce(type, 0, kLabelBaseObject, kCreateDefault);
            components.push_back(BasicComponentPair<Object>::FromComponent(component));
            virtualComponents[i] = static_cast<BenchComponent*>(component);
        }
    }
};

Setup& GetSetup()
{
    static Setup setup;
    return setup;
}

void BM_DeliverToTenComponents(benchmark::State& state)
{
    Setup& setup = GetSetup();
    MessageData none;
    for (auto _ : state)
        SendMessageToComponents(*setup.owner, setup.components, *setup.message, none);
    benchmark::DoNotOptimize(s_Handled);
}
BENCHMARK(BM_DeliverToTenComponents);

void BM_VirtualCallPerComponent(benchmark::State& state)
{
    Setup& setup = GetSetup();
    int32_t handled = 0;
    for (auto _ : state)
    {
        for (BenchComponent* component : setup.virtualComponents)
        {
            benchmark::DoNotOptimize(component);
            component->OnMessage(handled);
        }
    }
    benchmark::DoNotOptimize(handled);
}
BENCHMARK(BM_VirtualCallPerComponent);

void BM_SendMessageToNonHandler(benchmark::State& state)
{
    Setup& setup = GetSetup();
    Object* receiver = setup.virtualComponents[0];
    MessageData none;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(receiver);
        SendMessageToObject(*receiver, *setup.message, none);
    }
}
BENCHMARK(BM_SendMessageToNonHandler);

void BM_EmptyVirtualCall(benchmark::State& state)
{
    Setup& setup = GetSetup();
    BenchComponent* receiver = setup.virtualComponents[0];
    int32_t handled = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(receiver);
        receiver->OnMessage(handled);
    }
    benchmark::DoNotOptimize(handled);
}
BENCHMARK(BM_EmptyVirtualCall);
} // namespace

VELTO_BENCHMARK_PAIR("BM_DeliverToTenComponents", "BM_VirtualCallPerComponent");
VELTO_BENCHMARK_PAIR("BM_SendMessageToNonHandler", "BM_EmptyVirtualCall");
