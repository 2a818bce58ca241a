// The handlers of the JSON reader and writer as script-field visitors: the JSON object forms of the
// built-in values, single fields, arrays, lists and fixed buffers of them, nested classes, references and
// callbacks, and the entries that transfer one managed object.

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Math/Color/Gradient.h"
#include "Runtime/Math/Curves/AnimationCurve.h"
#include "Runtime/Mono/ManagedClassAccess.h"
#include "Runtime/Mono/ManagedMethodCall.h"
#include "Runtime/Mono/ManagedWrappers.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptLists.h"
#include "Runtime/Objects/IObjectStore.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/ScriptFields/JsonScriptFields.h"
#include "Runtime/Serialization/ScriptFields/ScriptFieldHandlerSupport.h"
#include "Runtime/Serialization/ScriptFields/ScriptFieldRun.h"
#include "Runtime/Serialization/ScriptFields/ScriptFieldWrapperSupport.h"
#include "Runtime/Serialization/ScriptFields/ScriptValueTypes.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

namespace
{
using namespace scriptfieldhandlers;
using Reader = JsonFieldReader;
using Writer = JsonFieldWriter;

// Level flags the forms carry; no JSON operation consults them.
constexpr uint32_t kVectorLevelFlag = 0x200000;
constexpr uint32_t kMemberFlag = 0x1;
constexpr uint32_t kMaskBitsFlags = 0x400001;

void LogUnexpectedNode()
{
    LogMessage("Unexpected node type.", 0, __FILE__, __LINE__, kLogModeError);
}

bool Skipped(const TransferBase& visitor, uint32_t metaFlags)
{
    return (visitor.GetFlags() & kJsonOptionSkipMarkedFields) != 0 && (metaFlags & kJsonMetaSkippable) != 0;
}

// The member name of the current object becomes the current node under typeName and a level with
// metaFlags while convert(child) runs; the node, type name and levels are as before afterwards. True
// when the member exists (the did-read flag is then set).
template <class Convert>
bool ReadNamed(Reader& reader, const char* name, uint32_t metaFlags, const char* typeName, Convert convert)
{
    const JsonValue* node = reader.GetCurrentNode();
    if (name != nullptr && (node == nullptr || !node->IsObject()))
        return false;
    const JsonValue* child = reader.GetMember(node, name);
    const char* savedType = reader.GetTypeName();
    reader.SetTypeName(typeName);
    reader.SetCurrentNode(child);
    if (child != nullptr)
    {
        reader.PushLevel(metaFlags);
        convert(*child);
        reader.PopLevel();
        reader.SetDidRead(true);
    }
    reader.SetTypeName(savedType);
    reader.SetCurrentNode(node);
    return child != nullptr;
}

// A fresh node of kind is current under a level with metaFlags while fill runs, then appended to the
// current node under name.
template <class Fill>
void WriteNamed(Writer& writer, const char* name, uint32_t metaFlags, rapidjson::Type kind, Fill fill)
{
    writer.PushLevel(metaFlags);
    JsonValue* remembered = writer.GetCurrentNode();
    JsonValue fresh(kind);
    writer.SetCurrentNode(&fresh);
    fill();
    if (remembered != nullptr)
        writer.AppendValue(remembered, name, fresh);
    writer.SetCurrentNode(remembered);
    writer.PopLevel();
}

template <class Fill>
void WriteObject(Writer& writer, const char* name, uint32_t metaFlags, Fill fill)
{
    WriteNamed(writer, name, metaFlags, rapidjson::kObjectType, fill);
}

// ---- Forms of the built-in values ----------------------------------------------------------------

template <typename T>
constexpr const char* kTypeName = nullptr;
template <>
constexpr const char* kTypeName<int32_t> = "int";
template <>
constexpr const char* kTypeName<uint8_t> = "UInt8";
template <>
constexpr const char* kTypeName<float> = "float";
template <>
constexpr const char* kTypeName<int16_t> = "SInt16";
template <>
constexpr const char* kTypeName<int64_t> = "SInt64";
template <>
constexpr const char* kTypeName<uint16_t> = "UInt16";
template <>
constexpr const char* kTypeName<int8_t> = "SInt8";
template <>
constexpr const char* kTypeName<uint32_t> = "unsigned int";
template <>
constexpr const char* kTypeName<uint64_t> = "UInt64";
template <>
constexpr const char* kTypeName<double> = "double";
template <>
constexpr const char* kTypeName<EngineString> = "string";
template <>
constexpr const char* kTypeName<Vector2f> = "Vector2f";
template <>
constexpr const char* kTypeName<Vector3f> = "Vector3f";
template <>
constexpr const char* kTypeName<Vector4f> = "Vector4f";
template <>
constexpr const char* kTypeName<Quaternionf> = "Quaternionf";
template <>
constexpr const char* kTypeName<ScriptColor> = "ColorRGBA";
template <>
constexpr const char* kTypeName<ScriptColor32> = "ColorRGBA";
template <>
constexpr const char* kTypeName<Rectf> = "Rectf";
template <>
constexpr const char* kTypeName<AABB> = "AABB";
template <>
constexpr const char* kTypeName<Matrix4x4f> = "Matrix4x4f";
template <>
constexpr const char* kTypeName<BitField> = "BitField";
template <>
constexpr const char* kTypeName<ScriptPropertyName> = "string";
template <>
constexpr const char* kTypeName<AnimationCurve> = "AnimationCurve";
template <>
constexpr const char* kTypeName<Gradient> = "Gradient";
template <>
constexpr const char* kTypeName<RectOffset> = "RectOffset";
template <>
constexpr const char* kTypeName<GUIStyle> = "GUIStyle";

constexpr const char* kReferenceTypeName = "PPtr<$>";

template <typename T>
constexpr bool kIsScalar = std::is_arithmetic_v<T>;

// Each reader runs with the value's object as the current node; a member that is absent leaves its part.
void ReadForm(Reader& r, Vector2f& v)
{
    r.Transfer(v.x, "x");
    r.Transfer(v.y, "y");
}
void WriteForm(Writer& w, const Vector2f& v)
{
    w.AddMetaFlag(kVectorLevelFlag);
    w.Transfer(v.x, "x");
    w.Transfer(v.y, "y");
}

void ReadForm(Reader& r, Vector3f& v)
{
    r.Transfer(v.x, "x");
    r.Transfer(v.y, "y");
    r.Transfer(v.z, "z");
}
void WriteForm(Writer& w, const Vector3f& v)
{
    w.AddMetaFlag(kVectorLevelFlag);
    w.Transfer(v.x, "x");
    w.Transfer(v.y, "y");
    w.Transfer(v.z, "z");
}

template <typename T>
void ReadFourFloats(Reader& r, T& v)
{
    r.Transfer(v.x, "x");
    r.Transfer(v.y, "y");
    r.Transfer(v.z, "z");
    r.Transfer(v.w, "w");
}
template <typename T>
void WriteFourFloats(Writer& w, const T& v)
{
    w.AddMetaFlag(kVectorLevelFlag);
    w.Transfer(v.x, "x");
    w.Transfer(v.y, "y");
    w.Transfer(v.z, "z");
    w.Transfer(v.w, "w");
}
void ReadForm(Reader& r, Vector4f& v)
{
    ReadFourFloats(r, v);
}
void WriteForm(Writer& w, const Vector4f& v)
{
    WriteFourFloats(w, v);
}
void ReadForm(Reader& r, Quaternionf& v)
{
    ReadFourFloats(r, v);
}
void WriteForm(Writer& w, const Quaternionf& v)
{
    WriteFourFloats(w, v);
}

template <typename T>
void ReadFloatChannels(Reader& r, T& c)
{
    r.Transfer(c.r, "r", kMemberFlag);
    r.Transfer(c.g, "g", kMemberFlag);
    r.Transfer(c.b, "b", kMemberFlag);
    r.Transfer(c.a, "a", kMemberFlag);
}
template <typename T>
void WriteFloatChannels(Writer& w, const T& c)
{
    w.AddMetaFlag(kVectorLevelFlag);
    w.Transfer(c.r, "r", kMemberFlag);
    w.Transfer(c.g, "g", kMemberFlag);
    w.Transfer(c.b, "b", kMemberFlag);
    w.Transfer(c.a, "a", kMemberFlag);
}
void ReadForm(Reader& r, ScriptColor& c)
{
    ReadFloatChannels(r, c);
}
void WriteForm(Writer& w, const ScriptColor& c)
{
    WriteFloatChannels(w, c);
}

// The forms below that read and write the same members in the same order share one member list: the
// reader sees the value as it is, the writer as const.

// Channels are 8-bit numbers; a JSON boolean reads 0, since the level carries no boolean flag.
template <class V, class C>
void Color32Members(V& v, C& c)
{
    v.Transfer(c.r, "r");
    v.Transfer(c.g, "g");
    v.Transfer(c.b, "b");
    v.Transfer(c.a, "a");
}
void ReadForm(Reader& r, ScriptColor32& c)
{
    Color32Members(r, c);
}
void WriteForm(Writer& w, const ScriptColor32& c)
{
    Color32Members(w, c);
}

template <class V, class R>
void RectMembers(V& v, R& rect)
{
    v.SetVersion(2);
    v.Transfer(rect.x, "x");
    v.Transfer(rect.y, "y");
    v.Transfer(rect.width, "width");
    v.Transfer(rect.height, "height");
}
void ReadForm(Reader& r, Rectf& v)
{
    RectMembers(r, v);
}
void WriteForm(Writer& w, const Rectf& v)
{
    RectMembers(w, v);
}

void ReadForm(Reader& r, AABB& b)
{
    ReadNamed(r, "m_Center", kVectorLevelFlag, "Vector3f", [&](const JsonValue&) { ReadForm(r, b.m_Center); });
    ReadNamed(r, "m_Extent", kVectorLevelFlag, "Vector3f", [&](const JsonValue&) { ReadForm(r, b.m_Extent); });
}
void WriteForm(Writer& w, const AABB& b)
{
    WriteObject(w, "m_Center", 0, [&] { WriteForm(w, b.m_Center); });
    WriteObject(w, "m_Extent", 0, [&] { WriteForm(w, b.m_Extent); });
}

// Member eRC is row R, column C; storage runs column by column.
constexpr const char* kMatrixNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                          "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
template <class V, class M>
void MatrixMembers(V& v, M& m)
{
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            v.Transfer(m.m_Data[column * 4 + row], kMatrixNames[row * 4 + column]);
}
void ReadForm(Reader& r, Matrix4x4f& m)
{
    MatrixMembers(r, m);
}
void WriteForm(Writer& w, const Matrix4x4f& m)
{
    MatrixMembers(w, m);
}

// Version 1 masks implied their upper half by bit 5. The stored version is asked on the top level, so
// the elements of one array all take the answer found for the first.
void ReadForm(Reader& r, BitField& mask)
{
    r.SetVersion(2);
    r.Transfer(mask.m_Bits, "m_Bits", kMaskBitsFlags);
    if (r.GetVersion() == 1 && (mask.m_Bits & 0x20) != 0)
        mask.m_Bits |= 0xFFFF0000u;
}
void WriteForm(Writer& w, const BitField& mask)
{
    w.SetVersion(2);
    w.Transfer(mask.m_Bits, "m_Bits", kMaskBitsFlags);
}

void ReadForm(Reader& r, ScriptPropertyName& name)
{
    r.Transfer(name.id, "id");
}
void WriteForm(Writer& w, const ScriptPropertyName& name)
{
    w.Transfer(name.id, "id");
}

template <class V, class O>
void RectOffsetMembers(V& v, O& o)
{
    v.Transfer(o.m_Left, "m_Left");
    v.Transfer(o.m_Right, "m_Right");
    v.Transfer(o.m_Top, "m_Top");
    v.Transfer(o.m_Bottom, "m_Bottom");
}
void ReadForm(Reader& r, RectOffset& o)
{
    RectOffsetMembers(r, o);
}
void WriteForm(Writer& w, const RectOffset& o)
{
    RectOffsetMembers(w, o);
}

void ReadForm(Reader& r, AnimationCurve& curve)
{
    r.SetVersion(2);
    ReadNamed(r, "m_Curve", kMemberFlag, "vector",
              [&](const JsonValue& node)
              {
                  if (node.IsNull())
                  {
                      curve.m_Curve.clear();
                      return;
                  }
                  if (!node.IsArray())
                  {
                      LogUnexpectedNode();
                      return;
                  }
                  AnimationCurve::Key zero;
                  std::memset(&zero, 0, sizeof(zero));
                  const uint32_t count = node.Size();
                  if (!curve.m_Curve.resize(count, zero))
                      return;
                  for (uint32_t i = 0; i < count; ++i)
                  {
                      AnimationCurve::Key& key = curve.m_Curve[i];
                      r.SetCurrentNode(&node[i]);
                      r.SetTypeName("Keyframe");
                      r.SetVersion(2);
                      r.Transfer(key.time, "time");
                      r.Transfer(key.value, "value");
                      r.Transfer(key.inSlope, "inSlope");
                      r.Transfer(key.outSlope, "outSlope");
                  }
              });
    r.Transfer(curve.m_PreInfinity, "m_PreInfinity", kMemberFlag);
    r.Transfer(curve.m_PostInfinity, "m_PostInfinity", kMemberFlag);
    r.Transfer(curve.m_RotationOrder, "m_RotationOrder", kMemberFlag);
    curve.ResetCache();
}
void WriteForm(Writer& w, const AnimationCurve& curve)
{
    w.SetVersion(2);
    WriteNamed(w, "m_Curve", kMemberFlag, rapidjson::kArrayType,
               [&]
               {
                   for (int i = 0; i < curve.GetKeyCount(); ++i)
                   {
                       const AnimationCurve::Key& key = curve.GetKey(i);
                       WriteObject(w, "data", 0,
                                   [&]
                                   {
                                       w.SetVersion(2);
                                       w.Transfer(key.time, "time");
                                       w.Transfer(key.value, "value");
                                       w.Transfer(key.inSlope, "inSlope");
                                       w.Transfer(key.outSlope, "outSlope");
                                   });
                   }
               });
    w.Transfer(curve.m_PreInfinity, "m_PreInfinity", kMemberFlag);
    w.Transfer(curve.m_PostInfinity, "m_PostInfinity", kMemberFlag);
    w.Transfer(curve.m_RotationOrder, "m_RotationOrder", kMemberFlag);
}

constexpr const char* kGradientKeyNames[Gradient::kMaxKeys] = {"key0", "key1", "key2", "key3",
                                                               "key4", "key5", "key6", "key7"};
constexpr const char* kColorTimeNames[Gradient::kMaxKeys] = {"ctime0", "ctime1", "ctime2", "ctime3",
                                                             "ctime4", "ctime5", "ctime6", "ctime7"};
constexpr const char* kAlphaTimeNames[Gradient::kMaxKeys] = {"atime0", "atime1", "atime2", "atime3",
                                                             "atime4", "atime5", "atime6", "atime7"};

// A version-1 channel is an 8-bit number; one that is absent keeps the key's value.
void ReadByteChannel(Reader& r, float& channel, const char* name)
{
    uint8_t stored = 0;
    r.SetDidRead(false);
    r.Transfer(stored, name);
    if (r.GetDidRead())
        channel = float(stored) / 255.0f;
}

void ReadForm(Reader& r, Gradient& gradient)
{
    r.SetVersion(2);
    const int32_t version = r.GetVersion();
    for (int i = 0; i < Gradient::kMaxKeys; ++i)
    {
        ColorRGBA& key = gradient.keys[i];
        ReadNamed(r, kGradientKeyNames[i], kMemberFlag | (version >= 2 ? kVectorLevelFlag : 0), "ColorRGBA",
                  [&](const JsonValue&)
                  {
                      if (version < 2)
                      {
                          ReadByteChannel(r, key.r, "r");
                          ReadByteChannel(r, key.g, "g");
                          ReadByteChannel(r, key.b, "b");
                          ReadByteChannel(r, key.a, "a");
                      }
                      else
                      {
                          ReadFloatChannels(r, key);
                      }
                  });
    }
    for (int i = 0; i < Gradient::kMaxKeys; ++i)
        r.Transfer(gradient.colorTimes[i], kColorTimeNames[i], kMemberFlag);
    for (int i = 0; i < Gradient::kMaxKeys; ++i)
        r.Transfer(gradient.alphaTimes[i], kAlphaTimeNames[i], kMemberFlag);
    r.Transfer(gradient.m_Mode, "m_Mode", kMemberFlag);
    r.Transfer(gradient.m_NumColorKeys, "m_NumColorKeys", kMemberFlag);
    r.Transfer(gradient.m_NumAlphaKeys, "m_NumAlphaKeys", kMemberFlag);
    // Other code indexes the key arrays by the counts.
    gradient.ValidateColorKeys();
    gradient.ValidateAlphaKeys();
}
void WriteForm(Writer& w, const Gradient& gradient)
{
    w.SetVersion(2);
    for (int i = 0; i < Gradient::kMaxKeys; ++i)
        WriteObject(w, kGradientKeyNames[i], kMemberFlag, [&] { WriteFloatChannels(w, gradient.keys[i]); });
    for (int i = 0; i < Gradient::kMaxKeys; ++i)
        w.Transfer(gradient.colorTimes[i], kColorTimeNames[i], kMemberFlag);
    for (int i = 0; i < Gradient::kMaxKeys; ++i)
        w.Transfer(gradient.alphaTimes[i], kAlphaTimeNames[i], kMemberFlag);
    w.Transfer(gradient.m_Mode, "m_Mode", kMemberFlag);
    w.Transfer(gradient.m_NumColorKeys, "m_NumColorKeys", kMemberFlag);
    w.Transfer(gradient.m_NumAlphaKeys, "m_NumAlphaKeys", kMemberFlag);
}

constexpr const char* kStyleStateNames[GUIStyle::kStateCount] = {
    "m_Normal", "m_Hover", "m_Active", "m_Focused", "m_OnNormal", "m_OnHover", "m_OnActive", "m_OnFocused"};
constexpr const char* kStyleOffsetNames[GUIStyle::kOffsetCount] = {"m_Border", "m_Margin", "m_Padding", "m_Overflow"};

// Engine values reference objects as {"instanceID": n}.
void ReadInstanceIDMember(Reader& r, InstanceID& id, const char* name, const char* typeName)
{
    ReadNamed(r, name, 0, typeName, [&](const JsonValue&) { r.TransferInstanceID(id); });
}
void WriteInstanceIDMember(Writer& w, InstanceID id, const char* name)
{
    WriteObject(w, name, 0, [&] { w.TransferInstanceID(id); });
}

void ReadForm(Reader& r, GUIStyle& s)
{
    r.Transfer(s.m_Name, "m_Name");
    for (int i = 0; i < GUIStyle::kStateCount; ++i)
    {
        GUIStyleState& state = s.State(i);
        ReadNamed(r, kStyleStateNames[i], 0, "GUIStyleState",
                  [&](const JsonValue&)
                  {
                      ReadInstanceIDMember(r, state.m_Background, "m_Background", "PPtr<Texture2D>");
                      ReadNamed(r, "m_TextColor", 0, "ColorRGBA",
                                [&](const JsonValue&) { ReadFloatChannels(r, state.m_TextColor); });
                  });
    }
    for (int i = 0; i < GUIStyle::kOffsetCount; ++i)
    {
        RectOffset& offset = s.Offset(i);
        ReadNamed(r, kStyleOffsetNames[i], 0, "RectOffset", [&](const JsonValue&) { ReadForm(r, offset); });
    }
    ReadInstanceIDMember(r, s.m_Font, "m_Font", "PPtr<Font>");
    r.Transfer(s.m_FontSize, "m_FontSize");
    r.Transfer(s.m_FontStyle, "m_FontStyle");
    r.Transfer(s.m_Alignment, "m_Alignment");
    r.Transfer(s.m_WordWrap, "m_WordWrap");
    r.Transfer(s.m_RichText, "m_RichText");
    r.Transfer(s.m_TextClipping, "m_TextClipping");
    r.Transfer(s.m_ImagePosition, "m_ImagePosition");
    ReadNamed(r, "m_ContentOffset", kVectorLevelFlag, "Vector2f",
              [&](const JsonValue&) { ReadForm(r, s.m_ContentOffset); });
    r.Transfer(s.m_FixedWidth, "m_FixedWidth");
    r.Transfer(s.m_FixedHeight, "m_FixedHeight");
    r.Transfer(s.m_StretchWidth, "m_StretchWidth");
    r.Transfer(s.m_StretchHeight, "m_StretchHeight");
}
void WriteForm(Writer& w, const GUIStyle& s)
{
    w.Transfer(s.m_Name, "m_Name");
    for (int i = 0; i < GUIStyle::kStateCount; ++i)
    {
        const GUIStyleState& state = s.State(i);
        WriteObject(w, kStyleStateNames[i], 0,
                    [&]
                    {
                        WriteInstanceIDMember(w, state.m_Background, "m_Background");
                        WriteObject(w, "m_TextColor", 0, [&] { WriteFloatChannels(w, state.m_TextColor); });
                    });
    }
    for (int i = 0; i < GUIStyle::kOffsetCount; ++i)
        WriteObject(w, kStyleOffsetNames[i], 0, [&] { WriteForm(w, s.Offset(i)); });
    WriteInstanceIDMember(w, s.m_Font, "m_Font");
    w.Transfer(s.m_FontSize, "m_FontSize");
    w.Transfer(s.m_FontStyle, "m_FontStyle");
    w.Transfer(s.m_Alignment, "m_Alignment");
    w.Transfer(s.m_WordWrap, "m_WordWrap");
    w.Transfer(s.m_RichText, "m_RichText");
    w.Transfer(s.m_TextClipping, "m_TextClipping");
    w.Transfer(s.m_ImagePosition, "m_ImagePosition");
    WriteObject(w, "m_ContentOffset", 0, [&] { WriteForm(w, s.m_ContentOffset); });
    w.Transfer(s.m_FixedWidth, "m_FixedWidth");
    w.Transfer(s.m_FixedHeight, "m_FixedHeight");
    w.Transfer(s.m_StretchWidth, "m_StretchWidth");
    w.Transfer(s.m_StretchHeight, "m_StretchHeight");
}

// Script references: {"m_FileID", "m_PathID"}, the instance id and 0 unless persistent pairs are asked.
void ReadReferenceForm(Reader& r, InstanceID& id)
{
    if ((r.GetFlags() & kJsonOptionPersistentReferences) != 0)
    {
        FileReference reference;
        r.Transfer(reference.m_FileID, "m_FileID", kMemberFlag);
        r.Transfer(reference.m_PathID, "m_PathID", kMemberFlag);
        FileAndLocalIdToInstanceId(reference, id);
    }
    else
    {
        int64_t pathID = 0;
        r.Transfer(id, "m_FileID", kMemberFlag);
        r.Transfer(pathID, "m_PathID", kMemberFlag);
    }
}
void WriteReferenceForm(Writer& w, InstanceID id)
{
    FileReference reference;
    if ((w.GetFlags() & kJsonOptionPersistentReferences) != 0)
        InstanceIdToFileAndLocalId(id, reference);
    else
        reference.m_FileID = id;
    w.Transfer(reference.m_FileID, "m_FileID", kMemberFlag);
    w.Transfer(reference.m_PathID, "m_PathID", kMemberFlag);
}

// A typed field or array may only hold objects of its declared class: any other resolves to null.
MonoObject* ResolveReference(InstanceID id, MonoClass* declared, uint32_t flags)
{
    if (id == 0)
        return nullptr;
    MonoObject* object = InstanceIDToManagedObjectForTransfer(id, flags);
    if (object != nullptr && declared != nullptr && !ManagedClassIsSubclassOf(mono_object_get_class(object), declared))
        return nullptr;
    return object;
}

// ---- Single fields -------------------------------------------------------------------------------

template <typename T>
void ReadValueField(const ScriptFieldCommand& command, ScriptFieldRunContext& context)
{
    Reader& reader = context.GetVisitor<Reader>();
    reader.SetDidRead(false);
    if (Skipped(reader, command.metaFlags))
        return;
    T* data = ScriptFieldData<T>(command, context);
    if (data == nullptr)
        return;
    if constexpr (kIsScalar<T>)
        reader.Transfer(*data, command.name, command.metaFlags);
    else
        ReadNamed(reader, command.name, command.metaFlags, kTypeName<T>,
                  [&](const JsonValue&) { ReadForm(reader, *data); });
}

template <typename T>
void WriteValueField(const ScriptFieldCommand& command, ScriptFieldRunContext& context)
{
    Writer& writer = context.GetVisitor<Writer>();
    if (Skipped(writer, command.metaFlags))
        return;
    T described{};
    const T* data = ScriptFieldData<T>(command, context);
    if (data == nullptr)
        data = &described;
    if constexpr (kIsScalar<T>)
        writer.Transfer(*data, command.name, command.metaFlags);
    else
        WriteObject(writer, command.name, command.metaFlags, [&] { WriteForm(writer, *data); });
}

void ReadStringField(const ScriptFieldCommand& command, ScriptFieldRunContext& context)
{
    Reader& reader = context.GetVisitor<Reader>();
    reader.SetDidRead(false);
    void* slot = ScriptFieldAddress(context.location, command.fieldOffset);
    if (Skipped(reader, command.metaFlags) || slot == nullptr)
        return;
    EngineString text(kLabelString);
    reader.Transfer(text, command.name, command.metaFlags);
    // Never null: a JSON null gives the empty string.
    if (reader.GetDidRead())
        StoreFieldReference(slot, CreateManagedString(text.c_str()));
}

void WriteStringField(const ScriptFieldCommand& command, ScriptFieldRunContext& context)
{
    Writer& writer = context.GetVisitor<Writer>();
    if (Skipped(writer, command.metaFlags))
        return;
    void* slot = ScriptFieldAddress(context.location, command.fieldOffset);
    EngineString text = ConvertManagedStringToUtf8(reinterpret_cast<MonoString*>(LoadFieldReference(slot)));
    writer.Transfer(text, command.name, command.metaFlags);
}

void ReadObjectField(const ScriptFieldCommand& command, ScriptFieldRunContext& context)
{
    Reader& reader = context.GetVisitor<Reader>();
    reader.SetDidRead(false);
    void* slot = ScriptFieldAddress(context.location, command.fieldOffset);
    if (Skipped(reader, command.metaFlags) || slot == nullptr)
        return;
    InstanceID id = 0;
    if (ReadNamed(reader, command.name, command.metaFlags, kReferenceTypeName,
                  [&](const JsonValue&) { ReadReferenceForm(reader, id); }))
        StoreFieldReference(slot, ResolveReference(id, command.valueClass, reader.GetFlags()));
}

void WriteObjectField(const ScriptFieldCommand& command, ScriptFieldRunContext& context)
{
    Writer& writer = context.GetVisitor<Writer>();
    if (Skipped(writer, command.metaFlags))
        return;
    const InstanceID id =
        ManagedObjectToInstanceID(LoadFieldReference(ScriptFieldAddress(context.location, command.fieldOffset)));
    WriteObject(writer, command.name, command.metaFlags, [&] { WriteReferenceForm(writer, id); });
}

// A present member replaces the whole record (parts it lacks take the defaults of a new record).
template <typename Record>
void ReadWrapperField(const ScriptFieldCommand& command, ScriptFieldRunContext& context)
{
    Reader& reader = context.GetVisitor<Reader>();
    reader.SetDidRead(false);
    void* slot = ScriptFieldAddress(context.location, command.fieldOffset);
    if (Skipped(reader, command.metaFlags) || slot == nullptr)
        return;
    Record record;
    if (!ReadNamed(reader, command.name, command.metaFlags, kTypeName<Record>,
                   [&](const JsonValue&) { ReadForm(reader, record); }))
        return;
    StoreRecordInWrapperField(slot, command.valueClass, command.name, record);
}

// A null field is written as a new record's values and stays null.
template <typename Record>
void WriteWrapperField(const ScriptFieldCommand& command, ScriptFieldRunContext& context)
{
    Writer& writer = context.GetVisitor<Writer>();
    if (Skipped(writer, command.metaFlags))
        return;
    MonoObject* object = LoadFieldReference(ScriptFieldAddress(context.location, command.fieldOffset));
    const Record* native =
        object != nullptr ? NativeRecordOf<Record>(object, command.valueClass, command.name) : nullptr;
    Record fallback;
    const Record& record = native != nullptr ? *native : fallback;
    WriteObject(writer, command.name, command.metaFlags, [&] { WriteForm(writer, record); });
}

// ---- Arrays --------------------------------------------------------------------------------------

// The member name as a JSON array: readElements(node) runs with it current under type name "vector" and
// a level with metaFlags. The did-read flag tells whether the member exists.
template <class ReadElements>
void ReadArrayMember(Reader& reader, const char* name, uint32_t metaFlags, ReadElements readElements)
{
    reader.SetDidRead(false);
    if (Skipped(reader, metaFlags))
        return;
    ReadNamed(reader, name, metaFlags, "vector", readElements);
}

template <typename T>
bool ResizeSequence(dynamic_array<T>& sequence, uint32_t count)
{
    // New inline elements are zero in every part their JSON element lacks.
    T zero;
    std::memset(static_cast<void*>(&zero), 0, sizeof(T));
    return sequence.resize(count, zero);
}
template <typename T>
bool ResizeSequence(std::vector<T>& sequence, uint32_t count)
{
    sequence.resize(count);
    return true;
}
template <typename T>
bool ResizeSequence(NativeRecordVector<T>& sequence, uint32_t count)
{
    return sequence.resize(count);
}

// The current node's elements into the sequence, each converted with convert(element) while it is the
// current node under typeName; no level per element, so the array's flags hold for each.
template <class Sequence, class Convert>
void ReadElements(Reader& reader, const JsonValue& node, Sequence& sequence, const char* typeName, Convert convert)
{
    if (node.IsNull())
    {
        ResizeSequence(sequence, 0);
        return;
    }
    if (!node.IsArray())
    {
        LogUnexpectedNode();
        return;
    }
    const uint32_t count = node.Size();
    if (!ResizeSequence(sequence, count))
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        reader.SetCurrentNode(&node[i]);
        reader.SetTypeName(typeName);
        convert(sequence[i], node[i]);
    }
    reader.SetCurrentNode(&node);
}

template <typename T>
void ReadInlineElement(Reader& reader, T& element, const JsonValue& json)
{
    if constexpr (kIsScalar<T>)
        reader.ConvertValue(element, json);
    else
        ReadForm(reader, element);
}

template <typename T>
void ReadInlineSequence(Reader& reader, const ScriptFieldCommand& command, dynamic_array<T>& sequence)
{
    ReadArrayMember(reader, command.name, command.metaFlags,
                    [&](const JsonValue& node)
                    {
                        ReadElements(reader, node, sequence, kTypeName<T>,
                                     [&](T& element, const JsonValue& json)
                                     { ReadInlineElement(reader, element, json); });
                    });
}

// One read into a temporary buffer, one byte copy into the managed array (kept when its length is
// unchanged).
template <typename T>
void ReadInlineArray(const ScriptFieldCommand& command, ScriptFieldRunContext& context)
{
    Reader& reader = context.GetVisitor<Reader>();
    ManagedArrayRef& arrayRef = *context.arrayRef;
    dynamic_array<T> sequence(reader.GetMemoryLabel());
    ReadInlineSequence(reader, command, sequence);
    if (!reader.GetDidRead())
        return;
    const uint32_t count = sequence.size();
    if (!EnsureArrayOfCount(arrayRef, command.valueClass, int32_t(sizeof(T)), count) || count == 0)
        return;
    std::memcpy(ManagedArrayFirstElementAddress(arrayRef.array), sequence.data(), size_t(count) * sizeof(T));
}

template <typename T>
void ReadFixedBuffer(const ScriptFieldCommand& command, ScriptFieldRunContext& context)
{
    Reader& reader = context.GetVisitor<Reader>();
    reader.SetDidRead(false);
    T* data = ScriptFieldData<T>(command, context);
    if (data == nullptr)
        return;
    const int32_t bytes = mono_class_array_element_size(command.fieldClass);
    const uint32_t capacity = bytes > 0 ? uint32_t(bytes) / uint32_t(sizeof(T)) : 0;
    dynamic_array<T> sequence(reader.GetMemoryLabel());
    ReadInlineSequence(reader, command, sequence);
    // Surplus elements are dropped; missing ones leave the buffer's old values.
    const uint32_t count = std::min(capacity, sequence.size());
    if (count != 0)
        std::memcpy(data, sequence.data(), size_t(count) * sizeof(T));
}

// The member name as a JSON array of count elements, writeOne(i) appending element i to the current node.
template <class WriteOne>
void WriteArrayMember(Writer& writer, const char* name, uint32_t metaFlags, uint32_t count, WriteOne writeOne)
{
    if (Skipped(writer, metaFlags))
        return;
    WriteNamed(writer, name, metaFlags, rapidjson::kArrayType,
               [&]
               {
                   writer.GetCurrentNode()->Reserve(count, writer.GetAllocator());
                   for (uint32_t i = 0; i < count; ++i)
                       writeOne(i);
               });
}

// Numbers whose form no level flag changes go straight into the array node.
template <typename T>
constexpr bool kIsPlainNumber = kIsScalar<T> && sizeof(T) != 1 && sizeof(T) != 8;

template <typename T>
void WriteInlineElements(Writer& writer, const ScriptFieldCommand& command, const T* elements, uint32_t count)
{
    if constexpr (kIsPlainNumber<T> || std::is_same_v<T, double>)
    {
        if (Skipped(writer, command.metaFlags))
            return;
        WriteNamed(writer, command.name, command.metaFlags, rapidjson::kArrayType,
                   [&]
                   {
                       JsonValue& array = *writer.GetCurrentNode();
                       JsonAllocator& allocator = writer.GetAllocator();
                       array.Reserve(count, allocator);
                       for (uint32_t i = 0; i < count; ++i)
                       {
                           JsonValue number;
                           if constexpr (std::is_floating_point_v<T>)
                               number.SetDouble(double(elements[i]));
                           else if constexpr (std::is_signed_v<T>)
                               number.SetInt(int32_t(elements[i]));
                           else
                               number.SetUint(uint32_t(elements[i]));
                           array.PushBack(number, allocator);
                       }
                   });
        return;
    }
    else if constexpr (std::is_same_v<T, Vector3f> || std::is_same_v<T, Vector2f> || std::is_same_v<T, Vector4f> ||
                       std::is_same_v<T, Quaternionf>)
    {
        // Float vectors: their member names are constants, referenced rather than copied.
        if (Skipped(writer, command.metaFlags))
            return;
        constexpr uint32_t kComponents = sizeof(T) / sizeof(float);
        static const char* const kComponentNames[4] = {"x", "y", "z", "w"};
        WriteNamed(writer, command.name, command.metaFlags, rapidjson::kArrayType,
                   [&]
                   {
                       // Objects of exactly their members: grown by AddMember each would hold room for 16.
                       BuildJsonValue(*writer.GetCurrentNode(), count + 2 * kComponents + 2,
                                      [&](JsonValueHandler& handler)
                                      {
                                          handler.StartArray();
                                          for (uint32_t i = 0; i < count; ++i)
                                          {
                                              const float* components = reinterpret_cast<const float*>(&elements[i]);
                                              handler.StartObject();
                                              for (uint32_t c = 0; c < kComponents; ++c)
                                              {
                                                  handler.Key(kComponentNames[c], 1, false);
                                                  handler.Double(double(components[c]));
                                              }
                                              handler.EndObject(kComponents);
                                          }
                                          return handler.EndArray(count);
                                      });
                   });
        return;
    }
    WriteArrayMember(writer, command.name, command.metaFlags, count,
                     [&](uint32_t i)
                     {
                         if constexpr (kIsScalar<T>)
                             writer.Transfer(elements[i], "data");
                         else
                             WriteObject(writer, "data", 0, [&] { WriteForm(writer, elements[i]); });
                     });
}

// Straight from the managed array's storage, nothing copied.
template <typename T>
void WriteInlineArray(const ScriptFieldCommand& command, ScriptFieldRunContext& context)
{
    const ManagedArrayRef& arrayRef = *context.arrayRef;
    const uint32_t count = ArrayCount(arrayRef);
    const T* elements = count != 0 ? static_cast<const T*>(ManagedArrayFirstElementAddress(arrayRef.array)) : nullptr;
    WriteInlineElements(context.GetVisitor<Writer>(), command, elements, count);
}

template <typename T>
void WriteFixedBuffer(const ScriptFieldCommand& command, ScriptFieldRunContext& context)
{
    const T* data = ScriptFieldData<T>(command, context);
    const int32_t bytes = mono_class_array_element_size(command.fieldClass);
    const uint32_t capacity = data != nullptr && bytes > 0 ? uint32_t(bytes) / uint32_t(sizeof(T)) : 0;
    WriteInlineElements(context.GetVisitor<Writer>(), command, data, capacity);
}

void ReadStringArray(const ScriptFieldCommand& command, ScriptFieldRunContext& context)
{
    Reader& reader = context.GetVisitor<Reader>();
    ManagedArrayRef& arrayRef = *context.arrayRef;
    std::vector<EngineString> texts;
    ReadArrayMember(reader, command.name, command.metaFlags,
                    [&](const JsonValue& node)
                    {
                        ReadElements(reader, node, texts, "string",
                                     [&](EngineString& text, const JsonValue& json)
                                     { reader.ConvertValue(text, json); });
                    });
    if (!reader.GetDidRead() || !EnsureArrayOfCount(arrayRef, command.valueClass, 4, uint32_t(texts.size())))
        return;
    for (uint32_t i = 0; i < texts.size(); ++i)
        ManagedArraySetElement(arrayRef.array, int32_t(i),
                               reinterpret_cast<MonoObject*>(CreateManagedString(texts[i].c_str())));
}

void WriteStringArray(const ScriptFieldCommand& command, ScriptFieldRunContext& context)
{
    Writer& writer = context.GetVisitor<Writer>();
    const ManagedArrayRef& arrayRef = *context.arrayRef;
    WriteArrayMember(writer, command.name, command.metaFlags, ArrayCount(arrayRef),
                     [&](uint32_t i)
                     {
                         EngineString text = ConvertManagedStringToUtf8(
                             reinterpret_cast<MonoString*>(ManagedArrayGetElement(arrayRef.array, int32_t(i))));
                         writer.Transfer(text, "data");
                     });
}

void ReadObjectArray(const ScriptFieldCommand& command, ScriptFieldRunContext& context)
{
    Reader& reader = context.GetVisitor<Reader>();
    ManagedArrayRef& arrayRef = *context.arrayRef;
    std::vector<InstanceID> ids;
    ReadArrayMember(reader, command.name, command.metaFlags,
                    [&](const JsonValue& node)
                    {
                        ReadElements(reader, node, ids, kReferenceTypeName,
                                     [&](InstanceID& id, const JsonValue&) { ReadReferenceForm(reader, id); });
                    });
    if (!reader.GetDidRead() || !EnsureArrayOfCount(arrayRef, command.valueClass, 4, uint32_t(ids.size())))
        return;
    for (uint32_t i = 0; i < ids.size(); ++i)
        ManagedArraySetElement(arrayRef.array, int32_t(i),
                               ResolveReference(ids[i], command.valueClass, reader.GetFlags()));
}

void WriteObjectArray(const ScriptFieldCommand& command, ScriptFieldRunContext& context)
{
    Writer& writer = context.GetVisitor<Writer>();
    const ManagedArrayRef& arrayRef = *context.arrayRef;
    WriteArrayMember(writer, command.name, command.metaFlags, ArrayCount(arrayRef),
                     [&](uint32_t i)
                     {
                         const InstanceID id = ManagedObjectToInstanceID(
                             reinterpret_cast<MonoObject*>(ManagedArrayGetElement(arrayRef.array, int32_t(i))));
                         WriteObject(writer, "data", 0, [&] { WriteReferenceForm(writer, id); });
                     });
}

template <typename Record>
void ReadWrapperArray(const ScriptFieldCommand& command, ScriptFieldRunContext& context)
{
    Reader& reader = context.GetVisitor<Reader>();
    ManagedArrayRef& arrayRef = *context.arrayRef;
    NativeRecordVector<Record> records;
    ReadArrayMember(reader, command.name, command.metaFlags,
                    [&](const JsonValue& node)
                    {
                        ReadElements(reader, node, records, kTypeName<Record>,
                                     [&](Record& record, const JsonValue&) { ReadForm(reader, record); });
                    });
    if (!reader.GetDidRead())
        return;
    StoreNativeRecords(records, arrayRef, command.valueClass, command.name);
    NotifyArrayElements<Record>(arrayRef);
}

// A null element is written as a new record's values and stays null.
template <typename Record>
void WriteWrapperArray(const ScriptFieldCommand& command, ScriptFieldRunContext& context)
{
    Writer& writer = context.GetVisitor<Writer>();
    NativeRecordVector<Record> records;
    CollectNativeRecords(records, *context.arrayRef, command.valueClass, command.name);
    WriteArrayMember(writer, command.name, command.metaFlags, records.size(),
                     [&](uint32_t i) { WriteObject(writer, "data", 0, [&] { WriteForm(writer, records[i]); }); });
}

// ---- Nested objects ------------------------------------------------------------------------------

const char* NestedTypeName(MonoClass* klass)
{
    return klass != nullptr ? mono_class_get_name(klass) : "Generic Mono";
}

void ReadNestedObject(const ScriptFieldCommand& command, ScriptFieldRunContext& context)
{
    Reader& reader = context.GetVisitor<Reader>();
    ScriptFieldCursor range = TakeScriptFieldSubRange(*context.cursor, command.nestedCommandCount);
    reader.SetDidRead(false);
    if (Skipped(reader, command.metaFlags))
        return;
    const JsonValue* node = reader.GetCurrentNode();
    if (command.name != nullptr && (node == nullptr || !node->IsObject()))
        return;
    if (reader.GetMember(node, command.name) == nullptr)
        return;
    ScriptDataLocation nested = GetNestedObjectLocation(command, context);
    ReadNamed(reader, command.name, command.metaFlags, NestedTypeName(nested.managedClass),
              [&](const JsonValue&) { RunScriptFieldSubRange(range, nested, context.visitor); });
}

// A null class-typed field gets a new instance, which it keeps.
void WriteNestedObject(const ScriptFieldCommand& command, ScriptFieldRunContext& context)
{
    Writer& writer = context.GetVisitor<Writer>();
    ScriptFieldCursor range = TakeScriptFieldSubRange(*context.cursor, command.nestedCommandCount);
    if (Skipped(writer, command.metaFlags))
        return;
    ScriptDataLocation nested = GetNestedObjectLocation(command, context);
    WriteObject(writer, command.name, command.metaFlags,
                [&] { RunScriptFieldSubRange(range, nested, context.visitor); });
}

int32_t ArrayElementSize(MonoArray* array)
{
    return mono_array_element_size(mono_object_get_class(reinterpret_cast<MonoObject*>(array)));
}

void ReadNestedArray(const ScriptFieldCommand& command, ScriptFieldRunContext& context)
{
    Reader& reader = context.GetVisitor<Reader>();
    ManagedArrayRef& arrayRef = *context.arrayRef;
    ScriptFieldCursor range = TakeScriptFieldSubRange(*context.cursor, command.nestedCommandCount);
    MonoClass* elementClass = command.valueClass;
    reader.SetDidRead(false);
    if (Skipped(reader, command.metaFlags) || elementClass == nullptr)
        return;
    const int32_t declaredSize = mono_class_array_element_size(elementClass);
    ReadNamed(reader, command.name, command.metaFlags, "Array",
              [&](const JsonValue& node)
              {
                  if (node.IsNull())
                  {
                      if (arrayRef.count != 0)
                          EnsureArrayOfCount(arrayRef, elementClass, declaredSize, 0);
                      return;
                  }
                  if (!node.IsArray())
                  {
                      LogUnexpectedNode();
                      return;
                  }
                  const uint32_t count = node.Size();
                  if (!EnsureArrayOfCount(arrayRef, elementClass, declaredSize, count) || count == 0)
                      return;
                  const bool valueType = mono_class_is_valuetype(elementClass);
                  const int32_t elementSize = ArrayElementSize(arrayRef.array);
                  const char* elementName = NestedTypeName(elementClass);
                  for (uint32_t i = 0; i < count; ++i)
                  {
                      reader.SetCurrentNode(&node[i]);
                      reader.SetTypeName(elementName);
                      RunScriptFieldSubRange(
                          range, NestedElementLocation(arrayRef.array, i, elementClass, valueType, elementSize),
                          context.visitor);
                  }
                  reader.SetCurrentNode(&node);
              });
}

void WriteNestedArray(const ScriptFieldCommand& command, ScriptFieldRunContext& context)
{
    Writer& writer = context.GetVisitor<Writer>();
    const ManagedArrayRef& arrayRef = *context.arrayRef;
    ScriptFieldCursor range = TakeScriptFieldSubRange(*context.cursor, command.nestedCommandCount);
    MonoClass* elementClass = command.valueClass;
    const uint32_t count = elementClass != nullptr ? ArrayCount(arrayRef) : 0;
    const bool valueType = elementClass != nullptr && mono_class_is_valuetype(elementClass);
    const int32_t elementSize = count != 0 ? ArrayElementSize(arrayRef.array) : 0;
    WriteArrayMember(
        writer, command.name, command.metaFlags, count,
        [&](uint32_t i)
        {
            ScriptDataLocation element = NestedElementLocation(arrayRef.array, i, elementClass, valueType, elementSize);
            WriteObject(writer, "data", 0, [&] { RunScriptFieldSubRange(range, element, context.visitor); });
        });
}

// ---- Array and list fields, callbacks ------------------------------------------------------------

void ReadArrayCommand(const ScriptFieldCommand& command, ScriptFieldRunContext& context)
{
    if (context.location.base == nullptr)
    {
        // Nothing to read into; the nested commands still belong to this one.
        TakeScriptFieldSubRange(*context.cursor, command.nestedCommandCount);
        return;
    }
    ScriptArrayAccessor accessor;
    accessor.Init(command, context.location);
    ManagedArrayRef arrayRef = accessor.GetArray();
    ScriptFieldRunContext elementContext = context;
    elementContext.arrayRef = &arrayRef;
    command.elementHandler(command, elementContext);
    if (arrayRef.count != -1)
        accessor.SetArray(arrayRef);
}

// A null array or list is written as [] and stays null.
void WriteArrayCommand(const ScriptFieldCommand& command, ScriptFieldRunContext& context)
{
    ScriptArrayAccessor accessor;
    accessor.Init(command, context.location);
    ManagedArrayRef arrayRef;
    if (context.location.base != nullptr)
        arrayRef = accessor.GetArray();
    if (arrayRef.count == -1)
        arrayRef = {nullptr, 0};
    ScriptFieldRunContext elementContext = context;
    elementContext.arrayRef = &arrayRef;
    command.elementHandler(command, elementContext);
}

void InvokeCallback(const ScriptFieldCommand& command, const ScriptDataLocation& location)
{
    const ManagedMethodRef method{command.method, command.methodIsInstance};
    // A structure is told in place, so what it assigns stays in its container.
    ManagedMethodCall call = location.isObject
                                 ? ManagedMethodCall(static_cast<MonoObject*>(location.base), method)
                                 : ManagedMethodCall(ManagedMethodCall::OnValueData{},
                                                     static_cast<char*>(location.base) + location.offset, method);
    call.m_TargetIsObject = location.isObject != 0;
    MonoObject* exception = nullptr;
    call.Invoke(&exception);
}

void ReadCallbackCommand(const ScriptFieldCommand& command, ScriptFieldRunContext& context)
{
    const Reader& reader = context.GetVisitor<Reader>();
    if (context.location.base == nullptr || command.callBeforeSerialize ||
        (reader.GetFlags() & kSerializeForInstantiation) != 0)
        return;
    InvokeCallback(command, context.location);
}

void WriteCallbackCommand(const ScriptFieldCommand& command, ScriptFieldRunContext& context)
{
    const Writer& writer = context.GetVisitor<Writer>();
    if (context.location.base == nullptr || command.callAfterDeserialize ||
        (command.callBeforeSerialize && (writer.GetFlags() & kSerializeForInstantiation) != 0))
        return;
    InvokeCallback(command, context.location);
}

// ---- Tables --------------------------------------------------------------------------------------

template <typename T>
constexpr ScriptFieldVisitorHandlers::Row kReaderScalarRow = {&ReadValueField<T>, &ReadInlineArray<T>,
                                                              &ReadFixedBuffer<T>};
template <typename T>
constexpr ScriptFieldVisitorHandlers::Row kWriterScalarRow = {&WriteValueField<T>, &WriteInlineArray<T>,
                                                              &WriteFixedBuffer<T>};
template <typename T>
constexpr ScriptFieldVisitorHandlers::Row kReaderValueRow = {&ReadValueField<T>, &ReadInlineArray<T>, nullptr};
template <typename T>
constexpr ScriptFieldVisitorHandlers::Row kWriterValueRow = {&WriteValueField<T>, &WriteInlineArray<T>, nullptr};
// The curve, gradient and rect-offset rows come from the wrapper rows.
constexpr ScriptFieldVisitorHandlers::Row kWrapperPlaceholder = {nullptr, nullptr, nullptr};

#define VELTO_JSON_ROWS(SCALAR, VALUE)                                                                                 \
    {                                                                                                                  \
        SCALAR<int32_t>, SCALAR<uint8_t>, SCALAR<float>, STRING_ROW, VALUE<Vector3f>, VALUE<Vector2f>,                 \
            VALUE<Quaternionf>, VALUE<ScriptColor>, VALUE<AABB>, SCALAR<uint8_t>, SCALAR<int16_t>, SCALAR<int64_t>,    \
            SCALAR<uint16_t>, VALUE<Vector4f>, VALUE<Rectf>, VALUE<Matrix4x4f>, VALUE<ScriptColor32>, VALUE<BitField>, \
            VALUE<ScriptPropertyName>, kWrapperPlaceholder, kWrapperPlaceholder, kWrapperPlaceholder, SCALAR<int8_t>,  \
            SCALAR<uint16_t>, SCALAR<uint32_t>, SCALAR<uint64_t>, SCALAR<double>                                       \
    }

#define STRING_ROW                                                                                                     \
    {                                                                                                                  \
        &ReadStringField, &ReadStringArray, nullptr                                                                    \
    }
constexpr ScriptFieldVisitorHandlers kReaderHandlers = {
    VELTO_JSON_ROWS(kReaderScalarRow, kReaderValueRow),
    &ReadCallbackCommand,
    &ReadArrayCommand,
    &ReadNestedObject,
    &ReadNestedArray,
    &ReadObjectField,
    &ReadObjectArray,
};
#undef STRING_ROW
#define STRING_ROW                                                                                                     \
    {                                                                                                                  \
        &WriteStringField, &WriteStringArray, nullptr                                                                  \
    }
constexpr ScriptFieldVisitorHandlers kWriterHandlers = {
    VELTO_JSON_ROWS(kWriterScalarRow, kWriterValueRow),
    &WriteCallbackCommand,
    &WriteArrayCommand,
    &WriteNestedObject,
    &WriteNestedArray,
    &WriteObjectField,
    &WriteObjectArray,
};
#undef STRING_ROW
#undef VELTO_JSON_ROWS

template <typename Record>
constexpr ScriptFieldVisitorHandlers::Row kReaderWrapperRow = {&ReadWrapperField<Record>, &ReadWrapperArray<Record>,
                                                               nullptr};
template <typename Record>
constexpr ScriptFieldVisitorHandlers::Row kWriterWrapperRow = {&WriteWrapperField<Record>, &WriteWrapperArray<Record>,
                                                               nullptr};
constexpr ScriptFieldWrapperRows kReaderWrapperRows = {kReaderWrapperRow<AnimationCurve>, kReaderWrapperRow<Gradient>,
                                                       kReaderWrapperRow<RectOffset>, kReaderWrapperRow<GUIStyle>};
constexpr ScriptFieldWrapperRows kWriterWrapperRows = {kWriterWrapperRow<AnimationCurve>, kWriterWrapperRow<Gradient>,
                                                       kWriterWrapperRow<RectOffset>, kWriterWrapperRow<GUIStyle>};

// ---- Entries -------------------------------------------------------------------------------------

// The lists of classes transferred without a script cache (the script interface's), built once per class
// and kind and published by compare-and-swap, so concurrent callers need no lock. Class handles are
// only valid within one domain: the lists are dropped whenever the JSON tables are made anew.
constexpr uint32_t kKeptClassLists = 512;
constexpr uint32_t kKeptClassProbes = 16;
struct KeptClassList
{
    std::atomic<MonoClass*> klass{nullptr};
    std::atomic<ScriptFieldCommandList*> list{nullptr};
};
KeptClassList s_KeptLists[2][kKeptClassLists];

// Null when the class's slots are all taken or another caller is still publishing its list (the caller
// then builds a list for the call).
const ScriptFieldCommandArray* FindOrBuildClassList(const ScriptFieldHandlerTable& table, uint8_t kind,
                                                    MonoClass* klass)
{
    KeptClassList* lists = s_KeptLists[kind == kScriptVisitorJsonWriter ? 1 : 0];
    const uint32_t start = uint32_t(reinterpret_cast<uintptr_t>(klass) >> 4) % kKeptClassLists;
    for (uint32_t probe = 0; probe < kKeptClassProbes; ++probe)
    {
        KeptClassList& slot = lists[(start + probe) % kKeptClassLists];
        MonoClass* owner = slot.klass.load(std::memory_order_acquire);
        if (owner == nullptr)
        {
            if (!slot.klass.compare_exchange_strong(owner, klass, std::memory_order_acq_rel))
            {
                if (owner != klass)
                    continue;
                ScriptFieldCommandList* published = slot.list.load(std::memory_order_acquire);
                return published != nullptr ? &published->commands : nullptr;
            }
            void* memory = MallocWithLabel(sizeof(ScriptFieldCommandList), 16, kLabelSerialization);
            if (memory == nullptr)
                return nullptr;
            auto* list = new (memory) ScriptFieldCommandList();
            AppendClassCommands(table, ScriptVisitorKey{kind, 0}, klass, *list);
            slot.list.store(list, std::memory_order_release);
            return &list->commands;
        }
        if (owner == klass)
        {
            ScriptFieldCommandList* published = slot.list.load(std::memory_order_acquire);
            return published != nullptr ? &published->commands : nullptr;
        }
    }
    return nullptr;
}

void RunCommands(const ScriptFieldCommandArray& commands, MonoObject* instance, MonoClass* klass, void* visitor)
{
    if (commands.empty())
        return;
    const ScriptFieldCommand* begin = commands.data();
    const uint32_t count = commands.size();
    ScriptFieldCursor cursor{begin, begin, begin + count, count, count};
    ScriptFieldRunContext context{ScriptDataLocation{1, instance, klass, -1}, &cursor, visitor, nullptr};
    RunScriptFieldRange(context);
}

void TransferObject(void* visitor, uint8_t kind, MonoObject* instance, MonoClass* klass, MonoScriptCache* cache)
{
    if (instance == nullptr || klass == nullptr)
        return;
    const ScriptVisitorKey key{kind, 0};
    if (cache != nullptr)
    {
        if (const ScriptFieldCommandArray* commands = GetScriptFieldCommands(cache, key))
        {
            RunCommands(*commands, instance, klass, visitor);
            return;
        }
    }
    const ScriptFieldHandlerTable* table = GetScriptFieldHandlerTable(kind);
    if (table == nullptr)
        return;
    if (const ScriptFieldCommandArray* kept = FindOrBuildClassList(*table, kind, klass))
    {
        RunCommands(*kept, instance, klass, visitor);
        return;
    }
    ScriptFieldCommandList list;
    AppendClassCommands(*table, key, klass, list);
    RunCommands(list.commands, instance, klass, visitor);
}

// The text as a parse buffer of its own (parsed in place), kept until the transfer is done.
class ParseBuffer
{
public:
    ParseBuffer(const char* text, uint32_t length) : m_Bytes(kLabelTempAlloc)
    {
        m_Bytes.resize_uninitialized(length + 1);
        if (length != 0)
            std::memcpy(m_Bytes.data(), text, length);
        m_Bytes[length] = '\0';
    }
    char* data() { return m_Bytes.data(); }

private:
    dynamic_array<char> m_Bytes;
};

struct ReaderHolder
{
    JsonFieldReader* reader;
    ~ReaderHolder()
    {
        if (reader != nullptr)
            DestroyJsonReader(reader);
    }
};
} // namespace

void DropKeptJsonClassLists()
{
    for (auto& lists : s_KeptLists)
    {
        for (KeptClassList& slot : lists)
        {
            if (ScriptFieldCommandList* list = slot.list.exchange(nullptr))
            {
                list->~ScriptFieldCommandList();
                FreeWithLabel(list, kLabelSerialization);
            }
            slot.klass.store(nullptr);
        }
    }
}

const ScriptFieldVisitorHandlers& GetJsonScriptFieldVisitorHandlers(uint8_t kind)
{
    return kind == kScriptVisitorJsonWriter ? kWriterHandlers : kReaderHandlers;
}

const ScriptFieldWrapperRows& GetJsonScriptFieldWrapperRows(uint8_t kind)
{
    return kind == kScriptVisitorJsonWriter ? kWriterWrapperRows : kReaderWrapperRows;
}

void TransferScriptObject(JsonFieldReader& reader, MonoObject* instance, MonoClass* klass, MonoScriptCache* cache)
{
    TransferObject(&reader, kScriptVisitorJsonReader, instance, klass, cache);
}

void TransferScriptObject(JsonFieldWriter& writer, MonoObject* instance, MonoClass* klass, MonoScriptCache* cache)
{
    TransferObject(&writer, kScriptVisitorJsonWriter, instance, klass, cache);
}

MonoObject* ReadNewObjectFromJson(const char* text, uint32_t length, MonoClass* klass, EngineString& error,
                                  uint32_t options)
{
    ParseBuffer buffer(text, length);
    ReaderHolder holder{ParseJsonObject(buffer.data(), error, options)};
    if (holder.reader == nullptr)
        return nullptr;
    // Made only once the text parsed, so a failing text runs no constructor.
    MonoObject* instance = CreateConstructedFieldObject(klass);
    TransferScriptObject(*holder.reader, instance, klass, nullptr);
    return instance;
}

void OverwriteObjectFromJson(const char* text, uint32_t length, MonoObject* object, EngineString& error,
                             uint32_t options)
{
    ParseBuffer buffer(text, length);
    ReaderHolder holder{ParseJsonObject(buffer.data(), error, options)};
    if (holder.reader == nullptr || object == nullptr)
        return;
    TransferScriptObject(*holder.reader, object, mono_object_get_class(object), nullptr);
}

void WriteObjectToJson(MonoObject* object, EngineString& out, bool pretty, uint32_t options)
{
    JsonFieldWriter writer(options | kJsonOptionScriptEntry);
    if (object != nullptr)
        TransferScriptObject(writer, object, mono_object_get_class(object), nullptr);
    writer.OutputToString(out, pretty);
}
