#include "Runtime/Objects/Messages/ComponentMessageDelivery.h"
#include "Runtime/Objects/Messages/MessageDispatchTable.h"
#include "Runtime/Objects/Registration/NonObjectTypes.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace objecttest;

namespace
{
// Registered as Object <- MsgBase <- MsgDerived <- MsgLeaf; Object <- MsgScripted; Object <- MsgOther
OBJECTTEST_CLASS(MsgBase, TestExtension)
OBJECTTEST_CLASS(MsgDerived, MsgBase)
OBJECTTEST_CLASS(MsgLeaf, MsgDerived)
OBJECTTEST_CLASS(MsgScripted, MsgBase)
OBJECTTEST_CLASS(MsgOther, MsgBase)

std::vector<std::string> s_Calls;
bool s_ScriptAnswer = false;

template <const char* Tag>
void Record(Object* receiver, int32_t messageID, MessageData&)
{
    s_Calls.push_back(std::string(Tag) + " " + receiver->GetType()->name + " " + std::to_string(messageID));
}
constexpr char kBase[] = "base";
constexpr char kDerived[] = "derived";
constexpr char kScript[] = "script";

bool AnswerScript(Object*, int32_t, MessageData& data)
{
    EXPECT_EQ(data.type, nullptr);
    return s_ScriptAnswer;
}

class MessageDispatchTest : public testing::Test
{
protected:
    void SetUp() override
    {
        StartObjectSystem();
        Register<MsgBase>(MsgBase::s_Type, Object::s_Type, "MsgBase", 500);
        Register<MsgDerived>(MsgDerived::s_Type, MsgBase::s_Type, "MsgDerived", 501);
        Register<MsgLeaf>(MsgLeaf::s_Type, MsgDerived::s_Type, "MsgLeaf", 502);
        // Their C++ base is only for construction; the registry places them under Object.
        Register<MsgScripted>(MsgScripted::s_Type, Object::s_Type, "MsgScripted", 503);
        Register<MsgOther>(MsgOther::s_Type, Object::s_Type, "MsgOther", 504);
        RegisterNonObjectTypes();
        ClassRegistry::BuildRuntimeTypeIndices();
        s_Calls.clear();
        s_ScriptAnswer = false;
    }
    void TearDown() override
    {
        GetMessageDispatchTable().Cleanup();
        StopObjectSystem();
    }

    template <typename T>
    static void Register(TypeRecord& type, const TypeRecord& base, const char* name, int32_t id)
    {
        ClassRegistry::RegisterType(MakeTypeRegistration(type, &base, name, id, DefaultObjectFactory<T>, sizeof(T)));
    }
    MessageDescriptor& Declare(const char* name, int32_t options, const TypeRecord* parameter = nullptr)
    {
        m_Owned.push_back(std::make_unique<MessageDescriptor>(m_Messages, name, options, parameter));
        return *m_Owned.back();
    }
    // Declare the messages first, then number them, register callbacks and build the bits.
    MessageDispatchTable& Initialize()
    {
        MessageDispatchTable& table = GetMessageDispatchTable();
        table.Initialize(Object::s_Type, m_Messages);
        return table;
    }
    template <typename T>
    T* Make()
    {
        return static_cast<T*>(Object::Produce(&T::s_Type, 0, kLabelBaseObject, kCreateDefault));
    }

    MessageList m_Messages{kLabelTempAlloc};
    std::vector<std::unique_ptr<MessageDescriptor>> m_Owned;
};
} // namespace

TEST_F(MessageDispatchTest, ClassesInheritTheirNearestRegisteringAncestorsCallbacks)
{
    MessageDescriptor& onlyBase = Declare("OnOnlyBase", 0);
    MessageDescriptor& overridden = Declare("OnOverridden", 0);
    MessageDispatchTable& table = Initialize();
    table.SetMessageCallback(MsgBase::s_Type, onlyBase, Record<kBase>, nullptr);
    table.SetMessageCallback(MsgBase::s_Type, overridden, Record<kBase>, nullptr);
    table.SetMessageCallback(MsgDerived::s_Type, overridden, Record<kDerived>, nullptr);
    table.BuildMessageBits();

    MsgBase* base = Make<MsgBase>();
    MsgDerived* derived = Make<MsgDerived>();
    MsgLeaf* leaf = Make<MsgLeaf>();
    MsgOther* other = Make<MsgOther>();
    MessageData none;
    for (Object* receiver : std::initializer_list<Object*>{base, derived, leaf, other})
    {
        SendMessageToObject(*receiver, onlyBase, none);
        SendMessageToObject(*receiver, overridden, none);
    }
    const std::vector<std::string> expected = {
        "base MsgBase 0",       "base MsgBase 1", "base MsgDerived 0",
        "derived MsgDerived 1", "base MsgLeaf 0", "derived MsgLeaf 1",
    };
    EXPECT_EQ(s_Calls, expected);
    EXPECT_TRUE(table.HandlesMessage(leaf, MsgLeaf::s_Type.runtimeTypeIndex, overridden));
    EXPECT_FALSE(table.HandlesMessage(other, MsgOther::s_Type.runtimeTypeIndex, overridden));
}

TEST_F(MessageDispatchTest, ACallbackWithAnotherParameterTypeIsReportedAndNotCalled)
{
    MessageDescriptor& withFloat = Declare("OnJointBreak", 1, &NonObjectTypes::Float);
    MessageDescriptor& withNone = Declare("OnLayersChanged", 0);
    MessageDescriptor& agreeing = Declare("OnTransformChanged", 8, &NonObjectTypes::Int);
    MessageDispatchTable& table = Initialize();
    table.SetMessageCallback(MsgOther::s_Type, withFloat, Record<kBase>, &NonObjectTypes::Int);
    table.SetMessageCallback(MsgOther::s_Type, withNone, Record<kBase>, &NonObjectTypes::Int);
    table.SetMessageCallback(MsgOther::s_Type, agreeing, Record<kBase>, &NonObjectTypes::Int);

    CoreLogCapture capture;
    table.BuildMessageBits();
    const std::string index = std::to_string(MsgOther::s_Type.runtimeTypeIndex);
    EXPECT_EQ(capture.Count("The message: OnJointBreak in the class with type index: " + index +
                            " uses a parameter type that is different from the message's parameter type: int != "
                            "float."),
              1u);
    EXPECT_EQ(capture.Count("The message: OnLayersChanged in the class with type index: " + index +
                            " uses a parameter type that is different from the message's parameter type: int != "
                            "null."),
              1u);
    EXPECT_EQ(capture.Lines().size(), 2u);

    MsgOther* other = Make<MsgOther>();
    MessageData value = MessageData::Value(NonObjectTypes::Int, 3);
    SendMessageToObject(*other, withFloat, value);
    SendMessageToObject(*other, withNone, value);
    SendMessageToObject(*other, agreeing, value);
    EXPECT_EQ(s_Calls, std::vector<std::string>{"base MsgOther " + std::to_string(agreeing.messageID)});
}

TEST_F(MessageDispatchTest, AScriptOnlyMessageReachesOnlyClassesWithAScriptHandler)
{
    MessageDescriptor& toScripts = Declare("OnApplicationQuit", MessageOptionToScripts);
    MessageDescriptor& nativeOnly = Declare("OnLayersChanged", 0);
    MessageDispatchTable& table = Initialize();
    table.SetScriptMessageHandler(MsgScripted::s_Type, Record<kScript>, AnswerScript);
    table.BuildMessageBits();

    MsgScripted* scripted = Make<MsgScripted>();
    MsgOther* other = Make<MsgOther>();
    dynamic_array<BasicComponentPair<Object>> components(kLabelTempAlloc);
    components.push_back(BasicComponentPair<Object>::FromComponent(other));
    components.push_back(BasicComponentPair<Object>::FromComponent(scripted));

    EXPECT_FALSE(ComponentsWillHandleMessage(components, toScripts));
    s_ScriptAnswer = true;
    EXPECT_TRUE(ComponentsWillHandleMessage(components, toScripts));
    EXPECT_FALSE(ComponentsWillHandleMessage(components, nativeOnly));

    // The handler itself decides, whatever the query answers.
    s_ScriptAnswer = false;
    MessageData none;
    SendMessageToComponents(*other, components, toScripts, none);
    SendMessageToComponents(*other, components, nativeOnly, none);
    EXPECT_EQ(s_Calls, std::vector<std::string>{"script MsgScripted 0"});
}

namespace
{
dynamic_array<BasicComponentPair<Object>>* s_List = nullptr;
Object* s_Appended = nullptr;
Object* s_Owner = nullptr;

void AppendOnce(Object* receiver, int32_t messageID, MessageData& data)
{
    Record<kBase>(receiver, messageID, data);
    if (s_Appended != nullptr)
    {
        s_List->push_back(BasicComponentPair<Object>::FromComponent(s_Appended));
        s_Appended = nullptr;
    }
}
void DestroyOwner(Object* receiver, int32_t messageID, MessageData& data)
{
    Record<kBase>(receiver, messageID, data);
    DeleteObjectIgnoringStore(s_Owner);
}
void RemoveAllComponents(Object* receiver, int32_t messageID, MessageData& data)
{
    Record<kBase>(receiver, messageID, data);
    s_List->clear();
}
} // namespace

TEST_F(MessageDispatchTest, DeliveryReachesComponentsAppendedDuringTheSend)
{
    MessageDescriptor& message = Declare("OnDidAddComponent", 0);
    MessageDispatchTable& table = Initialize();
    table.SetMessageCallback(MsgBase::s_Type, message, AppendOnce, nullptr);
    table.BuildMessageBits();

    Object* owner = Make<MsgOther>();
    dynamic_array<BasicComponentPair<Object>> components(kLabelTempAlloc);
    MessageData none;
    CoreLogCapture capture;
    SendMessageToComponents(*owner, components, message, none);
    EXPECT_TRUE(s_Calls.empty());

    components.push_back(BasicComponentPair<Object>::FromComponent(Make<MsgBase>()));
    components.push_back(BasicComponentPair<Object>::FromComponent(Make<MsgOther>()));
    s_List = &components;
    s_Appended = Make<MsgLeaf>();
    SendMessageToComponents(*owner, components, message, none);
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"base MsgBase 0", "base MsgLeaf 0"}));
    EXPECT_TRUE(capture.Lines().empty());
}

TEST_F(MessageDispatchTest, SendingWhileDisallowedWarnsAndStillDelivers)
{
    MessageDescriptor& message = Declare("OnLayersChanged", 0);
    MessageDispatchTable& table = Initialize();
    table.SetMessageCallback(MsgBase::s_Type, message, Record<kBase>, nullptr);
    table.BuildMessageBits();

    Object* owner = Make<MsgOther>();
    dynamic_array<BasicComponentPair<Object>> components(kLabelTempAlloc);
    components.push_back(BasicComponentPair<Object>::FromComponent(Make<MsgBase>()));
    MessageData none;
    CoreLogCapture capture;
    uint32_t previous = SetDisallowedOperationFlags(kDisallowSendMessage);
    SendMessageToComponents(*owner, components, message, none);
    SetDisallowedOperationFlags(previous);

    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Lines()[0].text, "SendMessage cannot be called during Awake, CheckConsistency, or OnValidate");
    EXPECT_EQ(capture.Lines()[0].mode & kLogModeWarning, kLogModeWarning);
    EXPECT_EQ(s_Calls, std::vector<std::string>{"base MsgBase 0"});
}

TEST_F(MessageDispatchTest, ACallbackThatDestroysTheOwnerOrEmptiesTheListEndsTheSend)
{
    MessageDescriptor& destroy = Declare("OnDestroyOwner", 0);
    MessageDescriptor& empty = Declare("OnEmptyList", 0);
    MessageDispatchTable& table = Initialize();
    table.SetMessageCallback(MsgBase::s_Type, destroy, DestroyOwner, nullptr);
    table.SetMessageCallback(MsgBase::s_Type, empty, RemoveAllComponents, nullptr);
    table.BuildMessageBits();

    // The list outlives the owner here, so the test itself reads nothing freed; the send must still
    // stop at the owner's destruction.
    dynamic_array<BasicComponentPair<Object>> components(kLabelTempAlloc);
    for (int i = 0; i < 3; ++i)
        components.push_back(BasicComponentPair<Object>::FromComponent(Make<MsgBase>()));
    s_List = &components;
    MessageData none;
    s_Owner = Make<MsgOther>();
    SendMessageToComponents(*s_Owner, components, destroy, none);
    EXPECT_EQ(s_Calls.size(), 1u);

    s_Calls.clear();
    Object* owner = Make<MsgOther>();
    SendMessageToComponents(*owner, components, empty, none);
    EXPECT_EQ(s_Calls.size(), 1u);
}
