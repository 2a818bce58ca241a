#pragma once

// The bundle of a legacy download: what the download object offers the bundle accessor (its readiness
// test, its wait, its kind and its data stream), the data stream's side (a stream load operation fed
// with the downloaded bytes, completed once when its bundle is first asked for) and the accessor.
// The download object itself belongs to the web requests.

#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Objects/InstanceID.h"

#include <cstdint>

class AssetBundle;
class AssetBundleStreamLoadOperation;

// The download kind whose bundle comes from the cached download's own accessor.
constexpr int32_t kLegacyDownloadKindCached = 2;

// The downloaded bytes go to the operation; its bundle is asked for once the download has ended.
class AssetBundleDownloadStream
{
public:
    // Takes over the creator's reference of the operation.
    explicit AssetBundleDownloadStream(AssetBundleStreamLoadOperation* operation);
    ~AssetBundleDownloadStream();
    AssetBundleDownloadStream(const AssetBundleDownloadStream&) = delete;
    AssetBundleDownloadStream& operator=(const AssetBundleDownloadStream&) = delete;

    // The operation the download feeds; null once the bundle was asked for.
    AssetBundleStreamLoadOperation* GetOperation() const { return m_Operation; }
    // The first call completes the operation, keeps the id of its bundle (0 when its object cannot be
    // resolved) and drops the operation; later calls answer the kept id.
    InstanceID GetAssetBundleInstanceID();

private:
    AssetBundleStreamLoadOperation* m_Operation;
    InstanceID m_AssetBundleInstanceID = 0;
};

class LegacyDownload
{
public:
    virtual ~LegacyDownload() = default;
    // Whether the data may be read; logs why not (see LegacyDownloadIsReadable).
    virtual bool IsReadable() = 0;
    virtual void WaitUntilDone() = 0;
    virtual int32_t GetKind() const = 0;
    // The bundle of a cached download (kind kLegacyDownloadKindCached).
    virtual AssetBundle* GetCachedAssetBundle() = 0;
    // Null when the download has no data stream.
    virtual AssetBundleDownloadStream* GetDataStream() = 0;
};

// The readiness test a download object runs: a failed download logs its error, a running one (unless
// its source is a "file://" address) logs that it has not completed; neither may be read.
bool LegacyDownloadIsReadable(const EngineString& error, bool done, const EngineString& url);

// The bundle built from the download's data: null when it may not be read, has no stream or built none.
AssetBundle* GetAssetBundle(LegacyDownload& download);
