#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace objecttest;

namespace
{
// Listeners that log their calls and may change the sender's list from inside their callback.
struct Listener
{
    std::string name;
    std::vector<std::string>* calls;
    Listener* removeOnCall = nullptr;
    Listener* addOnCall = nullptr;
    int kindSeen = -1;
};

void Record(void* userData, Object* sender, int32_t kind)
{
    Listener* listener = static_cast<Listener*>(userData);
    listener->calls->push_back(listener->name);
    listener->kindSeen = kind;
    if (listener->removeOnCall != nullptr)
        sender->RemoveEvent(Record, listener->removeOnCall);
    if (listener->addOnCall != nullptr)
        sender->AddEvent(Record, listener->addOnCall);
}

class EventListTest : public ObjectSystemTest
{
protected:
    std::vector<std::string> calls;
    Listener Make(const char* name) { return Listener{name, &calls}; }
};
} // namespace

TEST_F(EventListTest, NewestListenersRunFirstAndRemovalTakesOneMatchingNode)
{
    Object* object = ProduceComponent();
    Listener a = Make("a"), b = Make("b");
    object->AddEvent(Record, &a);
    object->AddEvent(Record, &b);
    object->AddEvent(Record, &a);
    EXPECT_TRUE(object->HasEvent(Record, &b));
    EXPECT_FALSE(object->HasEvent(Record, &calls));

    object->RemoveEvent(Record, &calls); // never added: nothing changes
    object->InvokeEvent(kBecameVisibleEvent);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "a"}));

    // The same pair twice needs two removals.
    object->RemoveEvent(Record, &a);
    EXPECT_TRUE(object->HasEvent(Record, &a));
    object->RemoveEvent(Record, &a);
    EXPECT_FALSE(object->HasEvent(Record, &a));
    calls.clear();
    object->InvokeEvent(kAnimatorBindingsClearedEvent);
    EXPECT_EQ(calls, (std::vector<std::string>{"b"}));
    EXPECT_EQ(b.kindSeen, kAnimatorBindingsClearedEvent);
    DeleteObjectNow(object); // while its listeners live
}

TEST_F(EventListTest, CallbacksMayChangeTheListWhileItIsFired)
{
    Object* object = ProduceComponent();
    Listener self = Make("self"), behind = Make("behind"), adder = Make("adder"), added = Make("added"),
             last = Make("last");
    object->AddEvent(Record, &last);
    object->AddEvent(Record, &behind);
    object->AddEvent(Record, &adder);
    object->AddEvent(Record, &self);
    self.removeOnCall = &self;    // removes itself
    adder.removeOnCall = &behind; // removes the node behind it
    adder.addOnCall = &added;     // adds in front, behind the walk

    object->InvokeEvent(kBecameInvisibleEvent);
    EXPECT_EQ(calls, (std::vector<std::string>{"self", "adder", "last"}));
    EXPECT_FALSE(object->HasEvent(Record, &self));
    EXPECT_FALSE(object->HasEvent(Record, &behind));
    EXPECT_TRUE(object->HasEvent(Record, &added));

    calls.clear();
    adder.removeOnCall = nullptr;
    adder.addOnCall = nullptr;
    object->InvokeEvent(kBecameInvisibleEvent);
    EXPECT_EQ(calls, (std::vector<std::string>{"added", "adder", "last"}));
    DeleteObjectNow(object);
}

TEST_F(EventListTest, ASelfRemovingDestroyListenerRunsOnceAndItsNodeGoesBack)
{
    Object* object = ProduceComponent();
    Listener self = Make("self");
    self.removeOnCall = &self;
    object->AddEvent(Record, &self);
    EventEntry* node = reinterpret_cast<EventEntry*>(GetEventManager().AddEvent(Record, nullptr, nullptr));
    GetEventManager().FreeEventList(node); // the next block handed out is this one

    DeleteObjectNow(object);
    EXPECT_EQ(calls, (std::vector<std::string>{"self"}));
    EXPECT_EQ(self.kindSeen, kWillDestroyEvent);
    // Both nodes are back: the next two blocks are the ones handed out before.
    EventEntry* first = GetEventManager().AddEvent(Record, nullptr, nullptr);
    EventEntry* second = GetEventManager().AddEvent(Record, nullptr, first);
    EXPECT_TRUE(first == node || second == node);
    GetEventManager().FreeEventList(second);
}

TEST_F(EventListTest, ObjectsWithoutListenersNeverTouchThePool)
{
    for (int i = 0; i < 100; ++i)
        DeleteObjectNow(ProduceComponent());
    EXPECT_EQ(GetEventManager().GetPool().GetBubbleCount(), 0u);

    // Listeners come and go without another bubble once the first is there.
    Object* object = ProduceComponent();
    Listener a = Make("a");
    for (int i = 0; i < 5000; ++i)
    {
        object->AddEvent(Record, &a);
        object->AddEvent(Record, &a);
        object->InvokeEvent(kBecameVisibleEvent);
        object->RemoveEvent(Record, &a);
        object->RemoveEvent(Record, &a);
    }
    EXPECT_EQ(GetEventManager().GetPool().GetBubbleCount(), 1u);
    EXPECT_FALSE(object->HasEventList());
}
