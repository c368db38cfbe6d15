#pragma once
// The settings-driven side of the scene controller: the ball meshes and override
// materials handed to every level, the level table, the background music, and applying
// the remote configuration (at scene start, and once more when the test groups arrive).
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/LevelTable.h"
#include "platform/core/MeshData.h"

namespace platform {
class GameObject;
class Material;
}  // namespace platform

namespace tumblix {

class Main;

class SceneSettings {
public:
    using MaterialMap = std::map<std::string, std::shared_ptr<platform::Material>>;
    using MeshList = std::vector<std::shared_ptr<platform::MeshData>>;

    // The shared mesh on the first child of each object, in list order.
    void CollectBallMeshes(const std::vector<platform::GameObject*>& objects);
    // Every material of "Materials/" + the rendering version, by name.
    void LoadOverrideMaterials();
    // Applies the remote configuration once the test groups are assigned; true when it
    // did so in this call. From then on the music follows the groups' choice.
    bool TryApplyAbTest(Main& main);
    void ApplyRemoteConfig(Main& main);
    // Restarts the background music when it stopped (an interstitial stops it).
    void TryPlayBgm() const;

    const MaterialMap& materials() const { return _materials; }
    const MeshList& ballMeshes() const { return _ballMeshes; }
    const std::optional<LevelTable>& levelTable() const { return _levelTable; }

private:
    MaterialMap _materials;
    MeshList _ballMeshes;
    std::optional<LevelTable> _levelTable;
    std::string _bgmName;
    bool _abTestApplied = false;
};

}  // namespace tumblix
