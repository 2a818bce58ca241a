#include "Runtime/Serialization/Tests/ObjectStoreTestSupport.h"
#include "Tests/Support/CoreLogCapture.h"

using namespace storetest;

namespace
{
using ObjectStoreFiles = ObjectStoreTest;

TEST_F(ObjectStoreFiles, PathsDifferingInLetterCaseShareOneSlotAndKeepTheFirstSpelling)
{
    int32_t index = m_Store->FindOrAddFile("Assets/Level0.Assets", true);
    EXPECT_EQ(m_Store->FindOrAddFile("assets/LEVEL0.assets", false), index);
    EXPECT_EQ(m_Store->FindOrAddFile("assets/level0.assets", true), index);
    EXPECT_EQ(std::string(m_Store->PathAt(index).c_str()), "Assets/Level0.Assets");
    EXPECT_EQ(std::string(m_Store->ExternalReferenceAt(index).path.c_str()), "Assets/Level0.Assets");
    // Only ASCII letters fold: separators and dot segments are part of the name.
    EXPECT_EQ(m_Store->FindOrAddFile("assets/./level0.assets", false), -1);
    EXPECT_EQ(m_Store->FindOrAddFile("unknown", false), -1);
    EXPECT_EQ(m_Store->GetFileCount(), 1u);
    EXPECT_EQ(m_Store->FindOrAddFile("second", true), index + 1);
}

TEST_F(ObjectStoreFiles, FileReferencesResolveThroughTheReadingFilesExternals)
{
    AssetFileWriter reader = ThingWriter();
    reader.externals.push_back({"", {}, 0, "shared.assets"});
    reader.AddObject(1, 0, ThingPayload(1));
    AssetFileWriter other = ThingWriter();
    other.externals.push_back({"", {}, 0, "unrelated"});
    other.externals.push_back({"", {}, 0, "Shared.assets"});
    other.AddObject(1, 0, ThingPayload(1));
    EngineString readerPath = Path(Write("reader", reader));
    EngineString otherPath = Path(Write("other", other));

    m_Store->Lock();
    ASSERT_NE(m_Store->OpenFile(readerPath), nullptr);
    ASSERT_NE(m_Store->OpenFile(otherPath), nullptr);
    int32_t readerIndex = m_Store->FindOrAddFile(readerPath, false);
    int32_t otherIndex = m_Store->FindOrAddFile(otherPath, false);
    int32_t shared = m_Store->FindOrAddFile("shared.assets", false);
    ASSERT_NE(shared, -1);

    InstanceID highest = m_Store->GetIDTable().GetHighestInstanceID();
    EXPECT_EQ(m_Store->FileReferenceToInstanceID(readerIndex, 1, 0), 0);
    EXPECT_EQ(m_Store->FileReferenceToInstanceID(readerIndex, 7, 5), 0) << "not among the externals";
    EXPECT_EQ(m_Store->GetIDTable().GetHighestInstanceID(), highest) << "no id is made for it";

    InstanceID fromReader = m_Store->FileReferenceToInstanceID(readerIndex, 1, 5);
    EXPECT_NE(fromReader, 0);
    EXPECT_EQ(m_Store->FileReferenceToInstanceID(otherIndex, 2, 5), fromReader);
    EXPECT_EQ(m_Store->FileReferenceToInstanceID(readerIndex, 0, 5), IdOf(readerPath.c_str(), 5));
    SerializedObjectID target;
    ASSERT_TRUE(m_Store->InstanceIDToObjectID(fromReader, target));
    EXPECT_EQ(target.serializedFileIndex, shared);
    EXPECT_EQ(target.localIdentifierInFile, 5);
    m_Store->Unlock();
}

TEST_F(ObjectStoreFiles, ReferencesWithoutAnActiveFileAreRefused)
{
    CoreLogCapture log;
    InstanceID known = IdOf("somewhere", 3);
    FileReference reference;
    reference.m_FileID = 0;
    reference.m_PathID = 3;
    InstanceID id = 77;
    m_Store->FileReferenceToInstanceID(reference, id);
    EXPECT_EQ(id, 0);
    m_Store->InstanceIDToFileReference(known, reference);
    EXPECT_EQ(reference.m_FileID, 0);
    EXPECT_EQ(reference.m_PathID, 0);
    EXPECT_EQ(log.Count("while no file is being read"), 1u);
    EXPECT_EQ(log.Count("while no file is being written"), 1u);
}

TEST_F(ObjectStoreFiles, WritingAReferenceAddsOneExternalPerReferencedFile)
{
    AssetFileWriter written = ThingWriter();
    written.AddObject(1, 0, ThingPayload(1));
    EngineString writtenPath = Path(Write("written", written));
    InstanceID first = IdOf("textures.assets", 10);
    InstanceID second = IdOf("textures.assets", 11);
    InstanceID own = IdOf(writtenPath.c_str(), 4);

    m_Store->Lock();
    AssetFile* file = m_Store->OpenFile(writtenPath);
    ASSERT_NE(file, nullptr);
    m_Store->SetActiveFile(ActiveFileKind::kWrite, m_Store->FindOrAddFile(writtenPath, false));
    FileReference reference;
    m_Store->InstanceIDToFileReference(first, reference);
    EXPECT_EQ(reference.m_FileID, 1);
    EXPECT_EQ(reference.m_PathID, 10);
    ASSERT_EQ(file->GetExternalCount(), 1u);
    EXPECT_EQ(std::string(file->GetExternal(0).path.c_str()), "textures.assets");
    m_Store->InstanceIDToFileReference(second, reference);
    EXPECT_EQ(reference.m_FileID, 1);
    EXPECT_EQ(reference.m_PathID, 11);
    EXPECT_EQ(file->GetExternalCount(), 1u);
    m_Store->InstanceIDToFileReference(own, reference);
    EXPECT_EQ(reference.m_FileID, 0);
    EXPECT_EQ(reference.m_PathID, 4);
    m_Store->InstanceIDToFileReference(12345, reference);
    EXPECT_EQ(reference.m_FileID, 0);
    EXPECT_EQ(reference.m_PathID, 0);
    m_Store->ClearActiveFile(ActiveFileKind::kWrite);
    m_Store->Unlock();
}

TEST_F(ObjectStoreFiles, OpensWithTheResourceImagesThatExist)
{
    AssetFileWriter writer = ThingWriter();
    writer.AddObject(1, 0, ThingPayload(1));
    std::string path = Write("sharedassets0.assets", writer);
    const char image[] = "image bytes";
    ASSERT_TRUE(WriteFileBytes(path + ".resG", image, sizeof(image)));

    AssetFile* file = m_Store->OpenFile(Path(path));
    ASSERT_NE(file, nullptr);
    ResourceImage* const* images = file->GetResourceImages();
    ASSERT_NE(images[0], nullptr);
    EXPECT_EQ(images[0]->GetSize(), sizeof(image));
    EXPECT_EQ(images[1], nullptr);
    EXPECT_EQ(images[2], nullptr);
    EXPECT_EQ(m_Store->OpenFile(Path(path)), file) << "opened once";
}

TEST_F(ObjectStoreFiles, LoadErrorMessagesNameTheFile)
{
    AssetFileWriter sound = ThingWriter();
    sound.AddObject(1, 0, ThingPayload(1));
    AssetFileWriter tooNew = sound;
    tooNew.headerVersion = 18;
    std::string soundPath = Write("sound", sound);
    std::string newPath = Write("new", tooNew);
    std::string brokenPath = m_Scratch.Join("broken");
    const char garbage[] = "too short";
    ASSERT_TRUE(WriteFileBytes(brokenPath, garbage, sizeof(garbage)));

    CoreLogCapture log;
    EXPECT_EQ(std::string(m_Store->GetLoadErrorMessage(Path(newPath)).c_str()),
              "Failed to load '" + newPath +
                  "' because its serialized file version is higher than what this version of Velto supports.");
    EXPECT_EQ(std::string(m_Store->GetLoadErrorMessage(Path(brokenPath)).c_str()),
              "Unknown error occurred while loading '" + brokenPath + "'.");
    EXPECT_EQ(std::string(m_Store->GetLoadErrorMessage(Path(soundPath)).c_str()), "");
    EXPECT_EQ(std::string(m_Store->GetLoadErrorMessage(Path(m_Scratch.Join("missing"))).c_str()), "");
    EXPECT_EQ(m_Store->OpenFile(Path(newPath)), nullptr);
    // Nothing of an unopened file loads, and nothing more is said about it.
    log.Clear();
    EXPECT_EQ(m_Store->LoadObject(IdOf(brokenPath, 1)), nullptr);
    EXPECT_EQ(m_Store->LoadObject(IdOf(m_Scratch.Join("missing"), 1)), nullptr);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(ObjectStoreFiles, PathRemapsRedirectOpeningCaseInsensitively)
{
    AssetFileWriter writer = ThingWriter();
    writer.AddObject(3, 0, ThingPayload(33));
    std::string real = Write("real", writer);
    m_Store->SetPathRemap("Library/velto default resources", Path(real));
    m_Store->SetPathRemap("library/VELTO default resources", "ignored: the first remap wins");
    EXPECT_EQ(std::string(m_Store->ResolveFilePath("library/velto default resources").c_str()), real);

    StoreThing* thing = static_cast<StoreThing*>(m_Store->LoadObject(IdOf("library/velto default resources", 3)));
    ASSERT_NE(thing, nullptr);
    EXPECT_EQ(thing->m_Value, 33);
    // A built-in resources file marks its objects hidden and unsaved.
    EXPECT_EQ(thing->GetHideFlags(), 63u);

    m_Store->SetPathRemap("LIBRARY/velto default resources", EngineString());
    EXPECT_NE(std::string(m_Store->ResolveFilePath("library/velto default resources").c_str()), real);
}
} // namespace
