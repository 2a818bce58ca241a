#include "Runtime/Transform/Tests/RectTransformTestSupport.h"

#include "Runtime/Objects/Messages/BuiltinMessages.h"
#include "Runtime/Objects/Messages/MessageDispatchTable.h"
#include "Runtime/Serialization/TypeTrees/FieldRenameRegistry.h"

namespace transformtest
{
namespace
{
void OnDimensionsChange(Object* receiver, int32_t, MessageData&)
{
    ReceivedChanges().emplace_back("dimensions " + static_cast<ChangeRecorder*>(receiver)->tag, 0);
}

void OnRemoved(Object* receiver, int32_t, MessageData&)
{
    ReceivedChanges().emplace_back("removed " + static_cast<ChangeRecorder*>(receiver)->tag, 0);
}
} // namespace

void RectTransformTest::SetUp()
{
    // The class-initialise hook enters its rename here.
    CreateFieldRenameRegistry();
    TransformTest::SetUp();
    MessageDispatchTable& table = GetMessageDispatchTable();
    table.SetMessageCallback(ChangeRecorder::s_Type, g_RectTransformDimensionsChangeMessage, OnDimensionsChange,
                             nullptr);
    table.SetMessageCallback(ChangeRecorder::s_Type, g_RectTransformRemovedMessage, OnRemoved, nullptr);
    table.BuildMessageBits();
}

void RectTransformTest::TearDown()
{
    TransformTest::TearDown();
    DestroyFieldRenameRegistry();
}

RectTransform* RectTransformTest::MakeRect(const char* name, bool listen, const TypeRecord& type)
{
    GameObject* gameObject =
        static_cast<GameObject*>(Object::Produce(&GameObject::s_Type, 0, kLabelBaseObject, kCreateDefault));
    gameObject->Reset();
    gameObject->SetName(name);
    RectTransform* rect = static_cast<RectTransform*>(Object::Produce(&type, 0, kLabelBaseObject, kCreateDefault));
    rect->Reset();
    gameObject->AttachComponentRaw(rect);
    if (listen)
    {
        ChangeRecorder* recorder =
            static_cast<ChangeRecorder*>(Object::Produce(&ChangeRecorder::s_Type, 0, kLabelBaseObject, kCreateDefault));
        recorder->tag = name;
        gameObject->AddComponentInternal(recorder);
    }
    return rect;
}

void RectTransformTest::Layout(RectTransform& t, Vector2f anchorMin, Vector2f anchorMax, Vector2f sizeDelta,
                               Vector2f pivot, Vector2f anchoredPosition)
{
    t.m_AnchorMin = anchorMin;
    t.m_AnchorMax = anchorMax;
    t.m_SizeDelta = sizeDelta;
    t.m_Pivot = pivot;
    t.m_AnchoredPosition = anchoredPosition;
    t.SetRectDirty();
}

std::vector<std::pair<std::string, uint32_t>> RectTransformTest::Received(const std::string& prefix)
{
    std::vector<std::pair<std::string, uint32_t>> matching;
    for (const auto& entry : ReceivedChanges())
    {
        if (entry.first.compare(0, prefix.size(), prefix) == 0)
            matching.push_back(entry);
    }
    return matching;
}

void ExpectRect(const Rectf& actual, const Rectf& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.width, expected.width, tolerance);
    EXPECT_NEAR(actual.height, expected.height, tolerance);
}
} // namespace transformtest
