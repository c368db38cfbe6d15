#pragma once
// A number ball lying on the road. Two balls of equal Number merge: of two lying balls the
// one handling the contact absorbs the other; the player always absorbs.
#include <cstdint>
#include <memory>
#include <vector>

#include "game/Ball.h"

namespace platform {
class Material;
class SpriteRenderer;
class TextMesh;
}  // namespace platform

namespace tumblix {

class BallAssets;

class Numbes : public platform::ComponentT<Numbes, Ball> {
public:
    static constexpr const char* kTypeName = "Numbes";

    std::shared_ptr<BallAssets> _assets;
    std::int64_t _index = 2;
    int logNumber = -1;
    platform::SpriteRenderer* _spriteRenderer = nullptr;
    platform::TextMesh* _numberText = nullptr;
    std::vector<std::shared_ptr<platform::MeshData>> _ballMeshes;

    int Number() const override;
    float Radius() const override;
    platform::RigidBody* GetRigidbody() const override;
    void OnDamage(platform::Collider* other) override { (void)other; }
    void OnMerge(Ball* other) override;

    // Number and log number from the asset (material name when no number is set); runs
    // on creation and is safe to repeat.
    void SetUp();
    void ManualFixedUpdate(float deltaTime);
    void ChangeLogNumber(int logNumber);
    void ChangeLogNumberByRatioLogN(int ratioLogN);
    void SetForInfinityMode(std::shared_ptr<BallAssets> assets) { _assets = std::move(assets); }
    void SetMeshes(std::vector<std::shared_ptr<platform::MeshData>> meshes) {
        _ballMeshes = std::move(meshes);
    }
    void ReplaceMaterials(const std::vector<std::shared_ptr<platform::Material>>& materials);
    void UpdateBall();
    platform::TextMesh* numberText();

    static float GetScaleByLogNumber(int logNumber);

    void Reflect(platform::FieldVisitor& v) override;
    void Awake() override;
    void OnTriggerEnter(platform::Collider* other) override;

private:
    void FinishMerge(platform::GameObject* absorbed);

    // The body found last, valid while the object tree is as it was then (a clone starts
    // with its original's, which the clone's own creation has made stale).
    mutable platform::RigidBody* _body = nullptr;
    mutable uint64_t _bodyVersion = 0;
};

}  // namespace tumblix
