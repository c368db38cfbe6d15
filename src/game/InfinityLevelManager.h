#pragma once
// The endless level: lays road pieces along +z as the player crosses their end lines, keeps
// the newest ten, makes every tenth piece a number wall and shifts the numbers of each new
// piece's balls so they continue from the previous piece and the player.
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "game/LevelManager.h"

namespace tumblix {

class BallAssets;
class RoadPart;
class RoadPartNumberWall;

class InfinityLevelManager : public platform::ComponentT<InfinityLevelManager, LevelManager> {
public:
    static constexpr const char* kTypeName = "InfinityLevelManager";

    std::shared_ptr<BallAssets> _infinityModeAssets;
    std::vector<RoadPart*> _roadParts;
    RoadPartNumberWall* _wallParts = nullptr;
    int _initRoadCount = 8;
    int _needRoadCount = 10;

    void ManualStart(const MaterialDictionary* materialDictionary,
                     const MeshList& ballMeshes) override;
    void CreateNewRoad();

    int lastMaxLogNumber() const { return _lastMaxLogNumber; }
    int maxWallLogNumber() const { return _maxWallLogNumber; }
    int roadCounter() const { return _roadCounter; }
    RoadPart* lastRoad() const { return _lastRoad; }
    const std::deque<RoadPart*>& partQueue() const { return _partQueue; }
    // The wall number the rule in force gives after a piece whose largest ball was lastMax.
    static int WallLogNumber(const std::string& difficulty, int lastMax, int maxWall);

    void Reflect(platform::FieldVisitor& v) override;

private:
    void ShiftNumbers(RoadPart* piece, const std::vector<Numbes*>& numbers);

    RoadPart* _lastRoad = nullptr;
    int _lastMaxLogNumber = 1;
    int _maxWallLogNumber = 0;
    int _roadCounter = 0;
    std::string _difficultyPatern;
    std::deque<RoadPart*> _partQueue;
};

}  // namespace tumblix
