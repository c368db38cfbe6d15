/*
 * Runs the platform's registrations, then vantu's, then the game's own, behind a flag that turns
 * repeated calls into no-ops.
 */
#include "game/GameRegistry.h"

#include "audio/AudioComponents.h"
#include "framework/FrameworkComponents.h"
#include "game/CoreServicesComponents.h"
#include "game/GameFlowComponents.h"
#include "game/GameRuleComponents.h"
#include "geometry/GeometryComponents.h"
#include "platform/audio/AudioComponents.h"
#include "platform/physics/PhysicsComponents.h"
#include "platform/render/RegisterRenderComponents.h"
#include "platform/services/ServiceComponents.h"
#include "platform/ui/RegisterUiComponents.h"

namespace tumblix {

void RegisterAllGameComponents() {
    static bool done = false;
    if (done) return;
    // Set before the work starts, so a call made from inside one of the registrations would return
    // at once.
    done = true;
    platform::RegisterPhysicsComponents();
    platform::RegisterRenderComponents();
    platform::RegisterUiComponents();
    platform::RegisterAudioComponents();
    platform::RegisterServiceComponents();
    vantu::RegisterVantuAudioComponents();
    vantu::RegisterGeometryComponents();
    // RegisterCoreServicesComponents calls this again, so the framework's registration has to
    // tolerate running twice.
    vantu::RegisterFrameworkComponents();
    RegisterCoreServicesComponents();
    RegisterGameRuleComponents();
    RegisterGameFlowComponents();
}

}  // namespace tumblix
