/*
 * Adds the components that carry out the rules of play to the platform's ComponentRegistry, one
 * template call per type.
 */
#include "game/GameRuleComponents.h"

#include "game/BallManager.h"
#include "game/Bar.h"
#include "game/EndLine.h"
#include "game/Goal.h"
#include "game/GoalCollider.h"
#include "game/GoalHole.h"
#include "game/GoalLine.h"
#include "game/InfinityLevelManager.h"
#include "game/InputHandlerRect.h"
#include "game/LevelManager.h"
#include "game/Numbes.h"
#include "game/PlayerObj.h"
#include "game/RoadPart.h"
#include "game/RoadPartNumberWall.h"
#include "game/Trap.h"
#include "game/TwinBarBridge.h"
#include "platform/assets/ComponentRegistry.h"

namespace tumblix {

void RegisterGameRuleComponents() {
    using platform::ComponentRegistry;
    ComponentRegistry::Register<PlayerObj>();
    ComponentRegistry::Register<Numbes>();
    ComponentRegistry::Register<BallManager>();
    ComponentRegistry::Register<RoadPart>();
    ComponentRegistry::Register<RoadPartNumberWall>();
    ComponentRegistry::Register<Trap>();
    ComponentRegistry::Register<Bar>();
    ComponentRegistry::Register<TwinBarBridge>();
    ComponentRegistry::Register<Goal>();
    ComponentRegistry::Register<GoalHole>();
    ComponentRegistry::Register<GoalCollider>();
    ComponentRegistry::Register<GoalLine>();
    // EndLine has no source file of its own: its behaviour sits in its header, and this line is
    // what ties it to the registry.
    ComponentRegistry::Register<EndLine>();
    ComponentRegistry::Register<InputHandlerRect>();
    // Both level managers are registered whatever GameContext::infinityMode says, because
    // registration runs once while Main can switch modes during play.
    ComponentRegistry::Register<LevelManager>();
    ComponentRegistry::Register<InfinityLevelManager>();
}

}  // namespace tumblix
