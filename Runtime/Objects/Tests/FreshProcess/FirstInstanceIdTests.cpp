// Runs in its own executable: nothing here may hand out an instance id in the parent process. Each
// case runs in a child of it, so every case sees a counter that has never been used.

#include "Runtime/Objects/InstanceIdMap.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace objecttest;

namespace
{
[[noreturn]] void ExitWith(bool ok)
{
    std::exit(ok ? 0 : 1);
}

class FirstInstanceIdTest : public ObjectSystemTest
{
};
} // namespace

TEST_F(FirstInstanceIdTest, TheFirstIdIsMinusTwelveThenMinusFourteenWhoeverTakesIt)
{
    EXPECT_EXIT(
        {
            Object* first = ProduceComponent();
            Object* second = ProduceComponent();
            ExitWith(first->GetInstanceID() == -12 && second->GetInstanceID() == -14);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            TestComponent direct(kLabelBaseObject, kCreateDefault);
            Object::AllocateInstanceId(&direct);
            bool ok = direct.GetInstanceID() == -12 && InstanceIDToObject(-12) == &direct;
            UnregisterObject(&direct);
            ExitWith(ok && AllocateNextInstanceID() == -14);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            InstanceID first = AllocateNextInstanceID();
            ExitWith(first == -12 && AllocateNextInstanceID() == -14 && InstanceIDToObject(-12) == nullptr);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(FirstInstanceIdTest, AbstractClassesProduceNothingAndUseNoId)
{
    EXPECT_EXIT(
        {
            bool ok = true;
            for (CreationMode mode : {kCreateDefault, kCreateDeferRegistration, kCreateCallerHoldsLock})
            {
                ok = ok && Object::Produce(&TestBehaviour::s_Type, 0, kLabelBaseObject, mode) == nullptr;
                ok = ok && Object::Produce(&Object::s_Type, 0, kLabelBaseObject, mode) == nullptr;
                ok = ok && Object::Produce(&TestManager::s_Type, 0, kLabelBaseObject, mode) == nullptr;
            }
            ok = ok && GetInstanceIdMap().GetSize() == 0;
            ExitWith(ok && ProduceComponent()->GetInstanceID() == -12);
        },
        testing::ExitedWithCode(0), "");
}
