/*
 * Creates and toggles two overlays, each instantiated from an asset under uiParent when first
 * shown. The found component is cached, so later calls reuse it and ignore the asset name and
 * parent. If the component is not found, the pointer stays null, the error is logged and the next
 * call tries again.
 */
#include "framework/SystemMenus.h"

#include "framework/DebugMenuBase.h"
#include "framework/FpsView.h"
#include "platform/assets/Prefab.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"

namespace vantu {

void SystemMenus::ShowDebugMenu(const std::string& menuAsset, platform::GameObject* uiParent,
                                SystemService* service) {
    if (!_debugMenu) {
        platform::GameObject* g = platform::Prefab::Instantiate(menuAsset, uiParent);
        _debugMenu = g ? g->GetComponentInChildren<DebugMenuBase>(true) : nullptr;
        if (!_debugMenu) {
            platform::Log::Error("SystemService: the debug menu asset has no menu: " + menuAsset);
            return;
        }
        // Runs once per menu, before its first Show; later calls go straight to Show.
        _debugMenu->ManualStart(service);
    }
    _debugMenu->Show();
}

void SystemMenus::SetEnableFpsView(bool enabled, platform::GameObject* uiParent,
                                   SystemService* service) {
    if (enabled) {
        if (!_fpsView) {
            platform::GameObject* g =
                platform::Prefab::Instantiate("Vantu/Prefabs/FpsView", uiParent);
            _fpsView = g ? g->GetComponentInChildren<FpsView>(true) : nullptr;
            if (!_fpsView) {
                platform::Log::Error(
                    "SystemService: the asset Vantu/Prefabs/FpsView has no frame-rate view");
                return;
            }
        }
        _fpsView->Show(service);
    } else if (_fpsView) {
        // Hiding keeps the cached view for the next enable; disabling before it was ever made
        // creates nothing.
        _fpsView->Hide();
    }
}

}  // namespace vantu
