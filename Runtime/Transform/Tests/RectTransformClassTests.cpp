#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/ManagerTable.h"
#include "Runtime/Objects/IScriptBridge.h"
#include "Runtime/Objects/ModuleInterfaces/AnimationModuleInterface.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/Registration/NonObjectTypes.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Transform/RectTransformAnimationBinding.h"
#include "Runtime/Transform/SpriteAccess.h"
#include "Runtime/Transform/Tests/RectTransformTestSupport.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

using transformtest::ExpectRect;
using transformtest::ReceivedChanges;
using transformtest::RectTransformTest;
using Changes = std::vector<std::pair<std::string, uint32_t>>;

namespace
{
// Stand-ins in the sprite rows: the renderer keeps its sprite's id, the sprite its fit data.
class FakeSpriteRenderer : public Component
{
public:
    FakeSpriteRenderer(MemoryLabel label, CreationMode mode) : Component(label, mode) {}
    static constexpr const char* kName = "SpriteRenderer";
    static inline TypeRecord s_Type{};
    const TypeRecord* GetType() const override { return &s_Type; }
    InstanceID sprite = 0;
};

class FakeSprite : public NamedObject
{
public:
    FakeSprite(MemoryLabel label, CreationMode mode) : NamedObject(label, mode) {}
    static constexpr const char* kName = "Sprite";
    static inline TypeRecord s_Type{};
    const TypeRecord* GetType() const override { return &s_Type; }
    SpriteFitData data{};
};

class FakeSpriteAccess : public ISpriteAccess
{
public:
    InstanceID GetRendererSprite(const Component& renderer) override
    {
        return static_cast<const FakeSpriteRenderer&>(renderer).sprite;
    }
    bool GetSpriteFitData(const Object& sprite, SpriteFitData& out) override
    {
        out = static_cast<const FakeSprite&>(sprite).data;
        return true;
    }
};

// Records the reapply calls: the method and the wrapper argument of each.
class RecordingBridge : public IScriptBridge
{
public:
    int32_t NewGCHandle(void*, bool) override { return 0; }
    void FreeGCHandle(int32_t) override {}
    void* GetGCHandleTarget(int32_t) override { return nullptr; }
    void SetManagedObjectNativePointer(void*, Object*) override {}
    ManagedMethodReference GetCachedManagedMethod(const char* entryName) override
    {
        const bool known = std::strcmp(entryName, "RectTransform.SendReapplyDrivenProperties") == 0;
        return {methodFound && known ? &method : nullptr};
    }
    void* GetOrCreateManagedWrapper(Object* object) override { return &wrappers.emplace_back(object); }
    void* InvokeManagedMethod(const ManagedMethodReference& called, void* target, void** arguments,
                              void** exception) override
    {
        EXPECT_EQ(called.method, &method);
        EXPECT_EQ(target, nullptr);
        calls.push_back(*static_cast<Object**>(arguments[0]));
        if (raise)
            *exception = &method;
        return nullptr;
    }
    void LogManagedException(void* exception, Object* context, const char*) override
    {
        loggedExceptions.push_back(context);
    }
    int method = 0;
    bool methodFound = true;
    bool raise = false;
    // One wrapper per call, reserved so that their addresses stay.
    std::vector<Object*> wrappers;
    std::vector<Object*> calls;
    std::vector<Object*> loggedExceptions;
};

class RectTransformClassTest : public RectTransformTest
{
protected:
    void SetUp() override
    {
        bridge.wrappers.reserve(64);
        objecttest::InstallTestClassInItsRow<FakeSpriteRenderer>();
        objecttest::InstallTestClassInItsRow<FakeSprite>();
        SetModuleInterface(static_cast<AnimationModuleInterface*>(&animation));
        InterfaceSlot<ISpriteAccess>::Set(&sprites);
        RectTransformTest::SetUp();
        InterfaceSlot<IScriptBridge>::Set(&bridge);
        scriptingManager = Object::Produce(&GameObject::s_Type, 0, kLabelBaseObject, kCreateDefault);
        SetManagerInTable(kMonoManagerSlot, scriptingManager);
    }
    void TearDown() override
    {
        SetManagerInTable(kMonoManagerSlot, nullptr);
        InterfaceSlot<IScriptBridge>::Set(nullptr);
        RectTransformTest::TearDown();
        InterfaceSlot<ISpriteAccess>::Set(nullptr);
        SetModuleInterface(static_cast<AnimationModuleInterface*>(nullptr));
        InstallCoreClassRegistration("SpriteRenderer", nullptr, nullptr);
        InstallCoreClassRegistration("Sprite", nullptr, nullptr);
    }
    // A rect transform under a default root rect, both assembled, clean and awake.
    RectTransform* AwakeChild(bool listen = true)
    {
        RectTransform* root = MakeRect("root");
        RectTransform* child = MakeRect("child", listen);
        Link(*child, *root);
        Build(*root);
        root->GetRect();
        child->GetRect();
        ReceivedChanges().clear();
        return child;
    }
    AnimationPropertyBinding& Binding()
    {
        EXPECT_EQ(animation.registrations.size(), 1u);
        return *animation.registrations.back().binding;
    }

    objecttest::RecordingAnimationModule animation;
    FakeSpriteAccess sprites;
    RecordingBridge bridge;
    Object* scriptingManager = nullptr;
};

void ExpectLayoutDefaults(const RectTransform& t, const Vector2f& anchoredPosition)
{
    EXPECT_EQ(t.m_AnchorMin, Vector2f(0.5f, 0.5f));
    EXPECT_EQ(t.m_AnchorMax, Vector2f(0.5f, 0.5f));
    EXPECT_EQ(t.m_AnchoredPosition, anchoredPosition);
    EXPECT_EQ(t.m_SizeDelta, Vector2f(100, 100));
    EXPECT_EQ(t.m_Pivot, Vector2f(0.5f, 0.5f));
    EXPECT_TRUE(t.IsRectDirty());
    EXPECT_FALSE(t.IsPositionPending());
}
} // namespace

TEST_F(RectTransformClassTest, TheClassAndItsDefaults)
{
    const TypeRecord* type = FindTypeByName("RectTransform");
    ASSERT_EQ(type, &RectTransform::s_Type);
    EXPECT_STREQ(type->nameSpace, "UI");
    EXPECT_EQ(type->persistentTypeID, 224);
    EXPECT_EQ(type->base, &Transform::s_Type);
    EXPECT_EQ(type->size, int32_t(sizeof(RectTransform)));

    RectTransform* made =
        static_cast<RectTransform*>(Object::Produce(&RectTransform::s_Type, 0, kLabelBaseObject, kCreateDefault));
    ASSERT_NE(made, nullptr);
    ExpectLayoutDefaults(*made, Vector2f(0, 0));

    RectTransform* used = AwakeChild(false);
    transformtest::RectTransformTest::Layout(*used, {0, 0}, {1, 1}, {3, 4}, {0, 1}, {7, 8});
    used->GetRect();
    used->Reset();
    ExpectLayoutDefaults(*used, Vector2f(0, 0));
    ExpectRect(used->GetRect(), Rectf(-50, -50, 100, 100));
}

TEST_F(RectTransformClassTest, ResetLayoutKeepsTheAnchoredPositionAndFitsLast)
{
    RectTransform* t = AwakeChild(false);
    transformtest::RectTransformTest::Layout(*t, {0, 0}, {1, 1}, {3, 4}, {0, 1}, {7, 8});
    t->GetRect();
    t->ResetLayout();
    ExpectLayoutDefaults(*t, Vector2f(7, 8));

    // With a sprite renderer the fit runs last: a renderer without sprite gives (1, 1).
    t->GetGameObject().AddComponentInternal(
        static_cast<Component*>(Object::Produce(&FakeSpriteRenderer::s_Type, 0, kLabelBaseObject, kCreateDefault)));
    t->m_SizeDelta = Vector2f(5, 5);
    // The object model's replacement of a transform reaches the same reset.
    static_cast<TransformBase*>(t)->ResetAfterReplace();
    EXPECT_EQ(t->m_SizeDelta, Vector2f(1, 1));
    EXPECT_EQ(t->m_AnchoredPosition, Vector2f(7, 8));
    EXPECT_FALSE(t->IsRectDirty());
}

TEST_F(RectTransformClassTest, AwakeModesDecideMessagesAndTheReapplyCall)
{
    struct Case
    {
        int32_t mode;
        bool loud;
    };
    const Case cases[] = {{0, true}, {1, false}, {4, false}, {8, false}, {2, true}, {0x10, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        RectTransform* t = AwakeChild();
        t->m_SizeDelta = Vector2f(20, 10);
        t->SetRectDirty();
        t->SetPositionPending(true);
        bridge.calls.clear();
        t->AwakeAfterLoad(c.mode);
        ExpectRect(t->GetRect(), Rectf(-10, -5, 20, 10));
        EXPECT_FALSE(t->IsRectDirty());
        EXPECT_FALSE(t->IsPositionPending());
        const Changes loudChanges = {{"dimensions child", 0}};
        EXPECT_EQ(Received("dimensions"), c.loud ? loudChanges : Changes());
        EXPECT_EQ(bridge.calls, c.loud ? std::vector<Object*>{t} : std::vector<Object*>{});
    }
}

TEST_F(RectTransformClassTest, DeactivationCallsReapplyAndModeOneAnnouncesTheRemoval)
{
    RectTransform* t = AwakeChild();
    Transform* below = MakeTransform("below", true);
    Link(*below, *t);
    Build(*t->GetRoot());
    ReceivedChanges().clear();

    t->Deactivate(0);
    EXPECT_TRUE(Received("removed").empty());
    t->Deactivate(1);
    EXPECT_EQ(Received("removed"), (Changes{{"removed child", 0}, {"removed below", 0}}));
    EXPECT_EQ(bridge.calls, (std::vector<Object*>{t, t}));
}

TEST_F(RectTransformClassTest, TheReapplyCallWithoutManagerMethodOrSuccess)
{
    RectTransform* t = AwakeChild(false);
    {
        // No scripting manager: nothing runs and nothing is reported.
        SetManagerInTable(kMonoManagerSlot, nullptr);
        CoreLogCapture log;
        t->SendReapplyDrivenProperties();
        EXPECT_TRUE(bridge.calls.empty());
        EXPECT_TRUE(log.Lines().empty());
        SetManagerInTable(kMonoManagerSlot, scriptingManager);
    }
    bridge.methodFound = false;
    t->SendReapplyDrivenProperties();
    EXPECT_TRUE(bridge.calls.empty());

    // A managed exception is logged with the rect transform as context.
    bridge.methodFound = true;
    bridge.raise = true;
    t->SendReapplyDrivenProperties();
    EXPECT_EQ(bridge.calls, std::vector<Object*>{t});
    EXPECT_EQ(bridge.loggedExceptions, std::vector<Object*>{t});
}

TEST_F(RectTransformClassTest, FittingToTheRenderersSprite)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        bool renderer;
        bool sprite;
        Rectf pixels;
        float pixelsToUnits;
        AABB bounds;
        Vector2f sizeDelta;
        Vector2f pivot;
    };
    const AABB centred(Vector3f(0, 0, 0), Vector3f(0.32f, 0.16f, 0));
    const Case cases[] = {
        {"bounds centred on the pivot", true, true, {0, 0, 64, 32}, 100, centred, {0.64f, 0.32f}, {0.5f, 0.5f}},
        {"pivot at the lower-left corner",
         true,
         true,
         {8, 8, 64, 32},
         100,
         AABB(Vector3f(0.32f, 0.16f, 0), Vector3f(0.32f, 0.16f, 0)),
         {0.64f, 0.32f},
         {0, 0}},
        {"no renderer", false, false, {}, 0, {}, {100, 100}, {0.5f, 0.5f}},
        {"renderer without sprite", true, false, {}, 0, {}, {1, 1}, {0.5f, 0.5f}},
        // A sprite of zero size keeps the pivot (no division by its size).
        {"empty sprite", true, true, {0, 0, 0, 32}, 100, centred, {0, 0.32f}, {0.5f, 0.5f}},
        // Pixels per unit that would lay everything out as infinite or NaN change nothing.
        {"zero pixels per unit", true, true, {0, 0, 64, 32}, 0, centred, {100, 100}, {0.5f, 0.5f}},
        {"negative pixels per unit", true, true, {0, 0, 64, 32}, -100, centred, {100, 100}, {0.5f, 0.5f}},
        {"infinite pixels per unit", true, true, {0, 0, 64, 32}, inf, centred, {100, 100}, {0.5f, 0.5f}},
        {"NaN pixels per unit", true, true, {0, 0, 64, 32}, nan, centred, {100, 100}, {0.5f, 0.5f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RectTransform* t = AwakeChild();
        if (c.renderer)
        {
            FakeSpriteRenderer* renderer = static_cast<FakeSpriteRenderer*>(
                Object::Produce(&FakeSpriteRenderer::s_Type, 0, kLabelBaseObject, kCreateDefault));
            t->GetGameObject().AddComponentInternal(renderer);
            if (c.sprite)
            {
                FakeSprite* sprite =
                    static_cast<FakeSprite*>(Object::Produce(&FakeSprite::s_Type, 0, kLabelBaseObject, kCreateDefault));
                sprite->data = SpriteFitData{c.pixels, c.pixelsToUnits, c.bounds};
                renderer->sprite = sprite->GetInstanceID();
            }
        }
        ReceivedChanges().clear();
        t->FitToSprite();
        EXPECT_NEAR(t->m_SizeDelta.x, c.sizeDelta.x, 1e-6f);
        EXPECT_NEAR(t->m_SizeDelta.y, c.sizeDelta.y, 1e-6f);
        EXPECT_NEAR(t->m_Pivot.x, c.pivot.x, 1e-6f);
        EXPECT_NEAR(t->m_Pivot.y, c.pivot.y, 1e-6f);
        // A changed layout is updated with messages; an unchanged one sends nothing.
        const bool changed = c.sizeDelta.x != 100;
        EXPECT_EQ(Received("dimensions").empty(), !changed);
        ExpectRect(t->GetRect(),
                   Rectf(-c.sizeDelta.x * c.pivot.x, -c.sizeDelta.y * c.pivot.y, c.sizeDelta.x, c.sizeDelta.y), 1e-6f);
    }
}

TEST_F(RectTransformClassTest, TheLocalZBindingAcceptsOnlyItsAttribute)
{
    ASSERT_EQ(animation.registrations.size(), 1u);
    EXPECT_EQ(animation.registrations[0].type, &RectTransform::s_Type);
    EXPECT_EQ(animation.registrations[0].customType, 28);
    AnimationPropertyBinding& binding = Binding();

    const char* attribute = "m_LocalPosition.z";
    const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(attribute), uInt(std::strlen(attribute))));
    GenericBinding generic;
    ASSERT_TRUE(binding.GenerateBinding(EngineString(attribute), false, generic));
    EXPECT_EQ(generic.attribute, crc);

    struct Refused
    {
        const char* name;
        bool objectReference;
    };
    const Refused refused[] = {{"m_LocalPosition.z", true},
                               {"m_LocalPosition.x", false},
                               {"m_LocalPosition", false},
                               {"m_LocalPosition.zz", false},
                               {"", false}};
    for (const Refused& r : refused)
    {
        GenericBinding untouched;
        untouched.attribute = 77;
        EXPECT_FALSE(binding.GenerateBinding(EngineString(r.name), r.objectReference, untouched)) << r.name;
        EXPECT_EQ(untouched.attribute, 77u) << r.name;
    }

    RectTransform* t = AwakeChild(false);
    BoundCurve bound;
    EXPECT_EQ(binding.BindValue(*t, generic, bound), &NonObjectTypes::Float);
    GenericBinding other;
    other.attribute = crc + 1;
    EXPECT_EQ(binding.BindValue(*t, other, bound), nullptr);

    EXPECT_TRUE(binding.CurveAttributeFromPropertyPath(*t, EngineString(attribute)).empty());
    EXPECT_EQ(binding.CurveAttributeFromPropertyPath(*t, EngineString("m_Pivot.x")), attribute);
    EXPECT_EQ(binding.PropertyPathFromBoundCurve(bound), attribute);
}

TEST_F(RectTransformClassTest, AnimatingZLeavesXAndYOnThePivot)
{
    AnimationPropertyBinding& binding = Binding();
    RectTransform* t = AwakeChild();
    t->m_AnchoredPosition = Vector2f(10, 5);
    t->UpdateRect(false, nullptr);
    bridge.calls.clear();
    BoundCurve bound;
    bound.targetObject = t;

    binding.SetFloatValue(bound, 7);
    EXPECT_EQ(t->GetLocalPosition(), Vector3f(10, 5, 7));
    EXPECT_EQ(binding.GetFloatValue(bound), 7.0f);
    // The awake with mode 0x10 lets messages through: the reapply call runs.
    EXPECT_EQ(bridge.calls, std::vector<Object*>{t});
    binding.SetFloatValue(bound, 7);
    EXPECT_EQ(bridge.calls.size(), 1u);

    // Other targets are neither read nor written.
    Transform* plain = MakeTransform("plain");
    Build(*plain);
    plain->SetLocalPosition(Vector3f(1, 2, 3));
    bound.targetObject = plain;
    EXPECT_EQ(binding.GetFloatValue(bound), 0.0f);
    binding.SetFloatValue(bound, 9);
    EXPECT_EQ(plain->GetLocalPosition(), Vector3f(1, 2, 3));
}

TEST_F(RectTransformClassTest, TheBindingLivesFromClassInitialisationToCleanUp)
{
    ASSERT_EQ(animation.registrations.size(), 1u);
    RectTransform::CleanupClass();
    RectTransform::InitializeClass();
    ASSERT_EQ(animation.registrations.size(), 2u);
    EXPECT_EQ(animation.registrations[1].customType, 28);
    GenericBinding generic;
    EXPECT_TRUE(animation.registrations[1].binding->GenerateBinding(EngineString("m_LocalPosition.z"), false, generic));

    // Without the animation module none is made.
    RectTransform::CleanupClass();
    SetModuleInterface(static_cast<AnimationModuleInterface*>(nullptr));
    RectTransform::InitializeClass();
    EXPECT_EQ(animation.registrations.size(), 2u);
}
