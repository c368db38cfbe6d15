#pragma once
// The level side of the scene controller: which numbered level plays, loading it (or the
// endless level) under the controller's object, its start and failure reports, the
// level-complete sequence and a development build's replacement of the running level.
#include <memory>
#include <string>

#include "platform/core/GameObject.h"
#include "platform/sequence/CoSequence.h"

namespace tumblix {

class LevelManager;
class Main;
class PlayerObj;

class LevelFlow {
public:
    int level() const { return _level; }
    int failureCount() const { return _failureCount; }
    bool toMinor() const { return _toMinor; }
    void SetToMinor(bool minor) { _toMinor = minor; }
    // The current level object; null when none could be loaded.
    platform::GameObject* levelObject() const { return _levelObject.Get(); }
    LevelManager* levelManager() const { return _levelManager; }

    void StartLevel(Main& main);
    void Reset(Main& main);
    void InstantiateLevel(Main& main);
    bool ReplaceLevel(Main& main, std::unique_ptr<platform::GameObject> tree, bool* keptPlace);
    std::string LevelPath(const Main& main) const;
    // A numbered level's death: counted, reported, and the same level again.
    void Fail(Main& main, PlayerObj& player);
    void CompleteLevel(Main& main);
    platform::CoSequence CoCompleteLevel(Main& main);

private:
    // The tree of the level to play, or null once the reason is on screen.
    std::unique_ptr<platform::GameObject> BuildTree(Main& main);
    // Numbered levels from the table at _level; one that does not build or cannot be
    // played is skipped, at most Main::kLevelLoadAttempts in a row.
    std::unique_ptr<platform::GameObject> BuildNumbered(Main& main, std::string& error);
    void DestroyLevel();
    // Adds the tree under the controller's object as the level; false (and the reason on
    // screen) when its root has no LevelManager.
    bool Place(Main& main, std::unique_ptr<platform::GameObject> tree);
    void StartManager(Main& main);

    int _level = 0;
    int _failureCount = 0;
    bool _toMinor = false;
    platform::ObjectHandle _levelObject;
    LevelManager* _levelManager = nullptr;
};

}  // namespace tumblix
