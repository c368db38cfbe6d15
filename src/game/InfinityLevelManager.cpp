/*
 * Builds the endless road one piece at a time. CreateNewRoad picks a template, clones it, gives
 * its balls or wall their numbers, places it against the previous piece and drops the oldest
 * pieces from the queue. The numbering carries over through _lastMaxLogNumber, the largest ball
 * number so far laid by the latest piece with balls, and _maxWallLogNumber, the highest wall. Both
 * are read before they are updated, so the order of steps inside CreateNewRoad matters.
 */
#include "game/InfinityLevelManager.h"

#include <algorithm>
#include <climits>

#include "game/BallAssets.h"
#include "game/GameRuleUtilities.h"
#include "game/Numbes.h"
#include "game/PlayerObj.h"
#include "game/RoadPart.h"
#include "game/RoadPartNumberWall.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"

namespace tumblix {

void InfinityLevelManager::Reflect(platform::FieldVisitor& v) {
    LevelManager::Reflect(v);
    v.AssetPath("_infinityModeAssets",
                [this](const std::string& path) { _infinityModeAssets = BallAssets::Load(path); });
    v("_roadParts", _roadParts);
    v("_wallParts", _wallParts);
    v("_initRoadCount", _initRoadCount);
    v("_needRoadCount", _needRoadCount);
}

void InfinityLevelManager::ManualStart(const MaterialDictionary* materialDictionary,
                                       const MeshList& ballMeshes) {
    LevelManager::ManualStart(materialDictionary, ballMeshes);
    for (int i = 0; i < _initRoadCount; ++i) CreateNewRoad();
    if (_playerObj) _playerObj->SetLevelManager(this);
    // With 8 opening pieces the first wall, piece 10, is laid after this. An empty pattern would
    // follow the same rule, since WallLogNumber tells apart only "Easy" and "Middle".
    _difficultyPatern = "Hard";
}

// With lastMax 6 and maxWall 6, "Easy" gives 5 and the other two give 7. With lastMax 9 they give
// 8, 8 and 9. Outside "Easy" each wall is higher than every wall before it.
int InfinityLevelManager::WallLogNumber(const std::string& difficulty, int lastMax, int maxWall) {
    if (difficulty == "Easy") return lastMax - 1;
    if (difficulty == "Middle") return std::max(lastMax - 1, maxWall + 1);
    return std::max(lastMax, maxWall + 1);
}

void InfinityLevelManager::CreateNewRoad() {
    // Counted before anything can fail, so a missing wall template costs one slot instead of being
    // asked for again on every call.
    _roadCounter += 1;
    RoadPart* piece = nullptr;
    const platform::GameObject* source = nullptr;
    bool isWall = _roadCounter % 10 == 0;
    if (!isWall) {
        if (_roadParts.empty()) {
            platform::Log::Error("InfinityLevelManager: no road parts");
            return;
        }
        int count = static_cast<int>(_roadParts.size());
        int pick = platform::Random::Range(0, count);
        // Bounded, so content where nothing fits cannot hang the game.
        for (int tries = 0; _lastRoad && _roadParts[pick] &&
                            !_roadParts[pick]->CanConnectWith(_lastRoad) && tries < 1000;
             ++tries)
            pick = platform::Random::Range(0, count);
        // After 1000 misses the last pick is used even though it does not connect. An empty slot
        // ends the search too and leaves no source, which is reported below.
        if (_roadParts[pick]) source = _roadParts[pick]->gameObject();
    } else if (_wallParts) {
        source = _wallParts->gameObject();
    }
    if (!source) {
        platform::Log::Error("InfinityLevelManager: missing road template");
        return;
    }
    platform::GameObject* copy = gameObject()->scene()
                                     ? gameObject()->scene()->Clone(*source, gameObject())
                                     : gameObject()->AddChild(platform::Scene::CloneTree(*source));
    copy->SetActive(true);
    piece = copy->GetComponent<RoadPart>();

    if (isWall) {
        auto* wall = copy->GetComponent<RoadPartNumberWall>();
        // _lastMaxLogNumber still describes the pieces before this one; ShiftNumbers may replace
        // it further down.
        int w = WallLogNumber(_difficultyPatern, _lastMaxLogNumber, _maxWallLogNumber);
        platform::Log::Info(
            "last log number: " + GameRuleUtilities::LogNumberToString(_lastMaxLogNumber) +
            "  =>  wallLogNumber: " + std::to_string(w));
        if (wall) {
            wall->SetNumber(w);
            if (_infinityModeAssets && !_infinityModeAssets->materials.empty()) {
                int n = static_cast<int>(_infinityModeAssets->materials.size());
                // Wraps w - 1 into the list, also when it is negative: with 5 materials, w = 7
                // gives index 1 and w = 0 gives index 4.
                wall->UpdateMaterial(_infinityModeAssets->materials[size_t(((w - 1) % n + n) % n)]);
            }
        }
        if (w > _maxWallLogNumber) _maxWallLogNumber = w;
    }

    std::vector<Numbes*> numbers = copy->GetComponentsInChildren<Numbes>();
    if (!numbers.empty()) {
        for (Numbes* n : numbers) n->SetUp();
        InitNumbers(numbers);
        for (Numbes* n : numbers) n->SetForInfinityMode(_infinityModeAssets);
        // Must run before _lastRoad moves on to this piece, because the shift checks whether there
        // is a previous one.
        ShiftNumbers(piece, numbers);
    }

    _partQueue.push_back(piece);
    if (piece) {
        platform::Vec3 p = copy->transform().position();
        float half = piece->roadLength * 0.5f;
        // Positions are piece centres. After a piece at z = 30 with length 20, one of length 10
        // goes to 30 + 10 + 5 = 45, so the edges meet at 40. The first piece is moved by half its
        // length.
        p.z += _lastRoad ? _lastRoad->transform().position().z + _lastRoad->roadLength * 0.5f + half
                         : half;
        copy->transform().SetPosition(p);
    }
    _lastRoad = piece;
    // With a limit of 10, laying the eleventh piece destroys the first. The newest is at the back,
    // so _lastRoad stays valid.
    while (static_cast<int>(_partQueue.size()) > _needRoadCount) {
        RoadPart* old = _partQueue.front();
        _partQueue.pop_front();
        if (old) platform::Destroy(old->gameObject());
    }
}

// Moves all numbers by the same amount, so their differences stay. Balls 1, 2, 4 after a maximum
// of 6 with the player at 5 become 5, 6, 8, and 8 is the new maximum. On a piece that is not
// Normal and has one before it they start at 7 and become 7, 8, 10. The list must not be empty, or
// lo and hi keep their extreme starting values.
void InfinityLevelManager::ShiftNumbers(RoadPart* piece, const std::vector<Numbes*>& numbers) {
    int lo = INT_MAX, hi = INT_MIN;
    for (Numbes* n : numbers) {
        lo = std::min(lo, n->logNumber);
        hi = std::max(hi, n->logNumber);
    }
    if (_lastMaxLogNumber > 0) {
        int player = _playerObj ? _playerObj->logNumber : _lastMaxLogNumber;
        int c = std::min(_lastMaxLogNumber, player);
        bool pole = piece && piece->roadType != RoadPart::RoadType::Normal;
        // _lastRoad is still the previous piece here.
        if (pole && _lastRoad) c = _lastMaxLogNumber + 1;
        for (Numbes* n : numbers) n->ChangeLogNumber(c + n->logNumber - lo);
        hi = hi + c - lo;
    }
    _lastMaxLogNumber = hi;
}

}  // namespace tumblix
