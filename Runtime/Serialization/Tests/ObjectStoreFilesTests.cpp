#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/Objects/InstanceIdMap.h"
#include "Runtime/Serialization/Tests/StoreFileFixture.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

using namespace storetest;

namespace
{
using StoreFilesTest = StoreFileTest;

std::string Text(const EngineString& text)
{
    return text.c_str();
}

std::vector<std::string> s_Console;
bool RecordConsole(LogKind, const char* format, va_list args)
{
    char line[256];
    vsnprintf(line, sizeof(line), format, args);
    s_Console.push_back(line);
    return false;
}
} // namespace

TEST_F(StoreFilesTest, PathRemapsIgnoreCaseKeepTheFirstAndAreRemovedByAnEmptyReplacement)
{
    store->SetPathRemap(EngineString("Library/a"), EngineString("/data/x"));
    store->SetPathRemap(EngineString("LIBRARY/A"), EngineString("/data/y"));
    EXPECT_EQ(Text(store->ResolveFilePath(EngineString("library/a"))), "/data/x");
    store->SetPathRemap(EngineString("library/A"), EngineString());
    EXPECT_NE(Text(store->ResolveFilePath(EngineString("Library/a"))), "/data/x");
    // Removing an absent path changes nothing.
    store->SetPathRemap(EngineString("other"), EngineString());
}

TEST_F(StoreFilesTest, StreamFilesLoadOnce)
{
    EngineString source = WriteValues("bundle.assets", {1});
    EngineString path("archive:/CAB-1234");
    EXPECT_FALSE(store->IsStreamFileLoaded(path));
    EXPECT_TRUE(store->LoadStreamFile(path, source, 0x100, 0, -1));
    EXPECT_TRUE(store->IsStreamFileLoaded(path));
    EXPECT_TRUE(store->IsFileOpen(path));

    CoreLogCapture capture;
    EXPECT_FALSE(store->LoadStreamFile(path, source, 0x100, 0, -1));
    EXPECT_EQ(capture.Count("Tryng to load a stream which is already loaded."), 1u);
    // A missing source fails without a word.
    EXPECT_FALSE(store->LoadStreamFile(EngineString("archive:/CAB-none"), EngineString(scratch.Join("none").c_str()),
                                       0x100, 0, -1));
    EXPECT_EQ(capture.Lines().size(), 1u);

    // Its objects load from the stream, and unloading it by path forgets the stream.
    ASSERT_NE(store->LoadObject(IDOf(path, 1)), nullptr);
    store->UnloadFile(path, false);
    EXPECT_FALSE(store->IsStreamFileLoaded(path));
    EXPECT_FALSE(store->IsFileOpen(path));
}

TEST_F(StoreFilesTest, UnloadUnusedFilesKeepsStreamFilesAndFilesWithDestroyedObjects)
{
    EngineString stream("archive:/CAB-stream");
    ASSERT_TRUE(store->LoadStreamFile(stream, WriteValues("stream.assets", {1}), 0x100, 0, -1));
    EngineString destroyedIn = WriteValues("destroyed.assets", {1, 2});
    EngineString plain = WriteValues("plain.assets", {1});
    ASSERT_NE(store->OpenFile(plain), nullptr);
    DeleteObjectNow(store->LoadObject(IDOf(destroyedIn, 2)));
    store->FindOrAddFile(EngineString(scratch.Join("never-opened").c_str()), true);

    s_Console.clear();
    ConsoleHook previous = GetConsoleHook();
    SetConsoleHook(RecordConsole);
    store->UnloadUnusedFiles();
    SetConsoleHook(previous);
    EXPECT_EQ(s_Console,
              std::vector<std::string>{"Unloading 1 Unused Serialized files (Serialized files now loaded: 2)\n"});
    EXPECT_TRUE(store->IsFileOpen(stream));
    EXPECT_TRUE(store->IsFileOpen(destroyedIn));
    EXPECT_FALSE(store->IsFileOpen(plain));
    // An unloaded file reopens on demand, with the same IDs.
    InstanceID id = IDOf(plain, 1);
    EXPECT_NE(store->LoadObject(id), nullptr);
}

TEST_F(StoreFilesTest, DestroyedObjectsStayDestroyedUntilTheirListIsDropped)
{
    EngineString path = WriteValues("scene.assets", {1, 2});
    InstanceID id = IDOf(path, 2);
    Object* object = store->LoadObject(id);
    ASSERT_NE(object, nullptr);
    DeleteObjectNow(object);

    EXPECT_EQ(store->LoadObject(id), nullptr);
    InstanceID fresh = IDOf(path, 2);
    EXPECT_NE(fresh, id);
    EXPECT_FALSE(store->IsObjectAvailable(fresh));
    EXPECT_EQ(store->LoadObject(fresh), nullptr);
    EXPECT_TRUE(store->IsLocalIDDestroyed(store->FindOrAddFile(path, false), 2));
    dynamic_array<int64_t> localIDs(kLabelTempAlloc);
    dynamic_array<const TypeRecord*> types(kLabelTempAlloc);
    store->GetAllObjectsOfFile(path, localIDs, types);
    ASSERT_EQ(localIDs.size(), 1u);
    EXPECT_EQ(localIDs[0], 1);
    EXPECT_EQ(types[0], &StoredValue::s_Type);

    // Keeping the list across an unload keeps the object destroyed; dropping it brings it back.
    store->UnloadFile(path, false);
    EXPECT_FALSE(store->IsObjectAvailable(fresh));
    store->UnloadFile(path, true);
    Object* again = store->LoadObject(fresh);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(static_cast<StoredValue*>(again)->value, 20);
}

TEST_F(StoreFilesTest, DetachingAndRunTimeObjects)
{
    EngineString path = WriteValues("detach.assets", {3});
    InstanceID id = IDOf(path, 3);
    Object* object = store->LoadObject(id);
    ASSERT_NE(object, nullptr);
    // Mode 0 only detaches: the pair gets a new ID and a new object.
    store->MakeObjectUnpersistent(id, UnpersistKind::kForget);
    EXPECT_FALSE(object->IsPersistent());
    InstanceID detached = IDOf(path, 3);
    EXPECT_NE(detached, id);
    Object* second = store->LoadObject(detached);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, object);

    // A run-time object is no business of the store.
    StoredValue* runtime = Make<StoredValue>();
    uint32_t mapped = store->GetIDTable().GetMappedCount();
    store->MakeObjectUnpersistent(runtime->GetInstanceID(), UnpersistKind::kDestroy);
    EXPECT_EQ(store->GetIDTable().GetMappedCount(), mapped);
    EXPECT_EQ(GetInstanceIdMap().Find(runtime->GetInstanceID()), runtime);
    EXPECT_FALSE(store->IsLocalIDDestroyed(store->FindOrAddFile(path, false), 3));
}

TEST_F(StoreFilesTest, StoredTypeQueries)
{
    AssetFileWriter writer;
    writer.AddType(kStoredValueID);
    writer.AddType(kStoredAbstractID);
    writer.AddObject(1, 0, Payload(1));
    writer.AddObject(2, 1, Payload(2));
    EngineString path = Write("types.assets", writer);
    InstanceID value = IDOf(path, 1);
    InstanceID abstract = IDOf(path, 2);

    EXPECT_TRUE(store->IsObjectAvailable(value));
    EXPECT_FALSE(store->IsObjectAvailable(abstract));
    EXPECT_EQ(store->GetStoredTypeOfInstanceID(abstract), &StoredAbstract::s_Type);
    EXPECT_EQ(store->GetStoredTypeOfLocalObject(path, 1), &StoredValue::s_Type);
    EXPECT_EQ(GetTypeOfInstanceID(value), &StoredValue::s_Type);
    // No factory: nothing can be made of it.
    EXPECT_EQ(GetTypeOfInstanceID(abstract), nullptr);
    EXPECT_EQ(GetPersistentTypeIDOfInstanceID(abstract), -1);
    EXPECT_EQ(GetPersistentTypeIDOfInstanceID(value), kStoredValueID);

    InstanceID ids[] = {value, 999999, abstract};
    dynamic_array<const TypeRecord*> types(kLabelTempAlloc);
    dynamic_array<SerializedObjectID> objectIDs(kLabelTempAlloc);
    store->GetStoredTypesAndIDs(ids, 3, types, objectIDs);
    ASSERT_EQ(types.size(), 3u);
    EXPECT_EQ(types[0], &StoredValue::s_Type);
    EXPECT_EQ(types[1], nullptr);
    EXPECT_EQ(objectIDs[1].serializedFileIndex, -1);
    EXPECT_EQ(objectIDs[2].localIdentifierInFile, 2);

    // Only classes that can be made are listed, and IDs of loaded objects join those of the file.
    dynamic_array<int64_t> localIDs(kLabelTempAlloc);
    store->GetLocalIDsOfFile(path, localIDs);
    EXPECT_EQ(std::vector<int64_t>(localIDs.begin(), localIDs.end()), std::vector<int64_t>{1});
    std::set<InstanceID> all;
    store->GetInstanceIDsOfFile(path, all);
    EXPECT_EQ(all, std::set<InstanceID>{value});
}

TEST_F(StoreFilesTest, InstanceIDsOfFileComeAsASetAnAscendingArrayOrACount)
{
    EngineString path = WriteValues("ids.assets", {1, 2, 3});
    DeleteObjectNow(store->LoadObject(IDOf(path, 2)));
    // A run-time object bound to the file under an identifier the file does not hold joins the IDs
    // while it is in memory.
    Object* bound = Object::Produce(&StoredValue::s_Type, 0, kLabelBaseObject, kCreateDefault);
    ASSERT_NE(bound, nullptr);
    bound->SetIsPersistent(true);
    store->Lock();
    store->GetIDTable().BindInstanceID(bound->GetInstanceID(),
                                       SerializedObjectID{store->FindOrAddFile(path, false), 99});
    store->Unlock();
    std::set<InstanceID> expected = {IDOf(path, 1), IDOf(path, 3), bound->GetInstanceID()};

    std::set<InstanceID> set = {7};
    store->GetInstanceIDsOfFile(path, set);
    expected.insert(7);
    EXPECT_EQ(set, expected);
    expected.erase(7);

    dynamic_array<InstanceID> array(kLabelTempAlloc);
    array.push_back(7);
    store->GetInstanceIDsOfFile(path, array);
    std::vector<InstanceID> ascending(expected.begin(), expected.end());
    ascending.insert(ascending.begin(), 7);
    EXPECT_EQ(std::vector<InstanceID>(array.begin(), array.end()), ascending);
    EXPECT_LT(array[1], 0);

    EXPECT_EQ(store->GetInstanceIDsOfFile(path), 3u);
    EXPECT_EQ(store->GetInstanceIDsOfFile(EngineString(scratch.Join("none.assets").c_str())), 0u);

    // Once the bound object is gone only the file's objects remain.
    DeleteObjectNow(bound);
    EXPECT_EQ(store->GetInstanceIDsOfFile(path), 2u);
}
