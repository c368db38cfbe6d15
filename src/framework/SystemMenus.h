#pragma once
// The system service's overlays: the debug menu and the frame-rate view, each made from its
// asset on first use and kept.
#include <string>

namespace platform {
class GameObject;
}

namespace vantu {

class DebugMenuBase;
class FpsView;
class SystemService;

class SystemMenus {
public:
    void ShowDebugMenu(const std::string& menuAsset, platform::GameObject* uiParent,
                       SystemService* service);
    void SetEnableFpsView(bool enabled, platform::GameObject* uiParent, SystemService* service);

    DebugMenuBase* debugMenu() const { return _debugMenu; }
    FpsView* fpsView() const { return _fpsView; }

private:
    DebugMenuBase* _debugMenu = nullptr;
    FpsView* _fpsView = nullptr;
};

}  // namespace vantu
