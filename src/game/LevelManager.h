#pragma once
// The root of a level: starts the player and the number balls, builds the road and keeps
// the road frame at the player up to date every physics step; reports a stuck player once.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/core/MeshData.h"

namespace platform {
class Material;
}
namespace vantu {
class RoadGenerator;
}

namespace tumblix {

class InputHandlerRect;
class Numbes;
class PlayerObj;

class LevelManager : public platform::ComponentT<LevelManager> {
public:
    static constexpr const char* kTypeName = "LevelManager";
    using MaterialDictionary = std::map<std::string, std::shared_ptr<platform::Material>>;
    using MeshList = std::vector<std::shared_ptr<platform::MeshData>>;

    vantu::RoadGenerator* roadGenerator = nullptr;

    platform::Vec3 RoadXAxis{1, 0, 0};
    platform::Vec3 RoadYAxis{0, 1, 0};
    platform::Vec3 RoadZAxis{0, 0, 1};
    platform::Vec3 RoadCenter;
    float RoadWidth = 13;
    float RoadCurvature = 0;

    tumblix::PlayerObj* PlayerObj() const { return _playerObj; }
    const std::vector<Numbes*>& Numbers() const { return _numbers; }

    // materialDictionary may be null: the balls keep their own materials.
    virtual void ManualStart(const MaterialDictionary* materialDictionary,
                             const MeshList& ballMeshes);
    void ApplyMassSettings(int massSettingVersion);
    void ManualFixedUpdate(float fixedDeltaTime, InputHandlerRect* input);
    void UpdateRoadVectors();
    bool stuckErrorThrown() const { return _stuckErrorThrown; }
    // The ball is shown and moved by physics; the stuck watch counts only then.
    bool PlayerReleased() const;

    void Reflect(platform::FieldVisitor& v) override;

protected:
    // Start, materials and meshes for balls of the level or of a new road piece.
    void InitNumbers(const std::vector<Numbes*>& numbers);

    tumblix::PlayerObj* _playerObj = nullptr;
    std::vector<Numbes*> _numbers;
    // A ball's object may be gone before the level ends.
    std::vector<platform::ObjectHandle> _numberHandles;
    std::vector<std::shared_ptr<platform::Material>> _ballMaterials;
    bool _hasBallMaterials = false;
    MeshList _ballMeshes;
    float _averageSpeed = 0;
    platform::Vec3 _previousPosition;
    bool _stuckErrorThrown = false;
    bool _watchPaused = false;
};

}  // namespace tumblix
