/*
 * Keeps two exponentially smoothed figures of the frame step, a plain mean and a mean of powers,
 * and turns them into frame rates for a label. Update feeds Step with the unscaled step, so a
 * slowed or stopped game does not distort the rates. Show and Hide only switch the label; the
 * smoothing goes on while it is hidden, and Step then skips building the text.
 */
#include "framework/FpsView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "framework/InvariantNumber.h"
#include "framework/SystemService.h"
#include "platform/core/Time.h"
#include "platform/ui/Label.h"

namespace vantu {

void FpsView::Reflect(platform::FieldVisitor& v) {
    v("text", text);
    v("spikePower", spikePower);
    v("interpolation", interpolation);
}

void FpsView::Show(SystemService* service) {
    systemService = service;
    if (text) text->SetEnabled(true);
}

void FpsView::Hide() {
    if (text) text->SetEnabled(false);
}

void FpsView::Update() { Step(platform::Time::unscaledDeltaTime()); }

void FpsView::Step(float dt) {
    const float k = std::clamp(interpolation, 0.0f, 1.0f);
    frameTime += (dt - frameTime) * k;
    // Raising to a power before averaging lets long frames dominate: with power 8, a frame twice
    // as long weighs 256 times as much. Text takes the root again, so SPK is a rate like AVG.
    frameTimePowered += (std::pow(dt, spikePower) - frameTimePowered) * k;
    if (text && text->enabled()) text->text = Text();
}

std::string FpsView::Text() const {
    const float w = systemService ? static_cast<float>(systemService->ScreenWidth()) : 0;
    const float h = systemService ? static_cast<float>(systemService->ScreenHeight()) : 0;
    const float dpi =
        systemService ? systemService->physicalDpi() * systemService->renderScale() : 0;
    char buffer[128];
    std::snprintf(buffer, sizeof buffer,
                  "AVG: %.1f\nSPK: %.1f\n%.0fx%.0f dpi=", static_cast<double>(1.0f / frameTime),
                  static_cast<double>(1.0f / std::pow(frameTimePowered, 1.0f / spikePower)),
                  static_cast<double>(w), static_cast<double>(h));
    return buffer + InvariantNumber::Format(dpi);
}

}  // namespace vantu
