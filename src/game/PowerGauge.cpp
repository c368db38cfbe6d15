/*
 * Drives an experience bar from a stored level and running total, both held in the key-value
 * store. OnEnable reads them back onto the labels and slider, while AddExpGauge animates toward a
 * new total and only then hands it to StoreStep, which saves it and tries for the next row. The
 * bar and the "exp/max" text both depend on currentLevel, so that has to change before either is
 * redrawn.
 */
#include "game/PowerGauge.h"

#include <algorithm>
#include <cmath>

#include "game/PowerGaugeExpTableSO.h"
#include "platform/core/FieldVisitor.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/render/ParticleSystem.h"
#include "platform/store/KeyValueStore.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Label.h"
#include "platform/ui/Slider.h"

namespace tumblix {

namespace {

// A whole number, halves away from zero.
std::string FormatF0(float v) { return std::to_string(static_cast<long long>(std::round(v))); }

platform::KeyValueStore& Store() { return platform::KeyValueStore::Shared(); }

}  // namespace

void PowerGauge::Reflect(platform::FieldVisitor& v) {
    v("expTableSo", _expTablePath);
    v("textExp", textExp);
    v("textLevel", textLevel);
    v("sliderExp", sliderExp);
    v("particle", particle);
}

// A table that is already set is kept, so the path is used only as a fallback.
void PowerGauge::Awake() {
    if (!expTableSo && !_expTablePath.empty())
        expTableSo = PowerGaugeExpTableSO::Load(_expTablePath);
    if (!expTableSo || expTableSo->expTablesList.empty())
        platform::Log::Error("PowerGauge: the gauge table has no rows; the gauge shows no level");
}

int PowerGauge::RowCount() const {
    return expTableSo ? static_cast<int>(expTableSo->expTablesList.size()) : 0;
}

// The row count is tested first because clamping to 0..n - 1 needs at least one row. With three
// rows, level 7 reads row 2 and level -1 reads row 0.
int PowerGauge::GetPlayerLevel(int level) const {
    const int n = RowCount();
    if (n == 0) return 0;
    return expTableSo->expTablesList[static_cast<size_t>(std::clamp(level, 0, n - 1))].level;
}

int PowerGauge::GetPlayerMaxExp(int level) const {
    const int n = RowCount();
    if (n == 0) return 0;
    return expTableSo->expTablesList[static_cast<size_t>(std::clamp(level, 0, n - 1))].maxExp;
}

// The share is of the running total, not of the gain within the row, and is not capped here: 50 of
// 100 gives 0.5, 130 of 100 gives 1.3.
float PowerGauge::BarFor(float exp) const {
    const int max = GetPlayerMaxExp(currentLevel);
    // A row without a maximum is full at once rather than a division by zero.
    if (max <= 0) return exp > 0 ? 1.0f : 0.0f;
    return exp / static_cast<float>(max);
}

void PowerGauge::ShowExp(const std::string& value) {
    if (!textExp) return;
    textExp->text =
        RowCount() == 0 ? value : value + "/" + std::to_string(GetPlayerMaxExp(currentLevel));
}

// Fullness is read from the slider, so without one no row is gained. The last row, or an empty
// table, also stops here. One call gains at most one row: at 100 of 100 with a next maximum of
// 250, the bar is redrawn at 0.4.
bool PowerGauge::TryLevelUp() {
    if (!sliderExp || sliderExp->value() != 1.0f || currentLevel >= RowCount() - 1) return false;
    currentLevel += 1;
    Store().SetInt(kLevelKey, currentLevel);
    sliderExp->SetValue(BarFor(static_cast<float>(currentExp)));
    ShowExp(FormatF0(static_cast<float>(currentExp)));
    if (textLevel) textLevel->text = std::to_string(GetPlayerLevel(currentLevel));
    return true;
}

void PowerGauge::OnEnable() {
    currentLevel = Store().GetInt(kLevelKey, 0);
    currentExp = Store().GetInt(kExpKey, 0);
    if (textLevel)
        textLevel->text = RowCount() == 0 ? "-" : std::to_string(GetPlayerLevel(currentLevel));
    ShowExp(std::to_string(currentExp));
    if (sliderExp) sliderExp->SetValue(BarFor(static_cast<float>(currentExp)));
    // Has to follow SetValue, since it reads the slider; a row gained here plays no particles.
    TryLevelUp();
}

void PowerGauge::StoreStep(int total) {
    Store().SetInt(kExpKey, total);
    currentExp = Store().GetInt(kExpKey, 0);
    ShowExp(std::to_string(currentExp));
    if (TryLevelUp() && particle) particle->Play();
}

// Until the sequence ends, currentExp and the store keep the old total. The total drops any
// fraction while the bar aims at the full sum: 40 plus 2.5 stores 42 but targets 42.5.
void PowerGauge::AddExpGauge(float addExp) {
    if (sliderExp) sliderExp->SetValue(BarFor(static_cast<float>(currentExp)));
    const float from = static_cast<float>(currentExp);
    const int total = static_cast<int>(addExp + from);
    platform::ObjectHandle self(gameObject());

    platform::TweenSequenceHandle seq = platform::Tweens::NewSequence();
    if (sliderExp) {
        platform::Slider* slider = sliderExp;
        seq.Append(platform::Tweens::Float([slider] { return slider->value(); },
                                           [slider](float v) { slider->SetValue(v); },
                                           BarFor(addExp + from), 0.8f, slider->gameObject())
                       .SetEase(platform::Ease::Linear));
    } else {
        // Keeps the same 0.8 seconds without a slider, so the count joined below still finishes
        // before the total is stored.
        seq.AppendInterval(0.8f);
    }
    seq.Join(platform::Tweens::Value(
        from, static_cast<float>(total), 0.8f,
        [this, self](float v) {
            if (self) ShowExp(FormatF0(v));
        },
        gameObject()));
    // The callbacks test the handle before touching this, because the gauge may be gone by the
    // time they run.
    seq.AppendCallback([this, self, total] {
        if (self) StoreStep(total);
    });
    seq.OnComplete([this, self] {
        if (!self || !particle) return;
        platform::ParticleSystem* p = particle;
        // An empty tween serves as a 0.9 second timer. The particle's own object gets a separate
        // handle, as it may vanish independently of the gauge.
        platform::Tweens::Value(
            0, 1, 0.9f, [](float) {}, p->gameObject())
            .SetRealTime()
            .OnComplete([p, h = platform::ObjectHandle(p->gameObject())] {
                if (h) p->Stop();
            });
    });
    _sequence = seq;
}

}  // namespace tumblix
