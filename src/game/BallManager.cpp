/*
 * Raises the numbers of a list of balls by a power of two and refreshes their looks. For each ball
 * SetLevelUpBalls works out the new number and then takes one of two ways: from 4096 up the ball
 * redraws itself and shows number text, below that it grows and receives a copy of the template
 * GetBallObject finds. The ball list, the stage asset holding templates and materials, and the
 * name pattern are filled in through Reflect.
 */
#include "game/BallManager.h"

#include <cmath>
#include <limits>
#include <regex>

#include "game/BallAssets.h"
#include "game/Numbes.h"
#include "game/StageSquareSO.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/TextMesh.h"

namespace tumblix {

void BallManager::Reflect(platform::FieldVisitor& v) {
    v("balls", balls);
    v.AssetPath("_asset", [this](const std::string& path) { _asset = StageSquareSO::Load(path); });
    v("pattern", pattern);
}

const platform::GameObject* BallManager::GetBallObject(const Numbes& ball) const {
    if (!_asset) return nullptr;
    std::regex re;
    try {
        re = std::regex(pattern);
    } catch (const std::regex_error& e) {
        platform::Log::Exception(e, "BallManager pattern");
        return nullptr;
    }
    for (const auto& tpl : _asset->_BallObjects) {
        std::smatch m;
        if (std::regex_search(tpl->name, m, re)) {
            try {
                // The matched part of the name is read as a number: a pattern matching "2048" in
                // "Ball2048" selects that template for _index 2048. A match that stoll cannot read
                // throws, and the search moves on to the next template.
                if (std::stoll(m.str()) == ball._index) return tpl.get();
            } catch (const std::exception&) {
                // Digits past the 32-bit range name no ball.
            }
        } else {
            platform::Log::Info("末尾に数字が見つかりませんでした。");
        }
    }
    return nullptr;
}

void BallManager::SetLevelUpBalls(int squared) {
    platform::Log::Info("BallManager: " + std::to_string(balls.size()) + " balls raised by " +
                        std::to_string(squared));
    for (Numbes* ball : balls) {
        if (!ball) continue;
        ball->SetUp();
        // Raising 8 by 2 gives 4 * 8 = 32.
        float product =
            std::pow(2.0f, static_cast<float>(squared)) * static_cast<float>(ball->_index);
        constexpr float kLimit = 9.2233720e18f;
        // Converting a float outside the 64-bit range is undefined behaviour, so such a product
        // becomes the minimum value instead. That is negative, so the ball takes the path below
        // 4096.
        ball->_index = (std::isfinite(product) && std::fabs(product) < kLimit)
                           ? static_cast<std::int64_t>(product)
                           : std::numeric_limits<std::int64_t>::min();
        platform::GameObject* g = ball->gameObject();
        if (g->childCount() > 1) g->child(1)->SetActive(false);
        if (ball->_index >= 4096) {
            if (auto* r = g->GetComponent<platform::MeshRenderer>()) r->SetEnabled(true);
            ball->logNumber += squared;
            if (_asset && _asset->_Assets) ball->_assets = _asset->_Assets;
            // From 4096 up logNumber decides the number, replacing the product: 11 raised by 2 is
            // 13, giving 8192. The mask keeps the shift below 64, as a longer one is undefined.
            ball->_index = static_cast<std::int64_t>(std::uint64_t(1) << (ball->logNumber & 63));
            ball->UpdateBall();
            // It shows its number as text again: the step above hid that child.
            if (platform::TextMesh* t = ball->numberText()) t->gameObject()->SetActive(true);
            continue;
        }
        platform::Vec3 s = g->transform().localScale();
        // Growth is added, not multiplied: raised by 2, a ball of scale 1 becomes 1.4 and moves up
        // by 0.2.
        float grow = static_cast<float>(squared) * 0.2f;
        g->transform().SetLocalScale({s.x + grow, s.y + grow, s.z + grow});
        // The grown ball still rests on the road instead of starting inside it.
        g->transform().Translate({0, grow * 0.5f, 0});
        // The search uses the number already raised above. A template found also means _asset is
        // set, which the material step below relies on.
        const platform::GameObject* tpl = GetBallObject(*ball);
        if (!tpl) {
            platform::Log::Error("BallManager: no ball template for " +
                                 std::to_string(ball->_index));
            continue;
        }
        auto tree = platform::Scene::CloneTree(*tpl);
        tree->name += "(Clone)";
        // The copy becomes a child of the ball, so unit scale and zero offset let it take its size
        // and place from the ball.
        tree->transform().SetLocalScale({1, 1, 1});
        tree->transform().SetLocalPosition({});
        platform::GameObject* copy =
            g->scene() ? g->scene()->Add(std::move(tree), g) : g->AddChild(std::move(tree));
        // This name includes the "(Clone)" added above, so the two must change together.
        if (copy->name == "Ball2048(Clone)")
            copy->transform().SetRotation(platform::Euler(0, 180, 0));
        if (copy->childCount() > 0 && _asset->_BallMaterial)
            if (auto* r = copy->child(0)->GetComponent<platform::MeshRenderer>())
                r->SetMaterial(_asset->_BallMaterial);
    }
}

}  // namespace tumblix
