/*
 * Starts a built level and steps it at the fixed rate. ManualStart collects the player and number
 * balls, gives the balls their looks, generates the road and sets the first road vectors.
 * ManualFixedUpdate then refreshes those vectors, moves the player by them, watches for a stuck
 * ball and steps the numbers. ManualStart has to come first, as the other methods work on what it
 * collected.
 */
#include "game/LevelManager.h"

#include <algorithm>

#include "game/BallManager.h"
#include "game/Goal.h"
#include "game/Numbes.h"
#include "game/PlayerObj.h"
#include "geometry/RoadGenerator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/physics/RigidBody.h"
#include "platform/store/KeyValueStore.h"

namespace tumblix {

void LevelManager::Reflect(platform::FieldVisitor& v) { v("roadGenerator", roadGenerator); }

void LevelManager::ManualStart(const MaterialDictionary* materialDictionary,
                               const MeshList& ballMeshes) {
    platform::GameObject* root = gameObject();
    Goal* goal = root->GetComponentInChildren<Goal>();
    _playerObj = root->GetComponentInChildren<tumblix::PlayerObj>();
    if (!_playerObj) {
        platform::Log::Error("LevelManager: no PlayerObj in " + root->name);
    } else {
        _playerObj->ManualStart(root, goal);
        _previousPosition = _playerObj->Position();
        // Starting the average at the player's own speed keeps the stuck check quiet until real
        // measurements pull it down.
        _averageSpeed = _playerObj->_speed;
    }
    _stuckErrorThrown = false;
    _watchPaused = false;

    _ballMaterials.clear();
    _hasBallMaterials = false;
    if (materialDictionary) {
        _hasBallMaterials = true;
        // All or nothing: 2, 4, 8 up to 2048 makes 11 materials, with index 0 for 2 and index 10
        // for 2048. One missing entry empties the list, and the balls keep the materials they
        // have.
        for (int n = 2; n <= 2048; n *= 2) {
            auto it = materialDictionary->find(std::to_string(n));
            if (it == materialDictionary->end()) {
                _hasBallMaterials = false;
                _ballMaterials.clear();
                break;
            }
            _ballMaterials.push_back(it->second);
        }
    }
    _numbers = root->GetComponentsInChildren<Numbes>();
    _numberHandles.clear();
    // Runs parallel to _numbers, index for index. The handle is tested before the plain pointer is
    // used, because a ball may be gone by then.
    for (Numbes* n : _numbers) _numberHandles.emplace_back(n->gameObject());
    _ballMeshes = ballMeshes;
    InitNumbers(_numbers);

    if (roadGenerator) roadGenerator->Generate(true);

    // Fallback values for a straight road, which stay in force if the generator gives no vectors
    // at the player's position.
    RoadXAxis = {1, 0, 0};
    RoadYAxis = {0, 1, 0};
    RoadZAxis = {0, 0, 1};
    platform::Vec3 p = _playerObj ? _playerObj->Position() : platform::Vec3{};
    RoadCenter = {0, p.y, p.z};
    RoadWidth = 13;
    RoadCurvature = 0;
    UpdateRoadVectors();

    // The level's lying balls follow the player's start number from the power gauge.
    int gauge = platform::KeyValueStore::Shared().GetInt("powerGaugeLevel", 0);
    int raise = BallManager::RaiseForGauge(gauge);
    for (BallManager* bm : root->GetComponentsInChildren<BallManager>()) bm->SetLevelUpBalls(raise);
}

void LevelManager::InitNumbers(const std::vector<Numbes*>& numbers) {
    for (Numbes* n : numbers) {
        n->ManualStart();
        if (_hasBallMaterials) n->ReplaceMaterials(_ballMaterials);
        n->SetMeshes(_ballMeshes);
    }
}

// Without a generator the road is taken as straight and level, 13 wide with its centre at height
// 5. When the generator has no answer for the position, the last good values remain, so the player
// still gets a usable frame.
void LevelManager::UpdateRoadVectors() {
    if (!_playerObj) return;
    platform::Vec3 p = _playerObj->Position();
    if (!roadGenerator) {
        RoadCenter = {0, 5, p.z};
        RoadXAxis = {1, 0, 0};
        RoadYAxis = {0, 1, 0};
        RoadZAxis = {0, 0, 1};
        RoadWidth = 13;
        RoadCurvature = 0;
        return;
    }
    platform::Vec3 x, y, z, c;
    float w, k;
    if (roadGenerator->GetRoadVectors(x, y, z, c, w, k, p)) {
        RoadXAxis = x;
        RoadYAxis = y;
        RoadZAxis = z;
        RoadCenter = c;
        RoadWidth = w;
        RoadCurvature = k;
    }
}

void LevelManager::ApplyMassSettings(int version) {
    platform::Log::Info("MassSettings Applied: " + std::to_string(version));
    if (_playerObj) _playerObj->ApplyMassSettings(version);
    for (size_t i = 0; i < _numbers.size(); ++i)
        if (_numberHandles[i]) _numbers[i]->ApplyMassSettings(version);
}

// True only when the player's object is active and its body is not kinematic, so physics can move
// it.
bool LevelManager::PlayerReleased() const {
    if (!_playerObj || !_playerObj->gameObject()->activeInHierarchy()) return false;
    platform::RigidBody* body = _playerObj->GetRigidbody();
    return body && !body->isKinematic();
}

void LevelManager::ManualFixedUpdate(float dt, InputHandlerRect* input) {
    // Comes first because the player is steered by these vectors in the same step.
    UpdateRoadVectors();
    if (_playerObj) {
        _playerObj->ManualFixedUpdate(dt, input, RoadCenter, RoadXAxis, RoadYAxis, RoadZAxis);
        if (!_playerObj->Cleared && !_playerObj->Dead && dt > 0) {
            platform::Vec3 p = _playerObj->Position();
            if (!PlayerReleased()) {
                // A hidden or held ball cannot roll: waiting is not being stuck.
                _watchPaused = true;
            } else if (_watchPaused) {
                // Measure from where it was let go, not from where it was hidden.
                _watchPaused = false;
                // Without this, the distance moved while held would count as one step's speed.
                _previousPosition = p;
            } else {
                platform::Vec3 measured = (p - _previousPosition) / dt;
                _previousPosition = p;
                // A running average that moves by the share dt towards the measured speed. With dt
                // 0.02 and a ball stopped from speed 10, it goes 10, 9.8, 9.604 and drops below
                // the limit of 1 after 114 steps, about 2.3 seconds. A brief stop is therefore not
                // reported.
                _averageSpeed +=
                    platform::Clamp(dt, 0, 1) * (platform::Length(measured) - _averageSpeed);
                if (!_stuckErrorThrown && _averageSpeed < 0.1f * _playerObj->_speed) {
                    // Reported once per ManualStart; otherwise a stuck ball would log on each
                    // step.
                    _stuckErrorThrown = true;
                    platform::Log::Exception("PlayerObjStuck: " + gameObject()->name);
                }
            }
        }
    }
    for (size_t i = 0; i < _numbers.size(); ++i)
        if (_numberHandles[i]) _numbers[i]->ManualFixedUpdate(dt);
}

}  // namespace tumblix
