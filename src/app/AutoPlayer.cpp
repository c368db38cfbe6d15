#include "app/AutoPlayer.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>

#include "game/CoreServices.h"
#include "game/InfinityLevelManager.h"
#include "game/LevelManager.h"
#include "game/Main.h"
#include "game/PlayerObj.h"
#include "game/RemoteConfig.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RaycastRow.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Screen.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"

namespace tumblix {
namespace {

constexpr int kPointer = 1;  // a finger, not the mouse
constexpr float kLaneStep = 0.5f;
// Ground probes: rays from this far above the road down to this far below it.
constexpr float kProbeAbove = 4.0f, kProbeBelow = 4.0f, kProbeStep = 0.5f;
// Frames between ground scans; a pole is seen seconds ahead, so a few frames do not matter.
constexpr int kNarrowScanEvery = 6;

float Overlap(float lane, float radius, const AutoPlayer::Obstacle& o) {
    float reach = o.halfWidth + (o.centreOnly ? 0.0f : radius);
    // Something worth taking is aimed at, not grazed: a graze at speed often misses.
    if (o.value > 0 && !o.centreOnly) reach *= 0.5f;
    float d = std::fabs(lane - o.across) - reach;
    if (d <= 0) return 1.0f;
    // A near miss still counts a little, so the ball keeps a margin.
    return d < 1.5f ? 1.0f - d / 1.5f : 0.0f;
}

uint64_t Mix(uint64_t x) {
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

}  // namespace

void AutoPlayer::SetSkill(float skill, uint64_t seed) {
    _skill = std::clamp(skill, 0.0f, 1.0f);
    _seed = seed;
    ForgetRun();
}

float AutoPlayer::ReactionSeconds(float skill) {
    if (skill >= 1.0f) return 0;
    return 0.45f - 0.30f * std::clamp(skill, 0.0f, 1.0f);
}

double AutoPlayer::Draw(uint64_t a, uint64_t b) const {
    uint64_t h = Mix(Mix(Mix(_seed) ^ a) ^ b);
    return static_cast<double>(h >> 11) * (1.0 / 9007199254740992.0);
}

float AutoPlayer::Judge(int objectId, float value, Steering::Reading reading) const {
    if (!Human() || reading == Steering::Reading::Exact) return value;
    const bool wall = reading == Steering::Reading::WallNumber;
    const float miss = 1.0f - _skill;
    const double d = Draw(static_cast<uint64_t>(objectId), wall ? 1 : 2);
    if (wall) {
        // Taking a wall it cannot beat for one it can: rare, and deadly.
        if (value < 0 && d < 0.06 * miss) return 0.5f;
        return value;
    }
    // A ball of its own number passed by, or another number taken for it.
    if (value > 1.0f && d < 0.25 * miss) return -0.4f;
    if (value < 0 && d < 0.12 * miss) return 3.0f;
    return value;
}

void AutoPlayer::ForgetRun() {
    _seen.clear();
    _aiming = false;
}

float AutoPlayer::HumanLane(float lane, float x) {
    const float now = platform::Time::unscaledTime();
    const float delay = ReactionSeconds(_skill);
    _seen.push_back({now, lane});
    // The finger answers what was seen a reaction time ago.
    float seen = _aiming ? _aimFor : x;
    bool have = false;
    while (!_seen.empty() && _seen.front().first <= now - delay) {
        seen = _seen.front().second;
        have = true;
        _seen.pop_front();
    }
    if (!have && !_aiming) return x;
    if (!_aiming || std::fabs(seen - _aimFor) > 0.75f) {
        // A new lane: the move overshoots or falls short, and is put right a reaction later.
        const double d = Draw(++_moves, 3);
        const float err = static_cast<float>((d * 2 - 1) * 0.4 * (1.0f - _skill));
        _aim = x + (seen - x) * (1.0f + err);
        _aimUntil = now + delay;
        _aiming = true;
    } else if (now >= _aimUntil) {
        _aim = seen;
    }
    _aimFor = seen;
    return _aim;
}

float AutoPlayer::ChooseLane(const std::vector<Obstacle>& ahead, float current, float roadHalfWidth,
                             float ballRadius, float speed) {
    // What matters is how soon the ball gets there, not how far it is: a fast ball must
    // start moving over for a far wall as early as a slow one does for a near one.
    const float nearScale = std::max(12.0f, speed * 0.45f);
    float edge = std::max(0.0f, roadHalfWidth - ballRadius - 0.6f);
    float best = std::clamp(current, -edge, edge);
    float bestScore = -1e30f;
    for (float lane = -edge; lane <= edge + 1e-3f; lane += kLaneStep) {
        float score = -0.03f * std::fabs(lane - current) - 0.01f * std::fabs(lane);
        for (const Obstacle& o : ahead) {
            float near = 1.0f / (1.0f + std::max(0.0f, o.along) / nearScale);
            score += o.value * near * Overlap(lane, ballRadius, o);
        }
        if (score > bestScore + 1e-4f) {
            bestScore = score;
            best = lane;
        }
    }
    return best;
}

void AutoPlayer::SeeNarrowGround(platform::Vec3 ball, platform::Vec3 center, platform::Vec3 xAxis,
                                 platform::Vec3 yAxis, platform::Vec3 zAxis, float halfWidth,
                                 float speed, std::vector<Obstacle>& ahead) const {
    platform::PhysicsWorld& world = platform::PhysicsWorld::Get();
    const float along0 = platform::Dot(center - ball, zAxis);
    auto probeAt = [&](float along, float across) {
        return center + zAxis * (along - along0) + xAxis * across + yAxis * kProbeAbove;
    };
    // Far enough ahead to move over in time; a pole is found before the ball reaches it.
    const float reach = std::max(1.0f, speed / 26.0f);
    const float span = halfWidth + 2.0f;
    // Every probe at one distance lies on one row across the road: the road's triangles
    // under it are looked up once, not once per probe.
    platform::RaycastRow row(world, {}, {}, yAxis * -1.0f, kProbeAbove + kProbeBelow);
    for (float d : {4.0f, 9.0f, 15.0f, 22.0f, 30.0f}) {
        float along = d * reach;
        row.MoveTo(probeAt(along, -span), probeAt(along, span));
        auto ground = [&](float across) {
            platform::RaycastHit hit;
            if (!row.Cast(probeAt(along, across), hit) || !hit.collider) return false;
            // Balls and flying tiles are not ground; the road, poles and traps are.
            platform::RigidBody* rb = hit.collider->attachedRigidbody();
            return !rb || rb->isKinematic();
        };
        // A coarse look first: lanes closer than the narrowest pole, so one of them hits it.
        bool all = true;
        for (int i = -2; i <= 2 && all; ++i) all = ground(span * 0.45f * static_cast<float>(i));
        if (all) continue;
        // Then the exact edges: the widest stretch of ground across the road.
        float bestFrom = 0, bestTo = -1, from = 0;
        bool in = false;
        for (float x = -span; x <= span + 1e-3f; x += kProbeStep) {
            bool g = ground(x);
            if (g && !in) from = x;
            if (!g && in && x - kProbeStep - from > bestTo - bestFrom) {
                bestFrom = from;
                bestTo = x - kProbeStep;
            }
            in = g;
        }
        if (in && span - from > bestTo - bestFrom) {
            bestFrom = from;
            bestTo = span;
        }
        float width = bestTo - bestFrom;
        // Nothing at all is a gap to jump; wide ground is the road, only turned.
        if (width < 0 || width > halfWidth) continue;
        ahead.push_back(
            {along, (bestFrom + bestTo) * 0.5f, std::max(0.0f, width * 0.5f - 0.9f), 30.0f, true});
    }
}

void AutoPlayer::ReportEndlessRun(LevelManager* level, PlayerObj* player) {
    auto* endless = dynamic_cast<InfinityLevelManager*>(level);
    if (!endless || !player || !player->Dead) {
        _endlessReported = false;
        return;
    }
    if (_endlessReported) return;
    _endlessReported = true;
    LogEndlessPieces(level);
}

void AutoPlayer::LogEndlessPieces(LevelManager* level) {
    auto* endless = dynamic_cast<InfinityLevelManager*>(level);
    if (!endless) return;
    // Each end line crossed lays one piece beyond the ones laid at the start.
    int pieces = std::max(0, endless->roadCounter() - endless->_initRoadCount);
    platform::Log::Info("AutoPlayer: endless run ended after " + std::to_string(pieces) +
                        " pieces");
}

void AutoPlayer::Release() {
    if (_held) platform::Input::InjectPointerUp(kPointer, _pointer);
    _held = false;
    _framesHeld = 0;
}

void AutoPlayer::Tap(platform::Vec2 at) {
    constexpr int kTapPointer = 2;
    platform::Input::InjectPointerDown(kTapPointer, at);
    platform::Input::InjectPointerUp(kTapPointer, at);
}

bool AutoPlayer::HandleDialogs(Main* main) {
    if (!main || !main->_unlockDialog || !main->_unlockDialog->activeInHierarchy()) return false;
    Release();
    if (_tapCooldown > 0) {
        --_tapCooldown;
        return true;
    }
    TapButton(preferEndless ? main->_enterInfinity : main->_skipInfinity);
    return true;
}

bool AutoPlayer::TapButton(platform::Button* button) {
    if (!button || !button->gameObject()->activeInHierarchy()) return false;
    auto* rect = button->gameObject()->GetComponent<platform::RectTransform>();
    if (!rect) return false;
    platform::Vec2 c[4];
    rect->GetScreenCorners(c);
    Tap((c[0] + c[2]) * 0.5f);
    // A player looks before tapping again.
    _tapCooldown = 30;
    return true;
}

bool AutoPlayer::HandleStuck(Main* main, PlayerObj* player, LevelManager* level) {
    if (!player || !main || player->Dead || player->Cleared || platform::Time::timeScale() == 0) {
        _stuckSeconds = 0;
        if (player) _progressAt = player->Position();
        return false;
    }
    if (platform::Distance(player->Position(), _progressAt) > 3.0f) {
        _progressAt = player->Position();
        _stuckSeconds = 0;
        return false;
    }
    _stuckSeconds += platform::Time::unscaledDeltaTime();
    if (_stuckSeconds < retryAfterSeconds) return false;
    // Caught on something with no way on: a player would press retry.
    Release();
    LogEndlessPieces(level);
    if (TapButton(main->_retryButton)) {
        _stuckSeconds = 0;
        platform::Log::Info("AutoPlayer: no headway for " + std::to_string(retryAfterSeconds) +
                            " s; retry");
    }
    return true;
}

AutoPlayer::View AutoPlayer::LookFrom(const LevelManager& level, const PlayerObj& player) const {
    View v;
    v.ball = player.Position();
    v.center = level.RoadCenter;
    v.xAxis = level.RoadXAxis;
    v.yAxis = level.RoadYAxis;
    v.zAxis = level.RoadZAxis;
    v.halfWidth = level.RoadWidth * 0.5f;
    if (platform::RigidBody* rb = player.GetRigidbody())
        v.speed = std::max(0.0f, platform::Dot(rb->velocity(), v.zAxis));
    // Looks about two seconds ahead, so a fast ball sees a wall in time to move over.
    v.seeing = std::max(lookAhead, v.speed * 2.0f);
    // A person watches the ball more than the road far ahead.
    if (Human()) v.seeing *= 0.55f + 0.45f * _skill;
    return v;
}

bool AutoPlayer::View::Project(platform::Vec3 q, float& along, float& across) const {
    along = platform::Dot(q - ball, zAxis);
    across = platform::Dot(q - center, xAxis);
    return along > -1.0f && along < seeing;
}

void AutoPlayer::SeeObstacles(platform::Scene& scene, const PlayerObj& player, const View& view,
                              std::vector<Obstacle>& ahead) const {
    // Every obstacle is asked in tree order; each kind keeps that order.
    struct Seen {
        int order, objectId;
        size_t steering;
    };
    std::vector<Steering> steering;
    std::vector<Seen> seen;
    const platform::GameObject* self = player.gameObject();
    for (const Found& f : FoundObstacles(scene)) {
        // The player's own ball and its big-number look are not in its way.
        if (f.object == self || f.object->IsDescendantOf(self)) continue;
        size_t from = steering.size();
        f.obstacle->Steer(player, steering);
        for (size_t i = from; i < steering.size(); ++i)
            seen.push_back({f.obstacle->SteerOrder(), f.object->id(), i});
    }
    std::stable_sort(seen.begin(), seen.end(),
                     [](const Seen& a, const Seen& b) { return a.order < b.order; });
    for (const Seen& e : seen) {
        const Steering& s = steering[e.steering];
        float along, across;
        if (!view.Project(s.position, along, across)) continue;
        ahead.push_back({along, across, s.halfWidth, Judge(e.objectId, s.value, s.reading)});
    }
}

const std::vector<AutoPlayer::Found>& AutoPlayer::FoundObstacles(platform::Scene& scene) const {
    // A walk of the whole scene, repeated only when its objects or components changed.
    auto walk = [&scene] {
        std::vector<Found> found;
        for (auto& root : scene.roots())
            root->VisitTree(false, [&](const platform::GameObject& g) {
                for (auto& c : g.components())
                    if (tumblix::Obstacle* o = tumblix::Obstacle::Cast(c.get()))
                        found.push_back({&g, o});
                return true;
            });
        return found;
    };
    if (_obstaclesScene != &scene ||
        _obstaclesVersion != platform::GameObject::StructureVersion()) {
        _obstacles = walk();
        _obstaclesScene = &scene;
        _obstaclesVersion = platform::GameObject::StructureVersion();
    }
#ifndef NDEBUG
    const std::vector<Found> fresh = walk();
    assert(fresh.size() == _obstacles.size() &&
           std::equal(fresh.begin(), fresh.end(), _obstacles.begin(),
                      [](const Found& a, const Found& b) {
                          return a.object == b.object && a.obstacle == b.obstacle;
                      }));
#endif
    return _obstacles;
}

void AutoPlayer::SeeGround(const View& view, std::vector<Obstacle>& ahead) {
    const platform::Vec3 p = view.ball, center = view.center, xAxis = view.xAxis,
                         zAxis = view.zAxis;
    if (++_framesSinceScan >= kNarrowScanEvery) {
        _framesSinceScan = 0;
        std::vector<Obstacle> found;
        SeeNarrowGround(p, center, xAxis, view.yAxis, zAxis, view.halfWidth, view.speed, found);
        _narrow.clear();
        const float along0 = platform::Dot(center - p, zAxis);
        for (const Obstacle& o : found)
            _narrow.push_back(
                {center + zAxis * (o.along - along0) + xAxis * o.across, o.halfWidth});
    }
    for (const NarrowGround& n : _narrow) {
        float along, across;
        if (view.Project(n.point, along, across))
            ahead.push_back({along, across, n.halfWidth, 30.0f, true});
    }
}

void AutoPlayer::Frame(platform::Scene& scene) {
    // Each is a walk over the whole scene when the scene has changed since the last frame.
    Main* main = scene.CachedObjectOfType<Main>();
    if (HandleDialogs(main)) return;
    if (_tapCooldown > 0) --_tapCooldown;
    LevelManager* level = scene.CachedObjectOfType<LevelManager>();
    PlayerObj* player = scene.CachedObjectOfType<PlayerObj>();
    if (HandleStuck(main, player, level)) return;
    ReportEndlessRun(level, player);
    if (!level || !player || player->Dead || player->Cleared || platform::Time::timeScale() == 0) {
        Release();
        ForgetRun();
        // The next run scans afresh instead of steering by the last one's ground.
        _narrow.clear();
        _framesSinceScan = 1 << 20;
        return;
    }
    const View view = LookFrom(*level, *player);
    const float x = player->GetXOnRoad(view.center, view.xAxis);
    const float radius = std::max(0.3f, player->Radius());
    std::vector<Obstacle> ahead;
    SeeObstacles(scene, *player, view, ahead);
    SeeGround(view, ahead);

    // A person holds to the lane they chose, not to where the ball happens to be: the
    // choice sticks until something ahead is worth a move.
    _lane = ChooseLane(ahead, Human() && _aiming ? _aimFor : x, view.halfWidth, radius, view.speed);
    if (Human()) _lane = HumanLane(_lane, x);
    DragToward(*player, x);
}

void AutoPlayer::DragToward(const PlayerObj& player, float x) {
    // A drag of d screen-short-sides moves the ball about forceSensitivity ×
    // VelocityInputScale × 0.02 × d across the road (the lateral drag settles within a step).
    float vis = 1.6f;
    if (CoreServices::Instance && CoreServices::Instance->RemoteConfig())
        vis = CoreServices::Instance->RemoteConfig()->VelocityInputScale();
    float gain = std::max(1e-4f, player.forceSensitivity * vis * 0.02f);
    float want = std::clamp((_lane - x) * 0.35f, -0.6f, 0.6f);
    float shortSide = static_cast<float>(
        std::max(1, std::min(platform::Screen::width(), platform::Screen::height())));
    float dx = want / gain * shortSide;

    float w = static_cast<float>(platform::Screen::width());
    float h = static_cast<float>(platform::Screen::height());
    if (!_held) {
        _pointer = {w * 0.5f, h * 0.3f};
        platform::Input::InjectPointerDown(kPointer, _pointer);
        _held = true;
        _framesHeld = 0;
        return;
    }
    ++_framesHeld;
    // Lift and press again before the finger runs off the screen, as a player would.
    if (_pointer.x + dx < w * 0.05f || _pointer.x + dx > w * 0.95f) {
        Release();
        return;
    }
    // Past the drag threshold once, so the surface sees a drag and not a tap.
    if (_framesHeld == 1) dx += dx >= 0 ? 12.0f : -12.0f;
    if (std::fabs(dx) > 0.01f) {
        _pointer.x += dx;
        platform::Input::InjectPointerMove(kPointer, _pointer);
    }
}

}  // namespace tumblix
