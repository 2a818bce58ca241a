#include "Runtime/Serialization/ObjectStore/FileTable.h"

#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Paths/PathUtilities.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Core/Text/StringUtility.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Serialization/AssetFiles/AssetFile.h"
#include "Runtime/Serialization/Streams/ResourceImage.h"

#include <algorithm>

namespace
{
ExternalFileReference ExternalReferenceAtPath(const EngineString& path)
{
    ExternalFileReference reference;
    reference.path = EngineString(path.c_str(), path.size(), kLabelString);
    return reference;
}

bool IsBuiltinResourcesPath(const EngineString& path)
{
    return CompareCaseInsensitive(path.c_str(), "library/velto default resources") == 0 ||
           CompareCaseInsensitive(path.c_str(), "library/velto editor resources") == 0;
}

struct PathRemapLess
{
    bool operator()(const std::pair<EngineString, EngineString>& entry, const EngineString& path) const
    {
        return CompareCaseInsensitive(entry.first.c_str(), path.c_str()) < 0;
    }
};

static_assert(int32_t(FileLoadError::kNone) == kAssetFileOk && int32_t(FileLoadError::kInvalid) == kAssetFileInvalid &&
                  int32_t(FileLoadError::kVersionTooNew) == kAssetFileVersionTooNew,
              "the error kinds are AssetFile::Init's results");

FileLoadError LoadErrorOf(int32_t result)
{
    return FileLoadError(result);
}
} // namespace

FileTable::FileTable() : m_Files(kLabelManager) {}

FileTable::~FileTable()
{
    MutexLock table(m_Mutex);
    for (FileSlot& slot : m_Files)
    {
        VELTO_DELETE(slot.destroyedLocalIDs, kLabelSerialization);
        slot.destroyedLocalIDs = nullptr;
        if (slot.file != nullptr)
            slot.file->Release();
        slot.file = nullptr;
    }
}

int32_t FileTable::FindOrAddFileByReference(const ExternalFileReference& reference, bool create)
{
    return FindOrAddFile(reference.path, create);
}

int32_t FileTable::FindOrAddFile(const EngineString& path, bool create)
{
    MutexLock table(m_Mutex);
    // ASCII letters only: other bytes, separators and dot segments stay as given.
    EngineString folded = ToLower(path);
    PathIndex::iterator found = m_PathToIndex.lower_bound(folded);
    if (found != m_PathToIndex.end() && found->first == folded)
        return found->second;
    if (!create)
        return -1;
    int32_t index = int32_t(m_Paths.size());
    m_PathToIndex.emplace_hint(found, folded, index);
    m_Paths.push_back(path);
    m_Files.push_back(FileSlot{nullptr, 0, nullptr, FileLoadError::kNone});
    m_GlobalToLocalFileIDs.emplace_back(kLabelSerialization);
    m_LocalToGlobalFileIDs.emplace_back(kLabelSerialization);
    return index;
}

EngineString FileTable::PathAt(int32_t index) const
{
    MutexLock table(m_Mutex);
    if (index < 0 || uint32_t(index) >= m_Paths.size())
        return EngineString(kLabelString);
    return m_Paths[index];
}

ExternalFileReference FileTable::ExternalReferenceAt(int32_t index) const
{
    return ExternalReferenceAtPath(PathAt(index));
}

uint32_t FileTable::GetFileCount() const
{
    MutexLock table(m_Mutex);
    return m_Files.size();
}

bool FileTable::IsValidFileIndex(int32_t index) const
{
    MutexLock table(m_Mutex);
    return index >= 0 && uint32_t(index) < m_Files.size();
}

FileSlot& FileTable::GetOrOpenFile(int32_t index)
{
    MutexLock table(m_Mutex);
    if (m_Files[index].file != nullptr)
        return m_Files[index];
    EngineString path = PathAt(index);
    if (path.empty())
        return m_Files[index];
    EngineString resolved = ResolveFilePath(path);
    if (!FileExists(resolved))
        return m_Files[index];

    uint32_t options = IsBuiltinResourcesPath(path) ? kAssetFileOptionBuiltinResources : 0;
    AssetFile* file = VELTO_NEW(AssetFile, kLabelSerialization)(kLabelSerialization);
    m_Files[index].file = file;

    ResourceImage* images[kResourceImageGroupCount] = {};
    const char* extensions[] = {"resG", "res"};
    for (int i = 0; i < 2; ++i)
    {
        EngineString imagePath = PathWithExtension(resolved, extensions[i]);
        if (FileExists(imagePath))
            images[i] = VELTO_NEW(ResourceImage, kLabelFile)(imagePath.c_str());
    }
    int32_t result = file->Init(resolved.c_str(), images, kObjectStoreBlockSize, false, options, 0, -1);
    m_Files[index].loadError = LoadErrorOf(result);
    if (result != kAssetFileOk)
    {
        m_Files[index].file = nullptr;
        file->Release();
        return m_Files[index];
    }
    RegisterExternalReferences(index);
    return m_Files[index];
}

void FileTable::RegisterExternalReferences(int32_t index)
{
    AssetFile* file = m_Files[index].file;
    m_Files[index].highestLocalID = std::max(m_Files[index].highestLocalID, file->GetHighestLocalID());
    // Adding a file grows the table and the map vectors: nothing is held across FindOrAddFile.
    for (uint32_t i = 0; i < file->GetExternalCount(); ++i)
    {
        int32_t global = FindOrAddFileByReference(file->GetExternal(i), true);
        m_GlobalToLocalFileIDs[index].Set(global, int32_t(i + 1));
        m_LocalToGlobalFileIDs[index].Set(int32_t(i + 1), global);
    }
    // Local file id 0 always means the file itself.
    m_GlobalToLocalFileIDs[index].Set(index, 0);
    m_LocalToGlobalFileIDs[index].Set(0, index);
}

AssetFile* FileTable::OpenFile(const EngineString& path)
{
    MutexLock table(m_Mutex);
    return GetOrOpenFile(FindOrAddFile(path, true)).file;
}

EngineString FileTable::GetLoadErrorMessage(const EngineString& path)
{
    MutexLock table(m_Mutex);
    FileLoadError error = GetOrOpenFile(FindOrAddFile(path, true)).loadError;
    if (error == FileLoadError::kVersionTooNew)
        return FormatString("Failed to load '%s' because its serialized file version is higher than what this version "
                            "of Velto supports.",
                            path.c_str());
    if (error == FileLoadError::kInvalid)
        return FormatString("Unknown error occurred while loading '%s'.", path.c_str());
    return EngineString();
}

AssetFile* FileTable::GetFile(int32_t index)
{
    MutexLock table(m_Mutex);
    return IsValidFileIndex(index) ? GetOrOpenFile(index).file : nullptr;
}

AssetFile* FileTable::FileForObject(int32_t fileIndex, int64_t localID)
{
    MutexLock table(m_Mutex);
    if (!IsValidFileIndex(fileIndex))
        return nullptr;
    FileSlot& slot = GetOrOpenFile(fileIndex);
    if (slot.file == nullptr || !slot.file->HasObject(localID))
        return nullptr;
    if (IsDestroyed(slot, localID))
        return nullptr;
    return slot.file;
}

bool FileTable::FindGlobalFileIndex(int32_t fileIndex, int32_t fileID, int32_t& globalIndex)
{
    MutexLock table(m_Mutex);
    return m_LocalToGlobalFileIDs[fileIndex].Find(fileID, globalIndex);
}

int32_t FileTable::LocalFileIDFor(int32_t fileIndex, int32_t globalIndex)
{
    MutexLock table(m_Mutex);
    if (!IsValidFileIndex(fileIndex) || m_Files[fileIndex].file == nullptr)
        return -1;
    int32_t local = 0;
    if (!m_GlobalToLocalFileIDs[fileIndex].Find(globalIndex, local))
    {
        AssetFile* file = m_Files[fileIndex].file;
        file->AddExternalReference(ExternalReferenceAt(globalIndex));
        local = int32_t(file->GetExternalCount());
        m_GlobalToLocalFileIDs[fileIndex].Set(globalIndex, local);
        m_LocalToGlobalFileIDs[fileIndex].Set(local, globalIndex);
    }
    return local;
}

void FileTable::SetPathRemap(const EngineString& path, const EngineString& replacement)
{
    MutexLock table(m_Mutex);
    std::vector<std::pair<EngineString, EngineString>>::iterator found =
        std::lower_bound(m_PathRemaps.begin(), m_PathRemaps.end(), path, PathRemapLess());
    bool present = found != m_PathRemaps.end() && CompareCaseInsensitive(found->first.c_str(), path.c_str()) == 0;
    if (!replacement.empty())
    {
        if (!present)
            m_PathRemaps.insert(found, std::make_pair(path, replacement));
        return;
    }
    if (present)
        m_PathRemaps.erase(found);
}

EngineString FileTable::ResolveFilePath(const EngineString& path) const
{
    MutexLock table(m_Mutex);
    std::vector<std::pair<EngineString, EngineString>>::const_iterator found =
        std::lower_bound(m_PathRemaps.begin(), m_PathRemaps.end(), path, PathRemapLess());
    if (found != m_PathRemaps.end() && CompareCaseInsensitive(found->first.c_str(), path.c_str()) == 0)
        return found->second;
    return GetAbsolutePath(path);
}

// ---- Stream files and unloading ----

bool FileTable::IsDestroyed(const FileSlot& slot, int64_t localID) const
{
    return slot.destroyedLocalIDs != nullptr &&
           std::find(slot.destroyedLocalIDs->begin(), slot.destroyedLocalIDs->end(), localID) !=
               slot.destroyedLocalIDs->end();
}

bool FileTable::LoadStreamFile(const EngineString& path, const EngineString& sourcePath, uint32_t options,
                               uint32_t baseOffset, int64_t dataEnd)
{
    MutexLock table(m_Mutex);
    int32_t index = FindOrAddFile(path, true);
    if (m_Files[index].file != nullptr)
    {
        LogMessage("Tryng to load a stream which is already loaded.", 0, "", 0, kLogModeError);
        return false;
    }
    if (!FileExists(sourcePath))
        return false;
    AssetFile* file = VELTO_NEW(AssetFile, kLabelSerialization)(kLabelSerialization);
    if (file == nullptr)
        return false;
    m_Files[index].file = file;
    ResourceImage* noImages[kResourceImageGroupCount] = {};
    int32_t result =
        file->Init(sourcePath.c_str(), noImages, kObjectStoreBlockSize, false, options, baseOffset, dataEnd);
    m_Files[index].loadError = LoadErrorOf(result);
    if (result != kAssetFileOk)
    {
        m_Files[index].file = nullptr;
        file->Release();
        return false;
    }
    file->SetLoadedFromStream(true);
    RegisterExternalReferences(index);
    MutexLock streams(m_StreamPathMutex);
    m_StreamFilePaths.insert(path);
    return true;
}

bool FileTable::IsStreamFileLoaded(const EngineString& path)
{
    MutexLock streams(m_StreamPathMutex);
    return m_StreamFilePaths.count(path) != 0;
}

bool FileTable::IsFileOpen(const EngineString& path)
{
    MutexLock table(m_Mutex);
    int32_t index = FindOrAddFile(path, false);
    return index != -1 && m_Files[index].file != nullptr;
}

void FileTable::UnloadSlot(int32_t index)
{
    FileSlot& slot = m_Files[index];
    slot.file->Release();
    slot.file = nullptr;
    m_GlobalToLocalFileIDs[index].Clear();
    m_LocalToGlobalFileIDs[index].Clear();
}

void FileTable::UnloadFile(const EngineString& path, bool dropDestroyedList)
{
    MutexLock table(m_Mutex);
    int32_t index = FindOrAddFile(path, false);
    if (index == -1 || m_Files[index].file == nullptr)
        return;
    if (dropDestroyedList)
    {
        VELTO_DELETE(m_Files[index].destroyedLocalIDs, kLabelSerialization);
        m_Files[index].destroyedLocalIDs = nullptr;
    }
    UnloadSlot(index);
    MutexLock streams(m_StreamPathMutex);
    m_StreamFilePaths.erase(path);
}

void FileTable::UnloadUnusedFiles()
{
    MutexLock table(m_Mutex);
    int unloaded = 0;
    int kept = 0;
    for (uint32_t index = 0; index < m_Files.size(); ++index)
    {
        FileSlot& slot = m_Files[index];
        if (slot.file == nullptr)
            continue;
        // Unloading a file that remembers destroyed objects would bring them back.
        bool hasDestroyed = slot.destroyedLocalIDs != nullptr && !slot.destroyedLocalIDs->empty();
        if (slot.file->IsLoadedFromStream() || hasDestroyed)
        {
            ++kept;
            continue;
        }
        VELTO_DELETE(slot.destroyedLocalIDs, kLabelSerialization);
        slot.destroyedLocalIDs = nullptr;
        UnloadSlot(int32_t(index));
        ++unloaded;
    }
    PrintToConsole("Unloading %d Unused Serialized files (Serialized files now loaded: %d)\n", unloaded, kept);
}

void FileTable::UnloadAllFiles()
{
    MutexLock table(m_Mutex);
    for (uint32_t index = 0; index < m_Files.size(); ++index)
    {
        if (m_Files[index].file != nullptr)
            UnloadSlot(int32_t(index));
    }
}

void FileTable::UnloadStreamFiles()
{
    MutexLock table(m_Mutex);
    for (uint32_t index = 0; index < m_Files.size(); ++index)
    {
        if (m_Files[index].file != nullptr && m_Files[index].file->IsLoadedFromStream())
            UnloadSlot(int32_t(index));
    }
    MutexLock streams(m_StreamPathMutex);
    m_StreamFilePaths.clear();
}

void FileTable::ResetHighestLocalID(const EngineString& path)
{
    MutexLock table(m_Mutex);
    m_Files[FindOrAddFile(path, true)].highestLocalID = 0;
}

void FileTable::MarkLocalIDDestroyed(int32_t fileIndex, int64_t localID)
{
    MutexLock table(m_Mutex);
    if (!IsValidFileIndex(fileIndex))
        return;
    FileSlot& slot = GetOrOpenFile(fileIndex);
    if (slot.file == nullptr)
        return;
    if (slot.destroyedLocalIDs == nullptr)
        slot.destroyedLocalIDs = VELTO_NEW(dynamic_array<int64_t>, kLabelSerialization)(kLabelSerialization);
    slot.destroyedLocalIDs->push_back(localID);
}

bool FileTable::IsLocalIDDestroyed(int32_t fileIndex, int64_t localID)
{
    MutexLock table(m_Mutex);
    return IsValidFileIndex(fileIndex) && IsDestroyed(m_Files[fileIndex], localID);
}

// ---- What the files hold, without loading ----

const TypeRecord* FileTable::GetStoredTypeOfLocalObject(const EngineString& path, int64_t localID)
{
    MutexLock table(m_Mutex);
    AssetFile* file = GetOrOpenFile(FindOrAddFile(path, true)).file;
    return file != nullptr ? file->GetTypeOfObject(localID) : nullptr;
}

void FileTable::GetAllObjectsOfFile(const EngineString& path, dynamic_array<int64_t>& localIDs,
                                    dynamic_array<const TypeRecord*>& types)
{
    MutexLock table(m_Mutex);
    uint32_t firstNew = localIDs.size();
    GetLocalIDsOfFile(path, localIDs);
    AssetFile* file = GetOrOpenFile(FindOrAddFile(path, true)).file;
    for (uint32_t k = firstNew; k < localIDs.size(); ++k)
        types.push_back(file->GetTypeOfObject(localIDs[k]));
}

void FileTable::GetLocalIDsOfFile(const EngineString& path, dynamic_array<int64_t>& localIDs)
{
    MutexLock table(m_Mutex);
    FileSlot& slot = GetOrOpenFile(FindOrAddFile(path, true));
    if (slot.file == nullptr)
        return;
    uint32_t firstNew = localIDs.size();
    slot.file->GetAllLocalIDs(localIDs);
    int64_t* kept = std::remove_if(localIDs.begin() + firstNew, localIDs.end(),
                                   [&](int64_t localID) { return IsDestroyed(slot, localID); });
    localIDs.resize_uninitialized(uint32_t(kept - localIDs.begin()));
}
