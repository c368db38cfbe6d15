#pragma once
// The render presets and which one is active; switchable while running.
#include <string>
#include <vector>

#include "platform/render/RenderPreset.h"

namespace platform {

class QualitySettings {
public:
    // "Low", "Medium", "High" unless replaced.
    static const std::vector<RenderPreset>& presets();
    static void SetPresets(std::vector<RenderPreset> presets, int active);
    static int activePresetIndex();
    static const RenderPreset& activePreset();
    // False (and nothing changes) for an unknown index or name.
    static bool SetActivePreset(int index);
    static bool SetActivePreset(const std::string& name);
    // Counts switches so the renderer rebuilds its targets once.
    static unsigned changeCount();
};

}  // namespace platform
