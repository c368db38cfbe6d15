#pragma once
// The goal stage: holes 2, 4, 8, ... that close above the ball's number, a back wall at the
// ball's slot and a display for numbers past 2048.
#include <memory>
#include <vector>

#include "platform/core/Component.h"

namespace platform {
class Material;
class MeshRenderer;
class TextMesh;
}  // namespace platform

namespace tumblix {

class GoalHole;
class PlayerObj;

class Goal : public platform::ComponentT<Goal> {
public:
    static constexpr const char* kTypeName = "Goal";

    std::vector<GoalHole*> holes;
    platform::GameObject* wallTransform = nullptr;
    float unitSize = 1;
    platform::MeshRenderer* over2048Render = nullptr;
    platform::GameObject* over2048Parent = nullptr;
    platform::TextMesh* over2048Text = nullptr;

    void NotifyBallNumber(int ballNumber);
    void EnabledOver2048(const std::shared_ptr<platform::Material>& mat, const PlayerObj& player);

    void Reflect(platform::FieldVisitor& v) override;
    void Awake() override;
};

}  // namespace tumblix
