/*
 * Adds the scene controller and the widgets around it to the platform's ComponentRegistry;
 * RegisterAllGameComponents calls it last.
 */
#include "game/GameFlowComponents.h"

#include "game/CoinGetEffectManager.h"
#include "game/Instruction.h"
#include "game/LevelComplete.h"
#include "game/LevelCompleteAnimation.h"
#include "game/Main.h"
#include "game/PowerGauge.h"
#include "game/RewardButton.h"
#include "game/SceneFog.h"
#include "game/VibrationButton.h"
#include "game/VibrationToggle.h"
#include "platform/assets/ComponentRegistry.h"

namespace tumblix {

void RegisterGameFlowComponents() {
    using platform::ComponentRegistry;
    // Each call covers just the type in its template argument, so another component for the
    // scene's prefab needs its own line here and its include above.
    ComponentRegistry::Register<Main>();
    ComponentRegistry::Register<SceneFog>();
    ComponentRegistry::Register<PowerGauge>();
    ComponentRegistry::Register<VibrationToggle>();
    ComponentRegistry::Register<VibrationButton>();
    ComponentRegistry::Register<LevelComplete>();
    ComponentRegistry::Register<LevelCompleteAnimation>();
    ComponentRegistry::Register<CoinGetEffectManager>();
    ComponentRegistry::Register<RewardButton>();
    ComponentRegistry::Register<Instruction>();
}

}  // namespace tumblix
