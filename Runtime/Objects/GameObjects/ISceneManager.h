#pragma once

// What game objects ask of the scenes: which scene holds a transform's root, that scene's cull mask,
// and the scene's list of root transforms. The scene manager of the loading library installs it
// (InterfaceSlot<ISceneManager>); without one, no transform is in a scene.

#include "Runtime/Core/Registries/InterfaceSlot.h"

#include <cstdint>

class Scene;
class TransformBase;

class ISceneManager
{
public:
    virtual ~ISceneManager() = default;

    // The scene whose root list holds the transform's root, or null.
    virtual Scene* GetScene(TransformBase& transform) = 0;
    virtual uint64_t GetCullSceneMask(const Scene& scene) = 0;
    // Links the root transform into the scene's root list unless it is in one already, records the
    // scene in it and tells the scene-root-changed callbacks.
    virtual void AddSceneRoot(Scene& scene, TransformBase& root) = 0;
    // Unlinks the transform from its scene's root list, if it is in one, and clears its scene.
    virtual void RemoveSceneRoot(TransformBase& root) = 0;
    // The scene whose objects are being integrated now (the top of the integration stack), or null.
    virtual Scene* GetIntegratingScene() { return nullptr; }
    // The active scene, else the last one added; null without scenes.
    virtual Scene* GetActiveScene() { return nullptr; }
};

inline ISceneManager* GetSceneManagerInterface()
{
    return InterfaceSlot<ISceneManager>::Get();
}
