// GUI style fields, present with an immediate-mode GUI module: the stream form of the native record,
// objects and arrays kept or made by readers, and the notification of every style a reader filled.

#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Mono/CachedManagedClasses.h"
#include "Runtime/Mono/ManagedExceptionLogging.h"
#include "Runtime/Mono/ManagedMethodCall.h"
#include "Runtime/Objects/ModuleInterfaces/IMGUIModuleInterface.h"
#include "Runtime/Serialization/ScriptFields/GUIStyleTransfer.h"
#include "Runtime/Serialization/ScriptFields/ScriptFieldHandlerTable.h"
#include "Runtime/Serialization/ScriptFields/Tests/ScriptFieldTestSupport.h"
#include "Runtime/Serialization/Streams/MemoryBlockSink.h"
#include "Runtime/Serialization/Transfer/DirectWriter.h"
#include "Runtime/Serialization/Transfer/TypeTreeBuilder.h"

#include <algorithm>

using namespace scriptfieldtest;

namespace
{
class TestIMGUI : public IMGUIModuleInterface
{
public:
    MonoClass* GetGUIStyleClass() override { return CaseClass("TestStyle"); }
};

class ScriptFieldGUIStyles : public ScriptFieldTest
{
protected:
    void SetUp() override
    {
        ScriptFieldTest::SetUp();
        SetModuleInterface(&m_IMGUI);
        DestroyScriptFieldHandlerTables();
        CreateScriptFieldHandlerTables();
        ClearCallLog();
        Watch(nullptr);
    }
    void TearDown() override
    {
        Watch(nullptr);
        SetModuleInterface(static_cast<IMGUIModuleInterface*>(nullptr));
        ScriptFieldTest::TearDown();
    }

    static void Watch(MonoObject* holder)
    {
        ManagedMethodCall call(CaseClass("StyleHolder"), "Watch");
        call.AddObject(holder);
        MonoObject* exception = nullptr;
        call.Invoke(&exception);
    }

    TestIMGUI m_IMGUI;
};

GUIStyle& NativeOf(MonoObject* style)
{
    return *static_cast<GUIStyle*>(GetManagedObjectNativePointer(style));
}

MonoObject* NewStyle(int32_t tag)
{
    MonoObject* style = NewCase("TestStyle");
    FieldOf<int32_t>(style, "tag") = tag;
    return style;
}

// Positions in the stream of a style whose name takes nameBytes.
struct StyleLayout
{
    size_t name;
    size_t State(int i) const { return name + size_t(i) * 28; }
    size_t Offsets() const { return name + 224; }
    size_t Font() const { return name + 288; }
    size_t FontSize() const { return name + 300; }
    size_t FontStyle() const { return name + 304; }
    size_t Alignment() const { return name + 308; }
    size_t WordWrap() const { return name + 312; }
    size_t TextClipping() const { return name + 316; }
    size_t StretchWidth() const { return name + 340; }
    size_t End() const { return name + 344; }
};

// A held style with every stored member set apart from its default.
MonoObject* HolderWithStyle(const char* name)
{
    MonoObject* holder = NewCase("StyleHolder");
    MonoObject* style = NewStyle(1);
    GUIStyle& record = NativeOf(style);
    record.m_Name = name;
    record.m_Hover.m_Background = 17;
    record.m_Hover.m_TextColor = {0.25f, 0.5f, 0.75f, 1.0f};
    record.m_Padding = {1, 2, 3, 4};
    record.m_Font = 33;
    record.m_FontSize = 12;
    record.m_FontStyle = 2;
    record.m_Alignment = 4;
    record.m_WordWrap = true;
    record.m_RichText = false;
    record.m_TextClipping = 1;
    record.m_ImagePosition = 3;
    record.m_ContentOffset = {5.0f, 6.0f};
    record.m_ClipOffset = {9.0f, 9.0f};
    record.m_FixedWidth = 100.0f;
    record.m_FixedHeight = 20.0f;
    record.m_StretchWidth = false;
    record.m_StretchHeight = true;
    ReferenceOf(holder, "style") = style;
    return holder;
}

void ExpectStoredMembersEqual(const GUIStyle& a, const GUIStyle& b)
{
    EXPECT_EQ(a.m_Name, b.m_Name);
    for (int i = 0; i < GUIStyle::kStateCount; ++i)
    {
        EXPECT_EQ(a.State(i).m_Background, b.State(i).m_Background) << i;
        EXPECT_EQ(a.State(i).m_TextColor, b.State(i).m_TextColor) << i;
    }
    for (int i = 0; i < GUIStyle::kOffsetCount; ++i)
        EXPECT_EQ(a.Offset(i), b.Offset(i)) << i;
    EXPECT_EQ(a.m_Font, b.m_Font);
    EXPECT_EQ(a.m_FontSize, b.m_FontSize);
    EXPECT_EQ(a.m_FontStyle, b.m_FontStyle);
    EXPECT_EQ(a.m_Alignment, b.m_Alignment);
    EXPECT_EQ(a.m_WordWrap, b.m_WordWrap);
    EXPECT_EQ(a.m_RichText, b.m_RichText);
    EXPECT_EQ(a.m_TextClipping, b.m_TextClipping);
    EXPECT_EQ(a.m_ImagePosition, b.m_ImagePosition);
    EXPECT_EQ(a.m_ContentOffset, b.m_ContentOffset);
    EXPECT_EQ(a.m_FixedWidth, b.m_FixedWidth);
    EXPECT_EQ(a.m_FixedHeight, b.m_FixedHeight);
    EXPECT_EQ(a.m_StretchWidth, b.m_StretchWidth);
    EXPECT_EQ(a.m_StretchHeight, b.m_StretchHeight);
}

// A style's stored bytes in the other byte order: every 4-byte value reversed, each 8-byte path id
// reversed whole, the name's characters and the bool bytes as they are.
Bytes Swapped(const Bytes& bytes, size_t styleAt, size_t nameLength)
{
    Bytes out = bytes;
    auto reverse = [&](size_t at, size_t width) { std::reverse(out.begin() + at, out.begin() + at + width); };
    for (size_t at = 0; at < styleAt; at += 4)
        reverse(at, 4);
    reverse(styleAt, 4);
    const StyleLayout layout{styleAt + 4 + ((nameLength + 3) & ~size_t(3))};
    for (int i = 0; i < GUIStyle::kStateCount; ++i)
    {
        reverse(layout.State(i), 4);
        reverse(layout.State(i) + 4, 8);
        for (size_t c = 0; c < 4; ++c)
            reverse(layout.State(i) + 12 + c * 4, 4);
    }
    for (size_t at = layout.Offsets(); at < layout.Font(); at += 4)
        reverse(at, 4);
    reverse(layout.Font(), 4);
    reverse(layout.Font() + 4, 8);
    for (size_t at = layout.FontSize(); at < layout.WordWrap(); at += 4)
        reverse(at, 4);
    for (size_t at = layout.TextClipping(); at < layout.StretchWidth(); at += 4)
        reverse(at, 4);
    for (size_t at = layout.End(); at < out.size(); at += 4)
        reverse(at, 4);
    return out;
}
} // namespace

TEST_F(ScriptFieldGUIStyles, TheStyleRowExistsOnlyWithTheModule)
{
    EXPECT_EQ(GetScriptFieldHandlerTable(kScriptVisitorDirectReader)->entries.size(), kBuiltinScriptFieldRowCount + 1);
    SetModuleInterface(static_cast<IMGUIModuleInterface*>(nullptr));
    DestroyScriptFieldHandlerTables();
    CreateScriptFieldHandlerTables();
    EXPECT_EQ(GetScriptFieldHandlerTable(kScriptVisitorDirectReader)->entries.size(), kBuiltinScriptFieldRowCount);
}

TEST_F(ScriptFieldGUIStyles, TheStreamFormPadsTheNameAndTheFlagsAndStoresRawIdsWithoutPersistentReferences)
{
    MonoObject* holder = HolderWithStyle("abcde");
    const Bytes bytes = WriteFields(holder);
    const StyleLayout layout{4 + 5 + 3};
    // The style, then an empty array.
    ASSERT_EQ(bytes.size(), layout.End() + 4);
    EXPECT_EQ(At<int32_t>(bytes, 0), 5);
    EXPECT_EQ(std::string(bytes.begin() + 4, bytes.begin() + 9), "abcde");
    EXPECT_EQ((Bytes(bytes.begin() + 9, bytes.begin() + 12)), (Bytes{0, 0, 0}));
    EXPECT_EQ(At<int32_t>(bytes, layout.State(1)), 17);
    EXPECT_EQ(At<int64_t>(bytes, layout.State(1) + 4), 0);
    EXPECT_EQ(At<float>(bytes, layout.State(1) + 16), 0.5f);
    EXPECT_EQ(At<int32_t>(bytes, layout.Offsets() + 2 * 16 + 12), 4);
    EXPECT_EQ(At<int32_t>(bytes, layout.Font()), 33);
    EXPECT_EQ(At<int64_t>(bytes, layout.Font() + 4), 0);
    // The font's size and style follow the font.
    EXPECT_EQ(At<int32_t>(bytes, layout.FontSize()), 12);
    EXPECT_EQ(At<int32_t>(bytes, layout.FontStyle()), 2);
    EXPECT_EQ(At<int32_t>(bytes, layout.Alignment()), 4);
    EXPECT_EQ((Bytes(bytes.begin() + layout.WordWrap(), bytes.begin() + layout.WordWrap() + 4)), (Bytes{1, 0, 0, 0}));
    EXPECT_EQ(At<int32_t>(bytes, layout.TextClipping()), 1);
    EXPECT_EQ((Bytes(bytes.begin() + layout.StretchWidth(), bytes.begin() + layout.StretchWidth() + 4)),
              (Bytes{0, 1, 0, 0}));

    // Read back: every stored member; the clip offset is not stored.
    MonoObject* copy = NewCase("StyleHolder");
    ASSERT_TRUE(ReadFields(bytes, copy));
    const GUIStyle& read = NativeOf(ReferenceOf(copy, "style"));
    ExpectStoredMembersEqual(read, NativeOf(ReferenceOf(holder, "style")));
    EXPECT_EQ(read.m_ClipOffset, Vector2f(0.0f, 0.0f));

    // An empty name takes its count alone.
    NativeOf(ReferenceOf(holder, "style")).m_Name = "";
    EXPECT_EQ(WriteFields(holder).size(), StyleLayout{4}.End() + 4);
}

TEST_F(ScriptFieldGUIStyles, TheSwappingReaderReversesValuesButNotCharactersOrFlags)
{
    MonoObject* holder = HolderWithStyle("abcde");
    const Bytes swapped = Swapped(WriteFields(holder), 0, 5);
    MonoObject* copy = NewCase("StyleHolder");
    ASSERT_TRUE(ReadFieldsSwapped(swapped, copy));
    ExpectStoredMembersEqual(NativeOf(ReferenceOf(copy, "style")), NativeOf(ReferenceOf(holder, "style")));
}

TEST_F(ScriptFieldGUIStyles, ANullStyleIsWrittenAsADefaultStyleAndTheRemapperLeavesOneThere)
{
    MonoObject* holder = NewCase("StyleHolder");
    const Bytes bytes = WriteFields(holder);
    EXPECT_EQ(ReferenceOf(holder, "style"), nullptr);
    const StyleLayout layout{4};
    ASSERT_EQ(bytes.size(), layout.End() + 4);
    EXPECT_EQ(At<int32_t>(bytes, 0), 0);
    for (int i = 0; i < GUIStyle::kStateCount; ++i)
    {
        EXPECT_EQ(At<float>(bytes, layout.State(i) + 12), 0.0f);
        EXPECT_EQ(At<float>(bytes, layout.State(i) + 24), 1.0f);
    }
    EXPECT_EQ(bytes[layout.WordWrap()], 0);
    EXPECT_EQ(bytes[layout.WordWrap() + 1], 1);
    EXPECT_EQ(bytes[layout.StretchWidth()], 1);
    EXPECT_EQ(bytes[layout.StretchWidth() + 1], 0);

    RemapFields(holder, 0, true, nullptr);
    MonoObject* style = ReferenceOf(holder, "style");
    ASSERT_NE(style, nullptr);
    ExpectStoredMembersEqual(NativeOf(style), GUIStyle());
}

TEST_F(ScriptFieldGUIStyles, TheRemapperRewritesTheFontAndBackgroundsOnlyWhenItWritesBack)
{
    class Shift : public RemapFunctor
    {
    public:
        InstanceID Remap(InstanceID id, uint32_t) override { return id + 1000; }
    } shift;
    MonoObject* holder = HolderWithStyle("x");
    const GUIStyle& record = NativeOf(ReferenceOf(holder, "style"));
    RemapFields(holder, 0, false, &shift);
    EXPECT_EQ(record.m_Font, 33);
    RemapFields(holder, 0, true, &shift);
    EXPECT_EQ(record.m_Font, 1033);
    EXPECT_EQ(record.m_Hover.m_Background, 1017);
    EXPECT_EQ(record.m_Normal.m_Background, 1000);
}

TEST_F(ScriptFieldGUIStyles, AnArrayOfTheStoredCountKeepsItsObjectsAndEveryStyleIsToldInOrderOnceAllAreStored)
{
    // The stream: no single style's change matters here, three styles named a, b, c.
    MonoObject* source = NewCase("StyleHolder");
    MonoArray* sourceStyles = CreateManagedArray(CaseClass("TestStyle"), 4, 3);
    for (int32_t i = 0; i < 3; ++i)
    {
        MonoObject* style = NewStyle(i);
        NativeOf(style).m_Name = std::string(1, char('a' + i)).c_str();
        ManagedArraySetElement(sourceStyles, i, style);
    }
    ReferenceOf(source, "styles") = reinterpret_cast<MonoObject*>(sourceStyles);
    const Bytes bytes = WriteFields(source);

    MonoObject* holder = NewCase("StyleHolder");
    ReferenceOf(holder, "style") = NewStyle(9);
    MonoArray* styles = CreateManagedArray(CaseClass("TestStyle"), 4, 3);
    MonoObject* middle = NewStyle(7);
    ManagedArraySetElement(styles, 1, middle);
    ReferenceOf(holder, "styles") = reinterpret_cast<MonoObject*>(styles);
    Watch(holder);
    ASSERT_TRUE(ReadFields(bytes, holder));
    EXPECT_EQ(ReferenceOf(holder, "styles"), reinterpret_cast<MonoObject*>(styles));
    EXPECT_EQ(reinterpret_cast<MonoObject*>(ManagedArrayGetElement(styles, 1)), middle);
    EXPECT_EQ(NativeOf(middle).m_Name, "b");
    EXPECT_EQ(NativeOf(reinterpret_cast<MonoObject*>(ManagedArrayGetElement(styles, 2))).m_Name, "c");
    // The single style (read before the array, so the array is not complete yet), then each element in
    // index order (new ones carry tag 0), none of them before all were stored.
    EXPECT_EQ(CallLogText(), "style:9 early,style:0,style:7,style:0");

    // Another count: a new array.
    MonoArray* two = CreateManagedArray(CaseClass("TestStyle"), 4, 2);
    ReferenceOf(holder, "styles") = reinterpret_cast<MonoObject*>(two);
    ASSERT_TRUE(ReadFields(bytes, holder));
    auto* replaced = reinterpret_cast<MonoArray*>(ReferenceOf(holder, "styles"));
    EXPECT_NE(replaced, two);
    EXPECT_EQ(ManagedArrayLength(replaced), 3u);
}

namespace
{
// A stored style of an older layout: without m_RichText.
struct StyleWithoutRichText
{
    GUIStyle* style;

    static const char* GetSerializedTypeName() { return "GUIStyle"; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        GUIStyle& s = *style;
        transfer.Transfer(s.m_Name, "m_Name");
        transfer.Transfer(s.m_FontSize, "m_FontSize");
        transfer.Transfer(s.m_WordWrap, "m_WordWrap");
        transfer.Align();
        transfer.Transfer(s.m_StretchWidth, "m_StretchWidth");
        transfer.Align();
    }
};

struct OldHolder
{
    GUIStyle style;

    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        StyleWithoutRichText body{&style};
        transfer.Transfer(body, "style");
    }
};
} // namespace

TEST_F(ScriptFieldGUIStyles, TheConvertingReaderGivesMissingMembersTheirDefaultsAndSkipsAMissingField)
{
    OldHolder old;
    old.style.m_Name = "old";
    old.style.m_FontSize = 14;
    old.style.m_WordWrap = true;
    TypeTree stored;
    {
        TypeTreeBuilder builder(stored, 0, nullptr, 0);
        builder.BeginField("Base", "MonoBehaviour", nullptr, 0);
        old.Serialize(builder);
        builder.EndField();
    }
    dynamic_array<uint8_t> buffer(kLabelTempAlloc);
    MemoryBlockSink sink(&buffer);
    DirectWriter writer(0);
    writer.Init(&sink);
    old.Serialize(writer);
    writer.Complete();
    const Bytes bytes(buffer.begin(), buffer.end());

    MonoObject* holder = HolderWithStyle("new");
    MonoObject* style = ReferenceOf(holder, "style");
    ASSERT_FALSE(NativeOf(style).m_RichText);
    ASSERT_TRUE(ConvertFields(stored, bytes, holder));
    EXPECT_EQ(ReferenceOf(holder, "style"), style);
    const GUIStyle& read = NativeOf(style);
    EXPECT_EQ(read.m_Name, "old");
    EXPECT_EQ(read.m_FontSize, 14);
    EXPECT_TRUE(read.m_WordWrap);
    // Not stored: the default record's value, not what the style held.
    EXPECT_TRUE(read.m_RichText);
    EXPECT_EQ(read.m_Font, 0);
    EXPECT_EQ(CallLogText(), "style:1");

    // Data without the field: nothing changes and nothing is told.
    ClearCallLog();
    MonoObject* other = HolderWithStyle("kept");
    TypeTree numbers;
    DescribeFields(NewCase("Numbers"), numbers);
    const Bytes numberBytes = WriteFields(NewCase("Numbers"));
    ASSERT_TRUE(ConvertFields(numbers, numberBytes, other));
    EXPECT_EQ(NativeOf(ReferenceOf(other, "style")).m_Name, "kept");
    EXPECT_FALSE(NativeOf(ReferenceOf(other, "style")).m_RichText);
    EXPECT_EQ(CallLogText(), "");
}

TEST_F(ScriptFieldGUIStyles, TheTypeTreeDescribesTheStyleInStoredOrderWithItsFlags)
{
    TypeTree tree;
    DescribeFields(NewCase("StyleHolder"), tree);
    TypeTreeIterator style = tree.Root().FindByPath("style");
    ASSERT_TRUE(bool(style));
    EXPECT_STREQ(style.TypeName(), "GUIStyle");
    std::vector<std::string> children;
    for (TypeTreeIterator child = style.FirstChild(); child; child = child.NextSibling())
        children.emplace_back(child.Name());
    const std::vector<std::string> expected = {
        "m_Name",         "m_Normal",       "m_Hover",         "m_Active",        "m_Focused",    "m_OnNormal",
        "m_OnHover",      "m_OnActive",     "m_OnFocused",     "m_Border",        "m_Margin",     "m_Padding",
        "m_Overflow",     "m_Font",         "m_FontSize",      "m_FontStyle",     "m_Alignment",  "m_WordWrap",
        "m_RichText",     "m_TextClipping", "m_ImagePosition", "m_ContentOffset", "m_FixedWidth", "m_FixedHeight",
        "m_StretchWidth", "m_StretchHeight"};
    EXPECT_EQ(children, expected);
    struct Node
    {
        const char* path;
        const char* typeName;
        int32_t byteSize;
        uint32_t metaFlags;
    };
    for (const Node& node : {
             Node{"style.m_Hover", "GUIStyleState", 28, 0},
             Node{"style.m_Hover.m_Background", "PPtr<Texture2D>", 12, 0},
             Node{"style.m_Hover.m_Background.m_PathID", "SInt64", 8, 1},
             Node{"style.m_Hover.m_TextColor", "ColorRGBA", 16, 0x200000},
             Node{"style.m_Hover.m_TextColor.g", "float", 4, 0x200001},
             Node{"style.m_Padding", "RectOffset", 16, 0},
             Node{"style.m_Font", "PPtr<Font>", 12, 0},
             Node{"style.m_RichText", "bool", 1, 0x4000},
             Node{"style.m_ContentOffset", "Vector2f", 8, 0x200000},
             Node{"style.m_StretchHeight", "bool", 1, 0x4000},
         })
    {
        TypeTreeIterator found = tree.Root().FindByPath(node.path);
        ASSERT_TRUE(bool(found)) << node.path;
        EXPECT_STREQ(found.TypeName(), node.typeName) << node.path;
        EXPECT_EQ(found.GetNode().byteSize, node.byteSize) << node.path;
        EXPECT_EQ(found.GetNode().metaFlag, node.metaFlags) << node.path;
    }
}

TEST_F(ScriptFieldGUIStyles, RectOffsetsAreFourIntegersEach)
{
    MonoObject* holder = NewCase("OffsetHolder");
    MonoObject* offset = CreateManagedObjectAndConstructOrLog(GetCachedManagedClasses()->rectOffset);
    *static_cast<RectOffset*>(GetManagedObjectNativePointer(offset)) = {-1, 2, -3, 4};
    ReferenceOf(holder, "offset") = offset;
    const Bytes bytes = WriteFields(holder);
    ASSERT_EQ(bytes.size(), 20u);
    EXPECT_EQ(At<int32_t>(bytes, 0), -1);
    EXPECT_EQ(At<int32_t>(bytes, 12), 4);
    MonoObject* copy = NewCase("OffsetHolder");
    ASSERT_TRUE(ReadFields(bytes, copy));
    EXPECT_EQ(*static_cast<RectOffset*>(GetManagedObjectNativePointer(ReferenceOf(copy, "offset"))),
              (RectOffset{-1, 2, -3, 4}));
    // An empty array read into the null array field gives an empty array.
    auto* offsets = reinterpret_cast<MonoArray*>(ReferenceOf(copy, "offsets"));
    ASSERT_NE(offsets, nullptr);
    EXPECT_EQ(ManagedArrayLength(offsets), 0u);
}

TEST_F(ScriptFieldGUIStyles, ANameLongerThanTheBytesLeftFailsTheReaderAndLeavesTheStyle)
{
    MonoObject* holder = HolderWithStyle("kept");
    MonoObject* style = ReferenceOf(holder, "style");
    Bytes bytes = WriteFields(HolderWithStyle("abcde"));
    const int32_t tooLong = 100000;
    std::memcpy(bytes.data(), &tooLong, 4);
    EXPECT_FALSE(ReadFields(bytes, holder));
    EXPECT_EQ(ReferenceOf(holder, "style"), style);
    EXPECT_EQ(NativeOf(style).m_Name, "kept");
    EXPECT_EQ(CallLogText(), "");
}
