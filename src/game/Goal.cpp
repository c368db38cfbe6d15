/*
 * Shows on the goal how far the ball's number has come: NotifyBallNumber fills holes and slides
 * the wall, and EnabledOver2048 drives a separate display for larger numbers. The wall stays
 * hidden from Awake until the first NotifyBallNumber.
 */
#include "game/Goal.h"

#include <algorithm>

#include "game/Ball.h"
#include "game/GameRuleUtilities.h"
#include "game/GoalHole.h"
#include "game/PlayerObj.h"
#include "platform/core/GameObject.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/TextMesh.h"

namespace tumblix {

void Goal::Reflect(platform::FieldVisitor& v) {
    v("holes", holes);
    v("wallTransform", wallTransform);
    v("unitSize", unitSize);
    v("over2048Render", over2048Render);
    v("over2048Parent", over2048Parent);
    v("over2048Text", over2048Text);
}

void Goal::Awake() {
    if (wallTransform) wallTransform->SetActive(false);
}

void Goal::NotifyBallNumber(int n) {
    // Holes numbered above n are filled; one equal to n stays open.
    for (GoalHole* hole : holes)
        if (hole && hole->number > n) hole->FillHole();
    // With Ball::Log2 as the base-2 exponent, 2 gives step 0, 16 gives step 3 and 4096 gives step
    // 11, where the wall stops for larger numbers too.
    int k = n <= 2 ? 0 : Ball::Log2(n) - 1;
    if (!wallTransform) return;
    wallTransform->SetActive(true);
    platform::Vec3 p = wallTransform->transform().localPosition();
    p.z = unitSize * static_cast<float>(std::min(k, 11));
    wallTransform->transform().SetLocalPosition(p);
}

void Goal::EnabledOver2048(const std::shared_ptr<platform::Material>& mat,
                           const PlayerObj& player) {
    // 2048 itself does not count. A ball with log number 12 shows the text "4096"; a later call
    // with a smaller ball hides the display again.
    bool show = player.Number() > 2048;
    if (over2048Parent) over2048Parent->SetActive(show);
    if (over2048Text) over2048Text->gameObject()->SetActive(show);
    if (!show) return;
    if (over2048Render && mat) over2048Render->SetMaterial(mat);
    if (over2048Text) over2048Text->text = GameRuleUtilities::LogNumberToString(player.logNumber);
}

}  // namespace tumblix
