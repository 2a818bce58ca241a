// Name paths: finding transforms by "/"-separated names and describing a transform by its path.

#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformTempBuffer.h"

#include <cstring>

namespace
{
// Deeper searches give no result: a path of thousands of segments would otherwise exhaust the stack.
constexpr int32_t kMaxFindNesting = 2000;

// The first component of path: its length, and the text after its "/" (null when it ends the path).
uint32_t SplitFirstComponent(const char* path, const char*& rest)
{
    const char* slash = std::strchr(path, '/');
    rest = slash != nullptr ? slash + 1 : nullptr;
    return slash != nullptr ? uint32_t(slash - path) : uint32_t(std::strlen(path));
}

bool NameEquals(const char* name, const char* component, uint32_t length)
{
    return std::strncmp(name, component, length) == 0 && name[length] == '\0';
}

Transform* FindGameObjectByPathAtDepth(const char* path, int32_t depth);

// The search's own nesting count (1 for the outermost call), so searches on two threads never share
// one.
Transform* FindAtDepth(Transform& from, const char* path, bool activeOnly, int32_t depth)
{
    if (depth > kMaxFindNesting)
        return nullptr;
    if (*path == '\0')
        return &from;
    if (*path == '/')
        return FindGameObjectByPathAtDepth(path, depth + 1);
    const char* rest = nullptr;
    const uint32_t length = SplitFirstComponent(path, rest);
    if (length == 2 && path[0] == '.' && path[1] == '.')
    {
        Transform* father = from.GetParentTransform();
        if (rest == nullptr || father == nullptr)
            return father;
        return FindAtDepth(*father, rest, false, depth + 1);
    }
    for (uint32_t i = 0; i < from.GetChildCount(); ++i)
    {
        Transform* child = from.GetChildTransform(i);
        if (child == nullptr)
            continue;
        if (activeOnly)
        {
            const GameObject* gameObject = child->GetGameObjectPtr();
            if (gameObject == nullptr || !gameObject->IsActive())
                continue;
        }
        if (!NameEquals(child->GetName(), path, length))
            continue;
        if (rest == nullptr)
            return child;
        // Several children may share the name: the next one is tried when this one has no match.
        if (Transform* found = FindAtDepth(*child, rest, false, depth + 1))
            return found;
    }
    return nullptr;
}

Transform* FindGameObjectByPathAtDepth(const char* path, int32_t depth)
{
    if (depth > kMaxFindNesting)
        return nullptr;
    const bool rootsOnly = *path == '/';
    if (rootsOnly)
        ++path;
    if (*path == '\0')
        return nullptr;
    ActiveGameObjectLists* lists = GetActiveGameObjectLists();
    if (lists == nullptr)
        return nullptr;
    const char* rest = nullptr;
    const uint32_t length = SplitFirstComponent(path, rest);
    for (GameObjectListNode* head : {&lists->tagged, &lists->untagged})
    {
        for (GameObjectListNode* node = head->next; node != nullptr && node != head; node = node->next)
        {
            GameObject* gameObject = node->owner;
            if (gameObject == nullptr || !NameEquals(gameObject->GetName(), path, length))
                continue;
            Transform* x = static_cast<Transform*>(gameObject->FindComponentByType(Transform::s_Type));
            if (x == nullptr || (rootsOnly && x->GetParent() != nullptr))
                continue;
            if (rest == nullptr || *rest == '\0')
                return x;
            if (Transform* found = FindAtDepth(*x, rest, true, depth + 1))
                return found;
        }
    }
    return nullptr;
}
} // namespace

Transform* Transform::Find(const char* path, bool activeOnly)
{
    return FindAtDepth(*this, path, activeOnly, 1);
}

Transform* FindGameObjectByPath(const char* path)
{
    return FindGameObjectByPathAtDepth(path, 1);
}

void AppendTransformPathComponent(EngineString& path, const char* name)
{
    if (!path.empty())
        path.append("/");
    path.append(name);
}

EngineString CalculateTransformPath(const Transform& t, const Transform* stop)
{
    TransformTempStack<const Transform*> chain;
    for (const Transform* x = &t; x != nullptr && x != stop; x = x->GetParentTransform())
        chain.push_back(x);
    EngineString path(kLabelString);
    if (chain.empty())
        return path;
    path.reserve(512);
    // From the transform nearest stop down to t's father, each name followed by "/".
    for (uint32_t i = chain.size(); i-- > 1;)
    {
        const char* name = chain[i]->GetName();
        if (*name != '\0')
            path.append(name);
        path.append("/");
    }
    path.append(t.GetName());
    return path;
}
