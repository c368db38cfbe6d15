#pragma once
// Render quality that follows the device: the resolution scale and the renderer preset from
// the screen and a dpi, and the step up or down after each level by its frame rate.
#include <string>
#include <vector>

namespace vantu {

class SystemRecord;

struct ResolutionSettings {
    // Names of the renderer's presets, in order.
    std::vector<std::string> urpAssets{"Low", "Medium", "High"};
    float defaultUrpDpi = 250.0f;
    int minVmin = 480;
};

class ResolutionAdapter {
public:
    // Takes the screen's size and dpi as they are now.
    void MeasureScreen();

    // Applies a dpi and msaa to the renderer; returns the effective dpi. Throws when no
    // render preset is configured.
    float Update(const ResolutionSettings& settings, float dpi, int msaa);
    // One step of quality by the last level's average frame time (ms): finer above 55 fps,
    // coarser below; true when the record's dpi or msaa changed.
    bool TryChange(const ResolutionSettings& settings, SystemRecord& record, float avgFrameTime);

    int ScreenWidth() const;
    int ScreenHeight() const;
    float renderScale() const { return _renderScale; }
    float physicalDpi() const { return _physicalDpi; }
    int physicalWidth() const { return _physicalWidth; }
    int physicalHeight() const { return _physicalHeight; }

private:
    float _renderScale = 1;
    int _physicalWidth = 0, _physicalHeight = 0;
    float _physicalDpi = 0;
};

}  // namespace vantu
