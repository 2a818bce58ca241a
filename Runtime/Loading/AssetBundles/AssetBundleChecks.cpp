#include "Runtime/Loading/AssetBundles/AssetBundleChecks.h"

#include "Runtime/Core/Paths/PathUtilities.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Core/Text/StringUtility.h"
#include "Runtime/Loading/AssetBundles/AssetBundle.h"
#include "Runtime/Loading/IBuildSettings.h"
#include "Runtime/Serialization/AssetFiles/AssetFile.h"
#include "Runtime/Serialization/ObjectStore/ObjectStore.h"

namespace
{
constexpr int32_t kMonoBehaviourTypeID = 114;

template <class Table, class Key>
Hash128 LookUpHash(const Table* table, const Key& key)
{
    if (table == nullptr)
        return Hash128();
    typename Table::const_iterator found = table->find(key);
    return found != table->end() ? found->second : Hash128();
}
} // namespace

EngineString MountPrefixForArchive(const EngineString& name)
{
    if (StartsWith(name, "CustomAssetBundle") || StartsWith(name, "CAB"))
    {
        EngineString prefix(name);
        prefix.append("/");
        return prefix;
    }
    if (StartsWith(name, "BuildPlayer"))
    {
        EngineString prefix = PathWithoutExtension(PathLastComponentOrCopy(name));
        prefix.append("/");
        return prefix;
    }
    return EngineString();
}

EngineString ArchiveMountBase(const EngineString& name)
{
    EngineString base("archive:/");
    base.append(MountPrefixForArchive(name));
    return base;
}

bool IsBundleDataFileName(const EngineString& name)
{
    return StartsWith(name, "BuildPlayer-") || StartsWith(name, "CustomAssetBundle") || StartsWith(name, "CAB");
}

bool CheckTypeHashes(const EngineString& path, const EngineString& bundleName, EngineString& message)
{
    ObjectStore* store = GetObjectStoreInstance();
    AssetFile* file = store != nullptr ? store->OpenFile(path) : nullptr;
    if (file == nullptr)
    {
        // Nothing can be read from a file that did not load: not a pass.
        message = store != nullptr ? store->GetLoadErrorMessage(path) : EngineString();
        if (message.empty())
            message = FormatString("The AssetBundle '%s' could not be loaded because its file '%s' could not be read.",
                                   bundleName.c_str(), path.c_str());
        return false;
    }
    if (file->HasTypeTrees())
        return true;

    IBuildSettings* settings = GetBuildSettingsInterface();
    const IBuildSettings::RuntimeClassHashes* classHashes =
        settings != nullptr ? &settings->runtimeClassHashes() : nullptr;
    const IBuildSettings::ScriptHashes* scriptHashes = settings != nullptr ? &settings->scriptHashes() : nullptr;
    for (const SerializedTypeEntry& entry : file->GetTypes())
    {
        int32_t typeID = entry.typeRecord != nullptr ? entry.typeRecord->persistentTypeID : -1;
        bool isScript = typeID == kMonoBehaviourTypeID;
        Hash128 expected = isScript ? LookUpHash(scriptHashes, entry.scriptID) : LookUpHash(classHashes, typeID);
        if (expected == entry.oldTypeHash)
            continue;
        if (isScript)
            message =
                FormatString("The AssetBundle '%s' could not be loaded because it references scripts that are not "
                             "compatible with the currently loaded ones. Rebuild the AssetBundle to fix this error.",
                             bundleName.c_str());
        else
            message = FormatString("The AssetBundle '%s' could not be loaded because it contains run-time classes of "
                                   "incompatible version. Rebuild the AssetBundle to fix this error.",
                                   bundleName.c_str());
        return false;
    }
    return true;
}

bool CheckRuntimeCompatibility(const AssetBundle& bundle, const EngineString& bundleName, EngineString& message)
{
    message.clear();
    if (bundle.m_RuntimeCompatibility != 0)
        return true;
    message = FormatString("The AssetBundle '%s' could not be loaded because it is not compatible with this newer "
                           "version of the Velto runtime. Rebuild the AssetBundle to fix this error.",
                           bundleName.c_str());
    return false;
}
