/*
 * Holds one process-wide preset list, the active index and a change counter. Both setters keep the
 * index inside the list, which is never left empty, so activePreset can index it directly. A
 * reader compares changeCount with the value it last saw to notice a switch.
 */
#include "platform/render/QualitySettings.h"

#include "platform/core/Log.h"

namespace platform {

namespace {
// Multisampling doubles the frame time on software GL, so only High uses it.
std::vector<RenderPreset> gPresets = {{"Low", 512, 1, 0.75f, 50.0f},
                                      {"Medium", 1024, 1, 1.0f, 80.0f},
                                      {"High", 2048, 4, 1.0f, 120.0f}};
int gActive = 1;
unsigned gChanges = 0;

RenderPreset Sanitised(RenderPreset p) {
    if (p.shadowMapSize < 0) p.shadowMapSize = 0;
    if (p.shadowMapSize > 8192) p.shadowMapSize = 8192;
    if (p.msaaSamples < 1) p.msaaSamples = 1;
    if (p.msaaSamples > 16) p.msaaSamples = 16;
    // Written as a negated test so that NaN, which fails every comparison, also becomes 0.25.
    if (!(p.renderScale >= 0.25f)) p.renderScale = 0.25f;
    if (p.renderScale > 2) p.renderScale = 2;
    return p;
}
}  // namespace

const std::vector<RenderPreset>& QualitySettings::presets() { return gPresets; }

void QualitySettings::SetPresets(std::vector<RenderPreset> presets, int active) {
    if (presets.empty()) {
        Log::Error("QualitySettings: an empty preset list is ignored");
        return;
    }
    gPresets.clear();
    for (auto& p : presets) gPresets.push_back(Sanitised(p));
    gActive = active >= 0 && active < static_cast<int>(gPresets.size()) ? active : 0;
    // Counted even when the index stays the same, since the values behind it may differ.
    // References from presets() or activePreset() must not be kept across this call.
    ++gChanges;
}

int QualitySettings::activePresetIndex() { return gActive; }
const RenderPreset& QualitySettings::activePreset() { return gPresets[gActive]; }

bool QualitySettings::SetActivePreset(int index) {
    if (index < 0 || index >= static_cast<int>(gPresets.size())) return false;
    // Choosing the preset already active does not count as a change.
    if (index != gActive) ++gChanges;
    gActive = index;
    return true;
}

bool QualitySettings::SetActivePreset(const std::string& name) {
    for (size_t i = 0; i < gPresets.size(); ++i)
        if (gPresets[i].name == name) return SetActivePreset(static_cast<int>(i));
    return false;
}

unsigned QualitySettings::changeCount() { return gChanges; }

}  // namespace platform
