#pragma once
// The experience bar of the level-complete screen. Each clear adds the ball's number as
// experience; the bar fills, the number counts up, and a full bar steps to the next row
// with a particle burst. Level and experience live in the key-value store.
#include <memory>
#include <string>

#include "platform/core/Component.h"
#include "platform/tween/TweenSequenceHandle.h"

namespace platform {
class Label;
class ParticleSystem;
class Slider;
}  // namespace platform

namespace tumblix {

struct PowerGaugeExpTableSO;

class PowerGauge : public platform::ComponentT<PowerGauge> {
public:
    static constexpr const char* kTypeName = "PowerGauge";
    static constexpr const char* kLevelKey = "powerGaugeLevel";
    static constexpr const char* kExpKey = "powerGaugeExp";

    // The scene sets the table as a resource path ("expTableSo": "PowerGaugeExpTable").
    std::shared_ptr<const PowerGaugeExpTableSO> expTableSo;
    platform::Label* textExp = nullptr;
    platform::Label* textLevel = nullptr;
    platform::Slider* sliderExp = nullptr;
    platform::ParticleSystem* particle = nullptr;
    int currentLevel = 0;
    int currentExp = 0;

    void Reflect(platform::FieldVisitor& v) override;
    void Awake() override;
    // Each time the gauge is shown: the stored state back on screen.
    void OnEnable() override;

    void AddExpGauge(float addExp);
    // Rows past the end of the table read as its last row; a table without rows reads 0.
    int GetPlayerLevel(int level) const;
    int GetPlayerMaxExp(int level) const;

private:
    int RowCount() const;
    float BarFor(float exp) const;
    void ShowExp(const std::string& value);
    // True when it gained a row.
    bool TryLevelUp();
    void StoreStep(int total);

    std::string _expTablePath;
    platform::TweenSequenceHandle _sequence;
};

}  // namespace tumblix
