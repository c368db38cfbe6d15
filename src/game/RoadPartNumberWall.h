#pragma once
// A road piece with a number wall across it: the wall bursts into tiles for a ball whose
// log number reaches the wall's, and kills any smaller ball.
#include <memory>
#include <vector>

#include "game/Obstacle.h"
#include "game/RoadPart.h"
#include "platform/sequence/CoSequence.h"

namespace platform {
class Collider;
class Material;
class RigidBody;
class TextMesh;
}  // namespace platform

namespace tumblix {

class RoadPartNumberWall : public platform::ComponentT<RoadPartNumberWall, RoadPart>,
                           public Obstacle {
public:
    static constexpr const char* kTypeName = "RoadPartNumberWall";

    platform::TextMesh* _wallText = nullptr;
    platform::GameObject* _tile = nullptr;
    std::vector<platform::RigidBody*> _tileRigidbodies;
    platform::RigidBody* _explosionRB = nullptr;
    platform::Collider* _wallCollider = nullptr;
    float _explosionForce = 100;
    float _explosionFactorForSpeed = 10;
    float _explosionRadius = 100;
    int _logNumber = 1;
    std::shared_ptr<platform::Material> _newMaterial;

    void SetNumber(int logNumber);
    void UpdateMaterial(const std::shared_ptr<platform::Material>& material);
    bool CanBreak(int playerLogNumber) const { return playerLogNumber >= _logNumber; }
    void Burst(float speed);
    platform::CoSequence HideByDelayAsync(float delay);

    // The force Burst pushes with at a ball speed.
    float ExplosionForceFor(float speed) const {
        return _explosionForce + _explosionFactorForSpeed * speed;
    }

    // The player's ball reaching the wall's volume: it bursts the wall or dies on it.
    void OnPlayerEnter(PlayerObj& player, platform::Collider& volume) override;
    void Steer(const PlayerObj& player, std::vector<Steering>& out) const override;
    int SteerOrder() const override { return kSteerWalls; }

    void Reflect(platform::FieldVisitor& v) override;
};

}  // namespace tumblix
