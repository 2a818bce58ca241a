#include "Runtime/Loading/AssetBundles/LegacyDownloadBundle.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Core/Text/StringUtility.h"
#include "Runtime/Loading/AssetBundles/AssetBundle.h"
#include "Runtime/Loading/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/Objects/Object.h"

AssetBundleDownloadStream::AssetBundleDownloadStream(AssetBundleStreamLoadOperation* operation) : m_Operation(operation)
{
}

AssetBundleDownloadStream::~AssetBundleDownloadStream()
{
    if (m_Operation != nullptr)
        m_Operation->Release();
}

InstanceID AssetBundleDownloadStream::GetAssetBundleInstanceID()
{
    if (m_Operation == nullptr)
        return m_AssetBundleInstanceID;
    AssetBundleStreamLoadOperation* operation = m_Operation;
    m_Operation = nullptr;
    // CompleteNow gives up the data stage's reference; the stream's own one keeps the operation until
    // its bundle is resolved.
    operation->Retain();
    operation->CompleteNow();
    AssetBundle* bundle = GetLoadedAssetBundle(*operation);
    m_AssetBundleInstanceID = bundle != nullptr ? bundle->GetInstanceID() : 0;
    operation->Release();
    return m_AssetBundleInstanceID;
}

bool LegacyDownloadIsReadable(const EngineString& error, bool done, const EngineString& url)
{
    if (!error.empty())
    {
        LogMessage(FormatString("You are trying to load data from a www stream which had the following error when "
                                "downloading.\n%s",
                                error.c_str())
                       .c_str(),
                   0, "", 0, kLogModeError);
        return false;
    }
    if (!done && !StartsWith(url, "file://"))
    {
        LogMessage("You are trying to load data from a www stream which has not completed the download yet.\nYou "
                   "need to yield the download or wait until isDone returns true.",
                   0, "", 0, kLogModeError);
        return false;
    }
    return true;
}

AssetBundle* GetAssetBundle(LegacyDownload& download)
{
    if (!download.IsReadable())
        return nullptr;
    download.WaitUntilDone();
    if (download.GetKind() == kLegacyDownloadKindCached)
        return download.GetCachedAssetBundle();
    AssetBundleDownloadStream* stream = download.GetDataStream();
    InstanceID id = stream != nullptr ? stream->GetAssetBundleInstanceID() : 0;
    return id != 0 ? IdToObjectOfType<AssetBundle>(id, true) : nullptr;
}
