#include "Runtime/Serialization/Tests/ObjectSerializationTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

using namespace serialtest;

namespace
{
// Records every visit and answers from a table (unknown ids map to themselves).
class RecordingFunctor : public RemapFunctor
{
public:
    InstanceID Remap(InstanceID id, uint32_t metaFlags) override
    {
        visits.push_back({id, metaFlags});
        auto found = mapping.find(id);
        return found != mapping.end() ? found->second : id;
    }
    std::vector<std::pair<InstanceID, uint32_t>> visits;
    std::map<InstanceID, InstanceID> mapping;
};

using Visits = std::vector<std::pair<InstanceID, uint32_t>>;

class ReferenceRemapperTest : public SerializationObjectTest
{
protected:
    void SetUp() override
    {
        SerializationObjectTest::SetUp();
        thing = Make<SerialThing>();
        target = Make<SerialThing>();
        other = Make<SerialOwner>();
        thing->number = 5;
        thing->text.assign("not a reference");
        thing->reference.SetInstanceID(0);
        thing->links.first.SetInstanceID(11);
        thing->links.hierarchy.push_back(PPtr<Object>::FromInstanceID(12));
        thing->links.hierarchy.push_back(PPtr<Object>::FromInstanceID(13));
        thing->direct = target;
    }

    void Walk(uint32_t flags, bool writeBack)
    {
        ReferenceRemapper remapper(flags, writeBack);
        remapper.SetFunctor(&functor);
        thing->RemapReferences(remapper);
        EXPECT_EQ(remapper.GetMetaFlagDepth(), 1u);
        EXPECT_EQ(remapper.GetCurrentMetaFlags(), 0u);
    }

    SerialThing* thing = nullptr;
    SerialThing* target = nullptr;
    SerialOwner* other = nullptr;
    RecordingFunctor functor;
};
} // namespace

TEST_F(ReferenceRemapperTest, VisitsEveryReferenceWithTheFlagsOnItsPath)
{
    Walk(0, false);
    // The null reference too; the hierarchy array (0x40) lies inside links (0x1).
    EXPECT_EQ(functor.visits, Visits({{0, 0}, {11, 0x1}, {12, 0x41}, {13, 0x41}, {target->GetInstanceID(), 0x1}}));
}

TEST_F(ReferenceRemapperTest, WithoutWriteBackNothingChanges)
{
    functor.mapping = {{0, 90}, {11, 91}, {12, 92}, {target->GetInstanceID(), other->GetInstanceID()}};
    Walk(0, false);
    EXPECT_EQ(thing->reference.GetInstanceID(), 0);
    EXPECT_EQ(thing->links.first.GetInstanceID(), 11);
    EXPECT_EQ(thing->links.hierarchy[0].GetInstanceID(), 12);
    EXPECT_EQ(thing->direct, target);
}

TEST_F(ReferenceRemapperTest, WriteBackStoresTheAnswersAndKeepsOnlyPointersOfTheFieldsClass)
{
    SerialThing* replacement = Make<SerialThing>();
    functor.mapping = {{0, 90}, {11, 91}, {13, 93}, {target->GetInstanceID(), replacement->GetInstanceID()}};
    Walk(0, true);
    EXPECT_EQ(thing->reference.GetInstanceID(), 90);
    EXPECT_EQ(thing->links.first.GetInstanceID(), 91);
    EXPECT_EQ(thing->links.hierarchy[0].GetInstanceID(), 12);
    EXPECT_EQ(thing->links.hierarchy[1].GetInstanceID(), 93);
    EXPECT_EQ(thing->direct, replacement);

    // A part's owner remapped to an object that is no owner, or to no live object, becomes null.
    SerialPart* part = Make<SerialPart>();
    for (InstanceID remapped : {thing->GetInstanceID(), InstanceID(123456)})
    {
        part->owner = other;
        RecordingFunctor toOther;
        toOther.mapping = {{other->GetInstanceID(), remapped}};
        ReferenceRemapper remapper(0, true);
        remapper.SetFunctor(&toOther);
        part->RemapReferences(remapper);
        EXPECT_EQ(toOther.visits, Visits({{other->GetInstanceID(), kTypeTreeMetaOwnerReference}}));
        EXPECT_EQ(part->owner, nullptr);
    }
}

TEST_F(ReferenceRemapperTest, LeavingOutTheOwnerReferenceHidesItFromTheFunctor)
{
    SerialPart* part = Make<SerialPart>();
    part->owner = other;
    ReferenceRemapper remapper(kSerializeWithoutOwnerReference, true);
    remapper.SetFunctor(&functor);
    part->RemapReferences(remapper);
    EXPECT_TRUE(functor.visits.empty());
    EXPECT_EQ(part->owner, other);
}
