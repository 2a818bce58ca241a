// Where a stream operation's converted archive is written: a work folder of the download cache that
// is moved into place as the version's folder once complete, or a folder of the in-memory file system.

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Paths/PathUtilities.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Files/Archive/ArchiveReader.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Files/StandardFolders.h"
#include "Runtime/Files/VirtualFileSystem.h"
#include "Runtime/Loading/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/Loading/Cache/CacheRegistry.h"

namespace
{
constexpr uint32_t kConvertedBlockSize = 131072;
constexpr int kUniqueFolderAttempts = 100;

void Warn(const char* format, const char* argument)
{
    LogMessage(FormatString(format, argument).c_str(), 0, "", 0, kLogModeWarning);
}

bool IsSafeNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_';
}
} // namespace

EngineString MemoryStorageNameOf(const EngineString& firstFileName)
{
    // Downloaded data names the folder: only its last component, and only plain characters, so that
    // the name can neither leave "mem:/" nor name a parent.
    EngineString name = PathLastComponentOrCopy(firstFileName);
    if (name.empty())
        return EngineString("VeltoAssetBundle");
    if (name == "." || name == "..")
        return EngineString("_");
    char* characters = name.MutableData();
    for (uint32_t i = 0; i < name.size(); ++i)
    {
        if (!IsSafeNameCharacter(characters[i]))
            characters[i] = '_';
    }
    return name;
}

bool AssetBundleStreamLoadOperation::BeginStorage()
{
    if (!PrepareCacheWrite() && !PrepareMemoryStorage())
    {
        SetError(kAssetBundleLoadErrorCacheInitFailed);
        return false;
    }
    SetFileFlags(m_ArchivePath, 3, 3);
    if (!LockStorage())
    {
        // A work folder whose lock cannot be held would look abandoned to another player: give it up
        // and write into memory instead.
        bool retried = false;
        if (!m_WorkFolder.empty())
        {
            AbandonWorkFolder();
            ReleaseTargetCache();
            retried = PrepareMemoryStorage() && LockStorage();
        }
        if (!retried)
        {
            SetError(kAssetBundleLoadErrorCacheInitFailed);
            return false;
        }
    }
    // A bundle kept in memory never asks the download cache for its setting (which would create it).
    bool compress = m_IsCached ? GetCacheRegistry().GetCompressionEnabled() : true;
    CompressionType kind = compress ? CompressionType::LZ4 : CompressionType::None;
    if (m_Converter != nullptr &&
        m_Converter->OpenOutput(AppendPathName(m_ArchivePath, kAssetBundleDataFileName).c_str(), kind,
                                kConvertedBlockSize))
        return true;
    SetError(kAssetBundleLoadErrorDecompressFailed);
    return false;
}

bool AssetBundleStreamLoadOperation::LockStorage()
{
    if (!m_LockFile.Open(AppendPathName(m_ArchivePath, "__lock"), kFileOpenWrite, 0))
        return false;
    // The in-memory file system keeps no locks, and no other process sees its folders anyway.
    if (m_LockFile.Lock(kLockExclusive) || !m_IsCached)
        return true;
    m_LockFile.Close();
    return false;
}

bool AssetBundleStreamLoadOperation::PrepareCacheWrite()
{
    if (m_CachePath.empty() || m_Converter == nullptr)
        return false;
    CacheRegistry& registry = GetCacheRegistry();
    CacheFolder* cache = registry.GetCurrentCacheForWriting();
    if (cache == nullptr || !cache->HasDiskFolder() || cache->IsReadOnly())
        return false;
    cache->Retain();
    m_TargetCache = cache;

    EngineString destination = cache->GetFolderPath(m_CachePath, false);
    if (DirectoryExists(destination))
    {
        // Advisory locks do not stop a delete: a version this or another player uses is left alone.
        if (cache->IsInUse(destination) || IsFileLocked(destination) || !cache->RemoveInside(destination))
        {
            Warn("Couldn't remove existing cached file '%s'.", destination.c_str());
            ReleaseTargetCache();
            return false;
        }
        cache->RemoveIndexEntry(destination);
    }

    uint64_t needed = m_Converter->GetExpectedOutputSize();
    if (!(cache->GetFreeSpace() >= int64_t(needed) || cache->MakeRoom(uint32_t(needed))))
    {
        Warn("Not enough space in cache to write file '%s'.", destination.c_str());
        ReleaseTargetCache();
        return false;
    }

    EngineString work = registry.GetCachingWorkFolder();
    if (work.empty() || !CreateDirectory(work))
    {
        Warn("Couldn't create temporary cache directory '%s'!", work.c_str());
        ReleaseTargetCache();
        return false;
    }
    m_ArchivePath = work;
    m_WorkFolder = work;
    m_IsCached = true;
    return true;
}

bool AssetBundleStreamLoadOperation::PrepareMemoryStorage()
{
    m_CachePath.clear();
    VirtualFileSystem* files = GetVirtualFileSystem();
    if (files == nullptr)
        return false;
    files->AcquireMemoryBackend();
    const ArchiveNodeList* nodes = m_Converter != nullptr ? m_Converter->GetNodes() : nullptr;
    EngineString name = nodes != nullptr && !nodes->empty() ? MemoryStorageNameOf(nodes->front().path)
                                                            : EngineString("VeltoAssetBundle");
    EngineString folder =
        CreateTemporaryCacheDirectory(AppendPathName(EngineString("mem:/"), name), kUniqueFolderAttempts);
    if (folder.empty())
    {
        files->ReleaseMemoryBackend();
        return false;
    }
    m_ArchivePath = folder;
    m_IsCached = false;
    return true;
}

bool AssetBundleStreamLoadOperation::CompleteConversion()
{
    if (m_Converter == nullptr)
        return false;
    uint32_t crc = 0;
    bool finished = m_Converter->Finish(&crc);
    DestroyConverter();
    if (!finished || m_ArchivePath.empty())
        return false;
    EngineString data = AppendPathName(m_ArchivePath, kAssetBundleDataFileName);
    if (m_ExpectedCRC != 0)
    {
        if (crc == 0)
        {
            // No CRC from the conversion: the stored data is read back once.
            if (OpenArchiveFile(data, 0) != 0)
                return false;
            DestroyArchiveReader();
        }
        else if (crc != m_ExpectedCRC)
        {
            EngineString text =
                FormatString("CRC Mismatch. Provided %x, calculated %x from data. Will not load AssetBundle '%s'",
                             m_ExpectedCRC, crc, m_AssetBundleName.c_str());
            SetError(kAssetBundleLoadErrorInvalidCRC, text.c_str());
            return false;
        }
        m_ExpectedCRC = 0;
    }
    if (!CommitToCache())
        return false;
    if (!m_IsCached)
    {
        // The memory copy is complete: nothing writes it any more.
        m_LockFile.Lock(kLockUnlock);
        m_LockFile.Close();
    }
    return OpenArchiveFile(AppendPathName(m_ArchivePath, kAssetBundleDataFileName), 0) == 0;
}

bool AssetBundleStreamLoadOperation::CommitToCache()
{
    if (m_CachePath.empty() || m_WorkFolder.empty() || m_TargetCache == nullptr)
        return true;
    EngineString work = m_WorkFolder;
    m_LockFile.Lock(kLockUnlock);
    m_LockFile.Close();
    RemovePath(AppendPathName(work, "__lock"));

    if (m_TargetCache->GetFolderPath(EngineString(), true).empty())
    {
        EngineString text = FormatString("Couldn't create cache folder '%s' when caching AssetBundle '%s'.",
                                         work.c_str(), m_AssetBundleName.c_str());
        SetError(kAssetBundleLoadErrorCacheInitFailed, text.c_str());
        return false;
    }
    EngineString destination = m_TargetCache->GetFolderPath(m_CachePath, false);
    EngineString parent = PathParent(destination);
    if (!DirectoryExists(parent) && !CreateDirectoryWithParents(parent))
        return false;
    EngineString workRoot = AppendPathName(GetCacheRegistry().GetRootPath(), EngineString("Temp"));
    if (!MoveCacheFile(work, destination, workRoot, m_TargetCache->GetPath()))
    {
        EngineString text = FormatString("Couldn't move cache data '%s' into place '%s' when caching AssetBundle '%s'.",
                                         work.c_str(), destination.c_str(), m_AssetBundleName.c_str());
        SetError(kAssetBundleLoadErrorCacheInitFailed, text.c_str());
        return false;
    }
    m_WorkFolder.clear();
    m_ArchivePath = destination;
    m_IsCached = true;

    CacheFileList files{EngineString(kAssetBundleDataFileName)};
    uint32_t infoSize = WriteCacheInfoFile(destination, files, GetCacheTimestamp());
    if (infoSize == 0)
    {
        EngineString text =
            FormatString("Couldn't write cache header file when caching AssetBundle '%s'.", m_AssetBundleName.c_str());
        SetError(kAssetBundleLoadErrorCacheInitFailed, text.c_str());
        return false;
    }
    uint64_t size = uint64_t(infoSize) + uint32_t(GetFileSize(AppendPathName(destination, kAssetBundleDataFileName)));
    m_TargetCache->MarkInUse(destination);
    m_TargetCache->AddIndexEntry(destination, size);
    ReleaseTargetCache();
    return true;
}

void AssetBundleStreamLoadOperation::ReleaseTargetCache()
{
    if (m_TargetCache != nullptr)
        m_TargetCache->Release();
    m_TargetCache = nullptr;
}

void AssetBundleStreamLoadOperation::AbandonWorkFolder()
{
    if (m_WorkFolder.empty())
        return;
    m_LockFile.Close();
    RemovePath(m_WorkFolder);
    if (m_ArchivePath == m_WorkFolder)
    {
        m_ArchivePath.clear();
        m_IsCached = false;
    }
    m_WorkFolder.clear();
}
