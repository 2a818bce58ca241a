#include "Runtime/Loading/AssetBundles/AssetBundleLoadOperation.h"

#include "Runtime/Core/Jobs/BackgroundWorkerPool.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Paths/PathUtilities.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Core/Utility/Crc32.h"
#include "Runtime/Files/Archive/ArchiveReader.h"
#include "Runtime/Files/Archive/ArchiveRedirectBackend.h"
#include "Runtime/Files/FileHandle.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Files/VirtualFileSystem.h"
#include "Runtime/Loading/AssetBundles/AssetBundle.h"
#include "Runtime/Loading/AssetBundles/AssetBundleChecks.h"
#include "Runtime/Loading/AssetBundles/AssetBundleManager.h"
#include "Runtime/Loading/AssetBundles/AssetBundleUnload.h"
#include "Runtime/Loading/Cache/CacheRegistry.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/ObjectStore/ObjectStore.h"

#include <algorithm>

const char* const kAssetBundleDataFileName = "__data";

namespace
{
constexpr uint32_t kCRCReadSize = 32768;
constexpr uint32_t kFileConversionChunkSize = 131072;
// What the store is told when it opens a bundle's serialized file.
constexpr uint32_t kBundleStreamOptions = 256;
constexpr const char* kNoName = "<no name>";
constexpr const char* kCRCMismatch =
    "CRC Mismatch. Provided %x, calculated %x from data. Will not load AssetBundle '%s'";

const char* const kErrorTexts[] = {
    "",
    "Cancelled loading AssetBundle '%s'.",
    "AssetBundle '%s' has invalid crc!",
    "Failed to initialize cache for the AssetBundle '%s'.",
    "The '%s' file is not a valid AssetBundle.",
    "The AssetBundle '%s' can't be loaded because it doesn't have serialized data.",
    "The AssetBundle '%s' can't be loaded because it was not built with the right version or build target.",
    "The AssetBundle '%s' can't be loaded because another AssetBundle with the same files is already loaded.",
    "Failed to read data for the AssetBundle '%s'.",
    "Failed to decompress data for the AssetBundle '%s'.",
};

// The awake mode of a bundle object made in code.
constexpr int32_t kAwakeForCreatedBundle = 4;

void SubmitBackgroundJob(void (*job)(void*), void* operation)
{
    BackgroundWorkerPool* pool = GetBackgroundWorkerPool();
    // Without the workers (a program that never started them) the job runs where it was asked for.
    if (pool == nullptr)
        job(operation);
    else
        pool->SubmitJobAfter(job, operation);
}
} // namespace

EngineString FormatAssetBundleLoadError(int32_t code, const char* bundleName)
{
    if (code == kAssetBundleLoadErrorNone)
        return EngineString();
    if (code < 0 || code >= int32_t(sizeof(kErrorTexts) / sizeof(kErrorTexts[0])))
        return FormatString("The AssetBundle '%s' can't be loaded because of internal error.", bundleName);
    return FormatString(kErrorTexts[code], bundleName);
}

// ---- AssetBundleLoadOperation ----

AssetBundleLoadOperation::AssetBundleLoadOperation(MemoryLabel label) : PreloadOperation(label)
{
    m_AssetBundleName = kNoName;
    // The data stage's reference.
    Retain();
}

AssetBundleLoadOperation::~AssetBundleLoadOperation()
{
    DestroyArchiveReader();
    if (m_ArchivePath.empty())
        return;
    if (m_IsCached)
        GetCacheRegistry().ReleaseInUse(m_ArchivePath);
    else
    {
        RemovePath(m_ArchivePath);
        if (VirtualFileSystem* files = GetVirtualFileSystem())
            files->ReleaseMemoryBackend();
    }
}

bool AssetBundleLoadOperation::IsDone() const
{
    return m_ErrorCode.load() != kAssetBundleLoadErrorNone || PreloadOperation::IsDone();
}

void AssetBundleLoadOperation::SetError(int32_t code, const char* text)
{
    int32_t expected = kAssetBundleLoadErrorNone;
    if (code == kAssetBundleLoadErrorNone || !m_ErrorCode.compare_exchange_strong(expected, code))
        return;
    std::atomic_thread_fence(std::memory_order_seq_cst);
    EngineString message =
        text != nullptr ? EngineString(text) : FormatAssetBundleLoadError(code, m_AssetBundleName.c_str());
    MutexLock hold(m_ErrorLock);
    m_ErrorMessage = message;
}

EngineString AssetBundleLoadOperation::GetErrorMessage()
{
    MutexLock hold(m_ErrorLock);
    return m_ErrorMessage;
}

void AssetBundleLoadOperation::DestroyArchiveReader()
{
    if (m_ArchiveReader != nullptr)
        m_ArchiveReader->Release();
    m_ArchiveReader = nullptr;
}

void AssetBundleLoadOperation::CompleteNow()
{
    IntegrateLoadedArchive();
    SetState(kPerformed);
    SetState(kDone);
    Release();
}

void AssetBundleLoadOperation::QueueAndRelease()
{
    GetPreloadManager().AddToQueue(this);
    Release();
}

void AssetBundleLoadOperation::IntegrateOnMainThread()
{
    IntegrateLoadedArchive();
}

void AssetBundleLoadOperation::IntegrateLoadedArchive()
{
    if (GetErrorCode() != kAssetBundleLoadErrorNone)
        DestroyArchiveReader();
    else if (m_ArchiveReader != nullptr && LoadFromArchive())
        return;
    int32_t code = GetErrorCode();
    if (code != kAssetBundleLoadErrorNone && code != kAssetBundleLoadErrorCancelled)
    {
        MutexLock hold(m_ErrorLock);
        LogMessage(m_ErrorMessage.c_str(), 0, "", 0, kLogModeError);
    }
}

int AssetBundleLoadOperation::OpenArchiveFile(const EngineString& path, uint64_t offset)
{
    DestroyArchiveReader();
    ArchiveReader* reader = VELTO_NEW(ArchiveReader, kLabelFile)(kLabelFile);
    if (reader->Open(path.c_str(), offset) != 0)
    {
        reader->Release();
        return -1;
    }
    // Streams whose directory comes late, and blocks that decode only from their start, need the converter.
    if (!reader->IsDirectoryLoaded() || reader->HasStreamedCompressedBlocks())
    {
        reader->CloseFile();
        reader->Release();
        return 1;
    }
    m_ArchiveReader = reader;
    if (!VerifyCRC())
    {
        reader->CloseFile();
        DestroyArchiveReader();
        return -1;
    }
    uint64_t compressed = 0;
    for (const ArchiveBlockInfo& block : reader->GetBlockTable().blocks)
        compressed += block.compressedSize;
    m_CompressedSize = compressed;
    reader->CloseFile();
    return 0;
}

bool AssetBundleLoadOperation::VerifyCRC()
{
    if (m_ArchiveReader == nullptr)
        return false;
    if (m_ExpectedCRC == 0)
        return true;
    uint64_t total = 0;
    for (const ArchiveBlockInfo& block : m_ArchiveReader->GetBlockTable().blocks)
        total += block.uncompressedSize;
    uint8_t* buffer = static_cast<uint8_t*>(MallocWithLabel(kCRCReadSize, 16, kLabelTempAlloc));
    uint32_t crc = Crc32Begin();
    for (uint64_t offset = 0; offset < total;)
    {
        uint64_t bytesRead = 0;
        uint64_t size = std::min<uint64_t>(total - offset, kCRCReadSize);
        // A read that stops early is compared all the same: the sum then differs.
        if (!m_ArchiveReader->Read(offset, size, buffer, &bytesRead) || bytesRead == 0)
            break;
        crc = Crc32Update(crc, buffer, uint32_t(bytesRead));
        offset += bytesRead;
    }
    FreeWithLabel(buffer, kLabelTempAlloc);
    crc = Crc32Finish(crc);
    if (crc == m_ExpectedCRC)
        return true;
    EngineString text = FormatString(kCRCMismatch, m_ExpectedCRC, crc, m_AssetBundleName.c_str());
    SetError(kAssetBundleLoadErrorInvalidCRC, text.c_str());
    return false;
}

bool AssetBundleLoadOperation::LoadFromArchive()
{
    ArchiveReader& reader = *m_ArchiveReader;
    const ArchiveNodeList& nodes = reader.GetDirectory();
    EngineString firstName = nodes.empty() ? EngineString() : nodes.front().path;
    reader.mountPoint = MountPrefixForArchive(firstName);
    EngineString base = ArchiveMountBase(firstName);

    std::vector<EngineString> paths;
    for (const ArchiveNode& node : nodes)
    {
        if ((node.flags & ArchiveNodeFlags::SerializedFile) != 0)
            paths.push_back(AppendPathName(base, node.path));
    }
    if (paths.empty())
    {
        SetError(kAssetBundleLoadErrorNoSerializedData);
        return false;
    }

    ObjectStore* store = GetObjectStoreInstance();
    ArchiveRedirectBackend* redirect = GetArchiveRedirectBackend();
    store->Lock();
    for (const EngineString& path : paths)
    {
        if (store->IsFileOpen(path))
        {
            store->Unlock();
            SetError(kAssetBundleLoadErrorDuplicateFiles);
            return false;
        }
    }
    redirect->MountArchive(&reader);
    auto fail = [&](const char* text)
    {
        store->Unlock();
        SetError(kAssetBundleLoadErrorIncompatibleVersion, text);
        for (const EngineString& path : paths)
            store->UnloadFile(path, true);
        redirect->UnmountArchive(&reader);
        return false;
    };
    for (const EngineString& path : paths)
    {
        if (!store->LoadStreamFile(path, path, kBundleStreamOptions, 0, -1))
            return fail(nullptr);
    }
    if (m_CheckCompatibility)
    {
        EngineString message;
        for (const EngineString& path : paths)
        {
            if (!CheckTypeHashes(path, m_AssetBundleName, message))
                return fail(message.c_str());
        }
    }
    store->Unlock();
    return CreateAssetBundle(paths);
}

bool AssetBundleLoadOperation::CreateAssetBundle(const std::vector<EngineString>& paths)
{
    ObjectStore* store = GetObjectStoreInstance();
    AssetBundle* bundle = nullptr;
    for (int64_t localID : {int64_t(1), int64_t(2)})
    {
        const TypeRecord* type = store->GetStoredTypeOfLocalObject(paths.front(), localID);
        if (type == nullptr || !type->IsDerivedFrom(AssetBundle::s_Type))
            continue;
        InstanceID id = store->GetInstanceIDFromPathAndLocalID(paths.front(), localID);
        bundle = IdToObjectOfType<AssetBundle>(id, true);
        break;
    }
    if (bundle == nullptr)
    {
        bundle = static_cast<AssetBundle*>(Object::Produce(&AssetBundle::s_Type, 0, kLabelBaseObject, kCreateDefault));
        if (bundle == nullptr)
        {
            SetError(-1);
            return false;
        }
        bundle->Reset();
        bundle->AwakeAfterLoad(kAwakeForCreatedBundle);
        bundle->m_RuntimeCompatibility = 0;
    }

    bundle->m_ArchiveStorage = m_ArchiveReader;
    m_ArchiveReader = nullptr;
    bundle->m_ArchivePath = m_ArchivePath;
    m_ArchivePath.clear();
    bundle->m_IsCachedArchive = m_IsCached;

    if (m_CheckCompatibility)
    {
        EngineString message;
        if (!CheckRuntimeCompatibility(*bundle, m_AssetBundleName, message))
        {
            SetError(kAssetBundleLoadErrorIncompatibleVersion, message.c_str());
            UnloadAssetBundleObjects(bundle, true);
            return false;
        }
    }
    if (AssetBundleManager* manager = GetAssetBundleManager())
        manager->RegisterAssetBundle(bundle);
    m_AssetBundleInstanceID.store(bundle->GetInstanceID());
    std::atomic_thread_fence(std::memory_order_seq_cst);
    return true;
}

AssetBundle* GetLoadedAssetBundle(const AssetBundleLoadOperation& operation)
{
    InstanceID id = operation.GetAssetBundleInstanceID();
    return id != 0 ? IdToObjectOfType<AssetBundle>(id, true) : nullptr;
}

// ---- AssetBundleStreamLoadOperation ----

AssetBundleStreamLoadOperation::AssetBundleStreamLoadOperation(MemoryLabel label) : AssetBundleLoadOperation(label) {}

AssetBundleStreamLoadOperation::~AssetBundleStreamLoadOperation()
{
    DestroyConverter();
    AbandonWorkFolder();
    ReleaseTargetCache();
}

float AssetBundleStreamLoadOperation::GetProgress() const
{
    if (GetAssetBundleInstanceID() != 0)
        return 1.0f;
    return 0.9f * m_DataProgress.load() + 0.1f * PreloadOperation::GetProgress();
}

void AssetBundleStreamLoadOperation::SetPriority(int32_t priority)
{
    PreloadOperation::SetPriority(priority);
    if (m_Converter != nullptr)
        m_Converter->SetThreadPriority(priority);
}

bool AssetBundleStreamLoadOperation::Feed(const void* data, uint32_t length)
{
    if (GetErrorCode() != kAssetBundleLoadErrorNone || m_ArchiveReader != nullptr)
        return false;
    if (m_Converter == nullptr)
    {
        m_Converter = VELTO_NEW(ArchiveConverter, kLabelFile)(this, m_ConvertOnWorkerThread);
        m_Converter->SetThreadPriority(GetPriority());
    }
    if (length != 0 && m_Converter->Write(data, length) < 0)
    {
        SetError(kAssetBundleLoadErrorDecompressFailed);
        return false;
    }
    m_DataProgress.store(m_Converter->GetProgress());
    return true;
}

bool AssetBundleStreamLoadOperation::Finish()
{
    if (GetErrorCode() != kAssetBundleLoadErrorNone || m_ArchiveReader != nullptr)
        return false;
    if (!CompleteConversion())
    {
        SetError(kAssetBundleLoadErrorDecompressFailed);
        return false;
    }
    m_DataProgress.store(1.0f);
    return true;
}

uint64_t AssetBundleStreamLoadOperation::GetArchiveSize() const
{
    return m_Converter != nullptr ? m_Converter->GetArchiveSize() : 0;
}

void AssetBundleStreamLoadOperation::DestroyConverter()
{
    VELTO_DELETE(m_Converter, kLabelFile);
    m_Converter = nullptr;
}

bool AssetBundleStreamLoadOperation::OnHeaderRead(ArchiveConverter&, ArchiveReader&)
{
    return BeginStorage();
}

bool AssetBundleStreamLoadOperation::OnDirectoryRead(ArchiveConverter&, ArchiveReader&)
{
    return CheckDirectory();
}

bool AssetBundleStreamLoadOperation::CheckDirectory()
{
    const ArchiveNodeList* nodes = m_Converter != nullptr ? m_Converter->GetNodes() : nullptr;
    if (nodes != nullptr)
    {
        for (const ArchiveNode& node : *nodes)
        {
            if ((node.flags & ArchiveNodeFlags::SerializedFile) != 0)
                return true;
        }
    }
    SetError(kAssetBundleLoadErrorNotAnAssetBundle);
    return false;
}

// ---- AssetBundleLoadFromMemoryOperation ----

AssetBundleLoadFromMemoryOperation::AssetBundleLoadFromMemoryOperation(MemoryLabel label)
    : AssetBundleStreamLoadOperation(label)
{
    m_AssetBundleName = "Memory";
    m_ConvertOnWorkerThread = true;
}

void AssetBundleLoadFromMemoryOperation::LoadAsync(const void* data, uint32_t length)
{
    if (!Feed(data, length))
    {
        QueueAndRelease();
        return;
    }
    SubmitBackgroundJob(&FinishJob, this);
}

void AssetBundleLoadFromMemoryOperation::FinishJob(void* operation)
{
    auto* self = static_cast<AssetBundleLoadFromMemoryOperation*>(operation);
    if (self->GetErrorCode() != kAssetBundleLoadErrorCancelled)
        self->Finish();
    self->QueueAndRelease();
}

void AssetBundleLoadFromMemoryOperation::LoadNow(const void* data, uint32_t length)
{
    if (Feed(data, length))
        Finish();
    CompleteNow();
}

// ---- AssetBundleLoadFromFileOperation ----

AssetBundleLoadFromFileOperation::AssetBundleLoadFromFileOperation(MemoryLabel label)
    : AssetBundleStreamLoadOperation(label)
{
}

void AssetBundleLoadFromFileOperation::SetPath(const EngineString& path)
{
    m_FilePath = path;
    m_AssetBundleName = PathLastComponentOrCopy(path);
}

void AssetBundleLoadFromFileOperation::StartAsync()
{
    SubmitBackgroundJob(&OpenJob, this);
}

void AssetBundleLoadFromFileOperation::OpenJob(void* operation)
{
    auto* self = static_cast<AssetBundleLoadFromFileOperation*>(operation);
    if (self->GetErrorCode() == kAssetBundleLoadErrorCancelled ||
        self->OpenArchiveFile(self->m_FilePath, self->m_FileOffset) != 1)
        self->QueueAndRelease();
    else
        SubmitBackgroundJob(&ConvertJob, self);
}

void AssetBundleLoadFromFileOperation::ConvertJob(void* operation)
{
    auto* self = static_cast<AssetBundleLoadFromFileOperation*>(operation);
    if (self->GetErrorCode() != kAssetBundleLoadErrorCancelled)
        self->ConvertFile();
    self->QueueAndRelease();
}

void AssetBundleLoadFromFileOperation::LoadNow()
{
    if (OpenArchiveFile(m_FilePath, m_FileOffset) == 1)
        ConvertFile();
    CompleteNow();
}

bool AssetBundleLoadFromFileOperation::ConvertFile()
{
    FileHandle handle;
    FileEntry entry(m_FilePath.c_str());
    if (!handle.Open(entry, kFileOpenRead))
        return false;
    uint64_t size = handle.Size();
    handle.Seek(int64_t(m_FileOffset), kSeekBegin);
    uint32_t chunk = uint32_t(std::min<uint64_t>(size, kFileConversionChunkSize));
    uint8_t* buffer = chunk != 0 ? static_cast<uint8_t*>(MallocWithLabel(chunk, 16, kLabelTempAlloc)) : nullptr;
    // The converter runs inside Feed on this thread.
    m_ConvertOnWorkerThread = false;
    bool result = false;
    for (;;)
    {
        uint64_t bytesRead = 0;
        if (chunk != 0 && handle.Read(chunk, buffer, &bytesRead) && bytesRead != 0)
        {
            if (!Feed(buffer, uint32_t(bytesRead)))
                break;
            continue;
        }
        // A read error ends the stream early: Finish decides.
        result = Finish();
        break;
    }
    FreeWithLabel(buffer, kLabelTempAlloc);
    handle.Close();
    return result;
}

// ---- AssetBundleCachedDownloadOperation ----

AssetBundleCachedDownloadOperation::AssetBundleCachedDownloadOperation(MemoryLabel label, const EngineString& url)
    : AssetBundleStreamLoadOperation(label)
{
    m_AssetBundleName = url;
    m_ConvertOnWorkerThread = true;
}

void AssetBundleCachedDownloadOperation::SetVersion(const EngineString& url, const EngineString& cacheName,
                                                    const Hash128& versionHash)
{
    m_Url = url;
    m_CacheName = cacheName;
    m_VersionHash = versionHash;
}

bool AssetBundleCachedDownloadOperation::TryLoadFromCache()
{
    if (m_CachePath.empty())
        return false;
    CacheRegistry& registry = GetCacheRegistry();
    CacheFolder* cache = nullptr;
    EngineString folder;
    CacheFileList files;
    if (!registry.FindCachedVersion(m_Url, m_CacheName, m_VersionHash, &cache, &folder, &files))
    {
        if (!folder.empty() && (cache == nullptr || !cache->IsInUse(folder)) && !IsFileLocked(folder))
            RemovePath(folder);
        return false;
    }
    int64_t now = GetCacheTimestamp();
    WriteCacheInfoFile(folder, files, now);
    if (cache != nullptr)
        cache->TouchIndexEntry(folder, now);
    if (OpenArchiveFile(AppendPathName(folder, kAssetBundleDataFileName), 0) != 0)
    {
        // Deleted only while no loaded bundle and no other player holds it.
        if ((cache == nullptr || !cache->IsInUse(folder)) && !IsFileLocked(folder))
        {
            if (cache != nullptr)
                cache->RemoveIndexEntry(folder);
            RemovePath(folder);
        }
        DestroyArchiveReader();
        return false;
    }
    // A version another loaded bundle already marks keeps that bundle's mark: releasing it is theirs.
    if (cache != nullptr && !cache->IsInUse(folder))
    {
        cache->MarkInUse(folder);
        m_ArchivePath = folder;
        m_IsCached = true;
    }
    return true;
}

void AssetBundleCachedDownloadOperation::StartLoadFromCacheAsync()
{
    m_CachePath = GetVersionFolderName(m_Url, m_CacheName, m_VersionHash);
    SubmitBackgroundJob(&CacheJob, this);
}

void AssetBundleCachedDownloadOperation::CacheJob(void* operation)
{
    auto* self = static_cast<AssetBundleCachedDownloadOperation*>(operation);
    if (self->GetErrorCode() != kAssetBundleLoadErrorCancelled)
        self->TryLoadFromCache();
    self->QueueAndRelease();
}

void AssetBundleCachedDownloadOperation::LoadFromCacheNow()
{
    m_CachePath = GetVersionFolderName(m_Url, m_CacheName, m_VersionHash);
    TryLoadFromCache();
    CompleteNow();
}
