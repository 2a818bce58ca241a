#include "Runtime/Objects/GameObjects/Tests/BehaviourTestSupport.h"

namespace behaviourtest
{
namespace
{
void RegisterListBehaviour()
{
    ClassRegistry::RegisterType(MakeTypeRegistration(ListBehaviour::s_Type, &Behaviour::s_Type, "ListBehaviour", 1010,
                                                     DefaultObjectFactory<ListBehaviour>, sizeof(ListBehaviour)));
}
} // namespace

void BehaviourTest::SetUp()
{
    gotest::g_ExtraTestClassRegistration = RegisterListBehaviour;
    GameObjectTest::SetUp();
    Calls().clear();
}

void BehaviourTest::TearDown()
{
    GameObjectTest::TearDown();
    gotest::g_ExtraTestClassRegistration = nullptr;
}

ListBehaviour* BehaviourTest::AddListBehaviour(GameObject& gameObject, const char* tag, int32_t order,
                                               BehaviourUpdateList* list)
{
    ListBehaviour* behaviour = Make<ListBehaviour>();
    behaviour->tag = tag;
    behaviour->order = order;
    behaviour->list = list;
    gameObject.AddComponentInternal(behaviour);
    return behaviour;
}

std::vector<std::string> BehaviourTest::TickCalls(BehaviourUpdateList& list)
{
    Calls().clear();
    list.Tick();
    return Calls();
}
} // namespace behaviourtest
