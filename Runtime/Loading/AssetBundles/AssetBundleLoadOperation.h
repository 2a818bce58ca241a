#pragma once

// The operations that turn an archive into a loaded AssetBundle: from a file at an offset, from a block
// of memory, or from a byte stream (a download), optionally served from or written to the download
// cache. The data stage (opening, CRC, decompression, conversion) runs on the caller's thread, on
// background workers, on the converter's thread or on the thread that delivers bytes; Perform on the
// loading thread does nothing. The main-thread step mounts the archive, loads its serialized files,
// runs the checks and creates and registers the bundle.
//
// A new operation holds two references: the creator's, and the data stage's, given up by
// QueueAndRelease (into the preload queue) or CompleteNow (integrated on the calling thread).

#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Core/Text/Hash128.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Files/Archive/ArchiveConverter.h"
#include "Runtime/Files/File.h"
#include "Runtime/Loading/PreloadOperation.h"

#include <atomic>
#include <cstdint>
#include <vector>

class ArchiveReader;
class CacheFolder;

enum AssetBundleLoadError : int32_t
{
    kAssetBundleLoadErrorNone = 0,
    kAssetBundleLoadErrorCancelled = 1,
    kAssetBundleLoadErrorInvalidCRC = 2,
    kAssetBundleLoadErrorCacheInitFailed = 3,
    kAssetBundleLoadErrorNotAnAssetBundle = 4,
    kAssetBundleLoadErrorNoSerializedData = 5,
    kAssetBundleLoadErrorIncompatibleVersion = 6,
    kAssetBundleLoadErrorDuplicateFiles = 7,
    kAssetBundleLoadErrorReadFailed = 8,
    kAssetBundleLoadErrorDecompressFailed = 9,
};

// The table message of a code with the bundle's name; empty for 0.
EngineString FormatAssetBundleLoadError(int32_t code, const char* bundleName);

// The folder name of an archive kept in memory, from its first file's name: the last component with
// every character but letters, digits, '.', '-' and '_' made '_' ("." and ".." become "_").
EngineString MemoryStorageNameOf(const EngineString& firstFileName);

// The name of the file that holds a converted or cached archive inside its folder.
extern const char* const kAssetBundleDataFileName; // "__data"

class AssetBundleLoadOperation : public PreloadOperation
{
public:
    explicit AssetBundleLoadOperation(MemoryLabel label);
    ~AssetBundleLoadOperation() override;

    bool IsDone() const override;
    void Perform() override {}
    void IntegrateOnMainThread() override;

    // The first error wins; a null text uses the table message.
    void SetError(int32_t code, const char* text = nullptr);
    void Cancel() { SetError(kAssetBundleLoadErrorCancelled); }
    int32_t GetErrorCode() const { return m_ErrorCode.load(); }
    EngineString GetErrorMessage();
    uint64_t GetCompressedSize() const { return m_CompressedSize; }

    // The main-thread step on the calling thread, then the data stage's reference is released.
    void CompleteNow();
    void QueueAndRelease();

    // 0 open in place (CRC verified), 1 the bytes must go through the converter, -1 failed.
    int OpenArchiveFile(const EngineString& path, uint64_t offset);

    InstanceID GetAssetBundleInstanceID() const { return m_AssetBundleInstanceID.load(); }
    uint32_t GetExpectedCRC() const { return m_ExpectedCRC; }
    void SetExpectedCRC(uint32_t crc) { m_ExpectedCRC = crc; }
    bool GetCheckCompatibility() const { return m_CheckCompatibility; }
    void SetCheckCompatibility(bool check) { m_CheckCompatibility = check; }
    const EngineString& GetAssetBundleName() const { return m_AssetBundleName; }
    void SetAssetBundleName(const EngineString& name) { m_AssetBundleName = name; }
    const EngineString& GetArchivePath() const { return m_ArchivePath; }
    bool IsCachedArchive() const { return m_IsCached; }
    bool HasArchive() const { return m_ArchiveReader != nullptr; }

protected:
    bool VerifyCRC();
    // Main thread.
    bool LoadFromArchive();
    bool CreateAssetBundle(const std::vector<EngineString>& paths);
    void DestroyArchiveReader();
    void IntegrateLoadedArchive();

    EngineString m_ArchivePath{kLabelString};
    bool m_IsCached = false;
    ArchiveReader* m_ArchiveReader = nullptr;
    std::atomic<InstanceID> m_AssetBundleInstanceID{0};
    uint32_t m_ExpectedCRC = 0;
    uint64_t m_CompressedSize = 0;
    std::atomic<int32_t> m_ErrorCode{kAssetBundleLoadErrorNone};
    EngineString m_ErrorMessage{kLabelString};
    Mutex m_ErrorLock;
    EngineString m_AssetBundleName{kLabelString};
    bool m_CheckCompatibility = true;
};

// Receives archive bytes and converts them into a random-access archive, stored in the download cache
// when cachePath is set, else in a folder of the in-memory file system.
class AssetBundleStreamLoadOperation : public AssetBundleLoadOperation, private ArchiveConverterCallbacks
{
public:
    explicit AssetBundleStreamLoadOperation(MemoryLabel label);
    ~AssetBundleStreamLoadOperation() override;

    float GetProgress() const override;
    void SetPriority(int32_t priority) override;

    // False, doing nothing, after an error or once an archive is open (a cache hit). The bytes are
    // copied: the caller may reuse its buffer.
    bool Feed(const void* data, uint32_t length);
    // Ends the byte stream: conversion, CRC, storage and opening of the converted archive.
    bool Finish();

    virtual bool TryLoadFromCache() { return false; }
    // The converter's two callbacks: prepare the storage once the header is known; test the directory.
    virtual bool BeginStorage();
    virtual bool CheckDirectory();

    // The archive's total size as its header states; 0 while there is no converter.
    uint64_t GetArchiveSize() const;
    const EngineString& GetCachePath() const { return m_CachePath; }
    void SetCachePath(const EngineString& path) { m_CachePath = path; }
    void SetConvertOnWorkerThread(bool threaded) { m_ConvertOnWorkerThread = threaded; }

protected:
    bool PrepareCacheWrite();
    bool PrepareMemoryStorage();
    // Finish's storage half: the converter's end, the CRC, the commit and the opening.
    bool CompleteConversion();
    bool CommitToCache();
    void DestroyConverter();
    void ReleaseTargetCache();
    // A cached write that did not reach its commit: its work folder is let go at once.
    void AbandonWorkFolder();

    EngineString m_CachePath{kLabelString};
    bool m_ConvertOnWorkerThread = false;
    ArchiveConverter* m_Converter = nullptr;
    std::atomic<float> m_DataProgress{0.0f};
    CacheFolder* m_TargetCache = nullptr;
    File m_LockFile;
    // The work folder of a cached write until its commit.
    EngineString m_WorkFolder{kLabelString};

private:
    bool OnHeaderRead(ArchiveConverter& converter, ArchiveReader& reader) override;
    bool OnDirectoryRead(ArchiveConverter& converter, ArchiveReader& reader) override;
    bool LockStorage();
};

class AssetBundleLoadFromMemoryOperation : public AssetBundleStreamLoadOperation
{
public:
    explicit AssetBundleLoadFromMemoryOperation(MemoryLabel label);

    // The bytes are handed to the converter before the call returns.
    void LoadAsync(const void* data, uint32_t length);
    void LoadNow(const void* data, uint32_t length);

private:
    static void FinishJob(void* operation);
};

class AssetBundleLoadFromFileOperation : public AssetBundleStreamLoadOperation
{
public:
    explicit AssetBundleLoadFromFileOperation(MemoryLabel label);

    // The bundle's name becomes the path's last component.
    void SetPath(const EngineString& path);
    void SetOffset(uint64_t offset) { m_FileOffset = offset; }
    const EngineString& GetPath() const { return m_FilePath; }

    void StartAsync();
    void LoadNow();
    // Feeds the file from the offset through the converter in 128 KiB reads.
    bool ConvertFile();

private:
    static void OpenJob(void* operation);
    static void ConvertJob(void* operation);

    EngineString m_FilePath{kLabelString};
    uint64_t m_FileOffset = 0;
};

class AssetBundleCachedDownloadOperation : public AssetBundleStreamLoadOperation
{
public:
    AssetBundleCachedDownloadOperation(MemoryLabel label, const EngineString& url);

    void SetVersion(const EngineString& url, const EngineString& cacheName, const Hash128& versionHash);
    bool TryLoadFromCache() override;
    void StartLoadFromCacheAsync();
    void LoadFromCacheNow();

private:
    static void CacheJob(void* operation);

    EngineString m_CacheName{kLabelString};
    Hash128 m_VersionHash;
    EngineString m_Url{kLabelString};
};

// The loaded bundle of a finished operation: its object from the map, else loaded; null for none.
class AssetBundle;
AssetBundle* GetLoadedAssetBundle(const AssetBundleLoadOperation& operation);
