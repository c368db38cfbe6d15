/*
 * Runs the ball the player steers, from its start through merging and halving to death or a
 * cleared goal. ManualStart has to come first: it builds the hidden visuals, picks the starting
 * one and resets the run's flags. ManualFixedUpdate then turns drag into an acceleration on the
 * rigid body each physics step, while trigger contacts go to the touched obstacle, which answers
 * by calling reactions such as FallIn or EnterGoalSlot. Number, visual, speed and sound follow
 * from logNumber; Dead, Cleared and BeyondGoalLine choose how a step behaves.
 */
#include "game/PlayerObj.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>

#include "audio/SoundManager.h"
#include "audio/SoundSynthesizer.h"
#include "framework/IVibrator.h"
#include "framework/SystemService.h"
#include "game/BallMath.h"
#include "game/BallSoundCue.h"
#include "game/CoreServices.h"
#include "game/Features.h"
#include "game/Goal.h"
#include "game/GoalHole.h"
#include "game/HitEffects.h"
#include "game/InfinityLevelManager.h"
#include "game/InputHandlerRect.h"
#include "game/Main.h"
#include "game/Numbes.h"
#include "game/RemoteConfig.h"
#include "platform/assets/Prefab.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/ConstantForce.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/store/KeyValueStore.h"
#include "platform/tween/Tweens.h"

namespace tumblix {

using platform::GameObject;
using platform::Vec3;

namespace {

constexpr float kFloatMax = std::numeric_limits<float>::max();

// Each path is built once and the tree is shared by later runs, so callers clone it and must not
// change it. A failed build is logged but not cached, so the next request tries again.
std::shared_ptr<GameObject> BallTemplate(const std::string& path) {
    static std::map<std::string, std::shared_ptr<GameObject>> cache;
    auto it = cache.find(path);
    if (it != cache.end()) return it->second;
    std::string error;
    std::shared_ptr<GameObject> tree = platform::Prefab::Build(path, &error);
    if (!tree) {
        platform::Log::Error("PlayerObj ball template: " + error);
        return nullptr;
    }
    cache[path] = tree;
    return tree;
}

// Takes ownership of the tree and returns a plain pointer to its root. With neither a parent nor a
// current scene the result is null and the tree is destroyed on return, so pointers taken into it
// earlier are then dead.
GameObject* AddTree(std::unique_ptr<GameObject> tree, GameObject* parent) {
    if (parent && parent->scene()) return parent->scene()->Add(std::move(tree), parent);
    if (parent) return parent->AddChild(std::move(tree));
    platform::Scene* scene = platform::Scene::Current();
    return scene ? scene->Add(std::move(tree)) : nullptr;
}

void DisableColliders(GameObject* g) {
    for (auto* c : g->GetComponents<platform::Collider>()) c->SetEnabled(false);
}

vantu::IVibrator* Vibrator() {
    return CoreServices::Instance ? CoreServices::Instance->Vibrator() : nullptr;
}

// The object's own renderer wins; otherwise the search goes down its children, inactive ones
// included.
platform::MeshRenderer* RendererOf(GameObject* g) {
    if (!g) return nullptr;
    if (auto* r = g->GetComponent<platform::MeshRenderer>()) return r;
    return g->GetComponentInChildren<platform::MeshRenderer>(true);
}

}  // namespace

void PlayerObj::Reflect(platform::FieldVisitor& v) {
    Ball::Reflect(v);
    v("forceSensitivity", forceSensitivity);
    v("xDrag", xDrag);
    v("zDrag", zDrag);
    v("yDrag", yDrag);
    v("_speed", _speed);
    v("_getParticle", _getParticle);
    v("_goalParticle", _goalParticle);
    v("_ballsPref", _ballsPref);
    v("_rigidBody", _rigidBody);
    v("_constantForce", _constantForce);
    v("_bigNumber", _bigNumber);
    v("logNumber", logNumber);
}

void PlayerObj::Awake() {
    // References that are already set are kept. Either may still be null afterwards, which is why
    // later code checks both.
    if (!_rigidBody) _rigidBody = gameObject()->GetComponent<platform::RigidBody>();
    if (!_constantForce) _constantForce = gameObject()->GetComponent<platform::ConstantForce>();
}

int PlayerObj::Number() const { return BallMath::NumberFromLogNumber(logNumber); }

// A ball of scale 1 has radius 0.5. The visual's local scale is used, so the pulses that merging
// and damage play on the body do not change the result while a separate visual is shown.
float PlayerObj::Radius() const {
    GameObject* g = _currentBall ? _currentBall : gameObject();
    return g->transform().localScale().x * 0.5f;
}

Vec3 PlayerObj::ViewPosition() const {
    if (_rigidBody) return _rigidBody->gameObject()->transform().position();
    return const_cast<PlayerObj*>(this)->transform().position();
}

void PlayerObj::ManualStart(GameObject* divisionParent, Goal* goal) {
    // Visuals are found by position: index i stands for log number i + 1, so _ballsPref must list
    // them in rising order starting with the 2.
    _balls.clear();
    _ballsPrefTemplates.clear();
    for (const std::string& path : _ballsPref) {
        std::shared_ptr<GameObject> tpl = BallTemplate(path);
        if (!tpl) continue;
        auto copy = platform::Scene::CloneTree(*tpl);
        copy->transform().SetLocalPosition({});
        int ln = 1;
        if (auto* n = copy->GetComponent<Numbes>()) {
            // SetUp must run before logNumber is read, and the component can go only after that.
            // Without its Numbes and rigid body the copy is a mere look that moves with the
            // player.
            n->SetUp();
            ln = n->logNumber;
            copy->RemoveComponent(n);
        }
        if (auto* rb = copy->GetComponent<platform::RigidBody>()) copy->RemoveComponent(rb);
        if (Main::infinityMode) {
            float s = Numbes::GetScaleByLogNumber(ln);
            copy->transform().SetLocalScale({s, s, s});
        } else {
            SwitchMesh(copy.get());
        }
        copy->SetActive(false);
        // Both lists grow together and a failed template is skipped in both, so one index fits
        // either. OnDamage relies on this to find the template of the visual it shows.
        _ballsPrefTemplates.push_back(tpl);
        _balls.push_back(AddTree(std::move(copy), gameObject()));
    }

    auto byName = [&](const std::string& name) -> GameObject* {
        for (GameObject* b : _balls)
            if (b->name == name) return b;
        return nullptr;
    };
    logNumber = 1;
    GameObject* start = nullptr;
    Numbes* startPartner = nullptr;
    if (Main::infinityMode) {
        start = byName("2");
    } else {
        int g = platform::KeyValueStore::Shared().GetInt("powerGaugeLevel", 0);
        // The gauge is one behind the log number here: gauge 1 gives log number 2 and the visual
        // named "4", gauge 11 gives 12 and looks for "4096".
        if (g >= 1 && g <= 11) {
            logNumber = g + 1;
            char name[32];
            std::snprintf(name, sizeof name, "%.0f", std::pow(2.0, g + 1));
            start = byName(name);
        } else if (g >= 12) {
            start = byName("2");
            if (_bigNumber) {
                // One too low on purpose, because the merge with startPartner below adds the
                // missing step: gauge 12 sets 11 here and OnMerge makes it 12. Until that merge's
                // tween ends the ball still looks like a 2.
                logNumber = g - 1;
                if (GameObject* copy = CopyOfBigNumber())
                    startPartner = copy->GetComponent<Numbes>();
            } else {
                logNumber = g;
            }
        } else {
            platform::Log::Info("ボールは2");
            start = byName("2");
        }
    }
    if (!start) {
        start = VisualForLogNumber();
        // Numbers past the last visual are the big-number ball's to show (a gauge of 11
        // starts at 4096); only a missing visual within the range is a content error.
        if (!_bigNumber || start != _bigNumber->gameObject())
            platform::Log::Error("PlayerObj: no ball visual for log number " +
                                 std::to_string(logNumber));
    }
    _currentBall = start;
    if (_currentBall) _currentBall->SetActive(true);
    if (startPartner) OnMerge(startPartner);

    vantu::SoundSynthesizer* synth =
        CoreServices::Instance ? CoreServices::Instance->SoundSynthesizer() : nullptr;
    // Set after the starting merge, since OnMerge clears it.
    _toMinor = synth && synth->IsMinor();
    DeadTimer = platform::kMissing;
    _lastCollidedGoalHole = 0;
    Dead = Cleared = BeyondGoalLine = _onWater = false;
    _divisionParent = divisionParent;
    _goal = goal;

    if (_rigidBody) {
        // Lifts the engine's cap on spin, so a fast small ball can keep rolling without its
        // rotation being held back.
        _rigidBody->maxAngularVelocity = kFloatMax;
        _rigidBody->neverSleep = true;
        // Turns the configured value from an acceleration into a force, so balls of any mass are
        // pulled alike. It is scaled in place: running this twice on the same component multiplies
        // by the mass twice.
        if (_constantForce) _constantForce->force *= _rigidBody->mass;
    }
    Ball::ManualStart();
    _time = 0;
    // Starts at the configured speed instead of zero, so OnCollisionStayBar does not take the
    // first moments of a run for a standstill merely because the average has yet to climb.
    _averageSpeed = _speed;
}

void PlayerObj::SetLevelManager(InfinityLevelManager* levelManager) {
    _levelManager = levelManager;
    std::string pattern = "Middle";
    if (CoreServices::Instance && CoreServices::Instance->SystemService())
        pattern = CoreServices::Instance->SystemService()
                      ->GetTestGroupStringValue(1, "BallSpeedPattern", std::string("Middle"))
                      .value_or("Middle");
    _speedPatern = pattern;
    platform::Log::Info("[Speed Patern] " + _speedPatern);
}

// Settings 12 and 14 drop the extra constant force. Zero stays zero when ManualStart multiplies by
// the mass, so for these two the order of the calls does not matter.
void PlayerObj::ApplyMassSettings(int version) {
    if (version == 12) Ball::ApplyMassSettings(version);
    if ((version == 12 || version == 14) && _constantForce) _constantForce->force = {};
}

// Up to log number 11 the factor grows by 5% per merge; from 12 on a logarithmic curve takes over
// so that it flattens out. At 12 the curves give about 1.70 for Slow, 1.81 for the default and
// 1.88 for Fast, close to the 1.71 of the power. Any unknown pattern gets the default curve.
float PlayerObj::GetSpeedMultiplier() const {
    int n = logNumber;
    float m = std::pow(1.05f, static_cast<float>(n - 1));
    if (n >= 12) {
        if (_speedPatern == "Slow")
            m = static_cast<float>(-2.0 + std::log2(double(n) + 1));
        else if (_speedPatern == "Fast")
            m = static_cast<float>(-2.8 + std::log(double(n) - 3) / std::log(1.6));
        else
            m = static_cast<float>(-1.0 + std::log2(double(n) - 5));
    }
    m *= 0.8f;
    // Outside the endless mode the pace doubles from 2048 on. Log number 1 ends at 0.8, log number
    // 11 at about 1.30 * 2 = 2.61.
    if (Number() >= 2048 && !Main::infinityMode) m *= 2;
    return m;
}

// Signed distance from the road's centre line; roadX must have unit length for it to be in world
// units.
float PlayerObj::GetXOnRoad(Vec3 roadCenter, Vec3 roadX) const {
    return platform::Dot(Position() - roadCenter, roadX);
}

void PlayerObj::ManualFixedUpdate(float dt, InputHandlerRect* input, Vec3 roadCenter, Vec3 roadX,
                                  Vec3 roadY, Vec3 roadZ) {
    if (!IsActiveAndEnabled() || !_rigidBody) return;
    float mass = _rigidBody->mass > 0 ? _rigidBody->mass : 1.0f;
    // The constant force is divided by the mass again to give an acceleration, so the base class
    // receives the total vertical pull on the ball.
    float cfY = _constantForce ? _constantForce->force.y : 0.0f;
    Ball::ManualFixedUpdate(dt, WorldGravityY() + cfY / mass, 0.175f);

    const RemoteConfig& cfg = Config();
    if (!BeyondGoalLine) {
        float x = GetXOnRoad(roadCenter, roadX);
        int se = cfg.SeVersion();
        if (Features::PlaysSynthDesign19(se))
            TryPlayBaseSound19(dt, x);
        else if (Features::PlaysSynthDesign18(se))
            TryPlayBaseSound18(dt, x);
    }

    Vec3 v = _rigidBody->velocity();
    Vec3 p = Position();
    Vec3 a;
    platform::Vec2 drag = input ? input->VminNormalizedDragDelta : platform::Vec2{};
    float inputDt = input ? input->DeltaTime : 0.0f;
    if (Dead) {
        // The acceleration stays zero, so a dead ball just coasts. A timer already set to
        // kFloatMax is not moved by adding a step.
        DeadTimer += dt;
    } else if (Cleared) {
        // A spring towards world x = 0, with no drive forwards any more.
        a = roadX * (forceSensitivity * -0.25f * p.x);
    } else {
        float s, l, u;
        if (BeyondGoalLine) {
            s = forceSensitivity * -0.25f * p.x;
            l = 0;
            float h = (p.y - roadCenter.y) / 20.0f;
            // Past the goal line forward drag loses its effect with height: at 10 units above the
            // road a quarter is left, at 20 or more nothing, and below the road it counts in full.
            u = h < 0 ? 1.0f : (1 - std::min(h, 1.0f)) * (1 - std::min(h, 1.0f));
        } else {
            // The frame's drag spread over its physics steps: the same finger movement
            // moves the ball the same at any frame rate.
            float rate = inputDt > 0 ? drag.x / inputDt : 0.0f;
            // The factor xDrag here pairs with the xDrag damping below: together they make xDrag *
            // (wanted sideways speed - current one), so the ball settles at the wanted speed
            // instead of accelerating for as long as the finger moves.
            s = forceSensitivity * rate * dt * cfg.VelocityInputScale() * xDrag;
            float up = platform::Dot(roadY, v);
            // Only upward motion is damped, which keeps bounces low; falling is left to gravity.
            l = up > 0 ? yDrag * up : 0.0f;
            u = 1;
        }
        float target = _speed * GetSpeedMultiplier() * (1 + u * drag.y * cfg.VerticalInputScale());
        // Along the road the ball is pulled towards the target speed, and braked when it is
        // faster. The further off it is, the stronger the pull.
        a = roadX * (s - xDrag * platform::Dot(roadX, v)) +
            roadZ * (zDrag * (target - platform::Dot(roadZ, v))) - roadY * l;
        // A running average that closes the gap by the fraction dt, so 0.02 s moves it 2% of the
        // way. The clamp keeps a long step from overshooting.
        _averageSpeed += platform::Clamp(dt, 0, 1) * (platform::Length(v) - _averageSpeed);
    }
    GoUnderWater();
    _rigidBody->AddForce(a, platform::ForceMode::Acceleration);
}

// The flag makes this happen once per run, as soon as the ball's lowest point dips below the sea.
// It is set even when the sound version has no splash.
void PlayerObj::GoUnderWater() {
    if (Position().y - Radius() < SeaLevel && !_onWater) {
        _onWater = true;
        const RemoteConfig& cfg = Config();
        if (Features::PlaysSeaSplash(cfg.SeVersion()))
            BallSoundCue::ForClip(SeNameWater, -6, cfg.NativeAudioEnabled()).Play();
    }
}

void PlayerObj::Die() {
    Dead = true;
    DeadTimer = 0;
}

// Returns the visual without activating it; callers hide the old one and show the new one. Null
// results only when there are neither visuals nor a big-number ball.
GameObject* PlayerObj::VisualForLogNumber() {
    size_t count = _balls.size();
    if ((size_t(logNumber - 1) < count && logNumber >= 1) || !_bigNumber) {
        if (count == 0) return nullptr;
        // Without a big-number ball the visuals repeat: with 11 of them, log number 12 gives index
        // 0. Adding count before the second remainder keeps the index from going negative.
        int i = ((logNumber - 1) % int(count) + int(count)) % int(count);
        return _balls[size_t(i)];
    }
    _bigNumber->logNumber = logNumber;
    // Two to the power of the log number, so 12 gives 4096. The mask keeps the shift width within
    // 0 to 63, as a wider shift is undefined.
    _bigNumber->_index = static_cast<std::int64_t>(std::uint64_t(1) << (logNumber & 63));
    _bigNumber->UpdateBall();
    return _bigNumber->gameObject();
}

// Makes a partner for OnMerge, placed beside the player in the tree and at its position. The copy
// keeps whatever number the original last had, which does no harm because OnMerge reads just its
// game object.
GameObject* PlayerObj::CopyOfBigNumber() {
    if (!_bigNumber) return nullptr;
    auto tree = platform::Scene::CloneTree(*_bigNumber->gameObject());
    GameObject* parent = gameObject()->parent();
    GameObject* copy = AddTree(std::move(tree), parent);
    if (!copy) return nullptr;
    copy->transform().SetPosition(Position());
    copy->SetActive(true);
    return copy;
}

// The number goes up at once, while the look follows 0.1 s later when the absorbed ball arrives.
// Equality of the two numbers is not checked here, so callers must have settled that.
void PlayerObj::OnMerge(Ball* other) {
    _toMinor = false;
    if (vantu::IVibrator* vib = Vibrator()) vib->VibrateWeak();
    // A pulse cut short would leave the body at an in-between scale, and the next one would start
    // from there; hence the reset to 1.
    _scaleTween.Kill();
    GameObject* body = _rigidBody ? _rigidBody->gameObject() : gameObject();
    body->transform().SetLocalScale({1, 1, 1});
    logNumber += 1;
    OnNumberChange(Number());
    HitEffects::Shared().Merge(*this);
    if (_getParticle) _getParticle->Play();
    GameObject* absorbed = other->gameObject();
    // During its move the absorbed ball must not touch anything, or it could be merged a second
    // time.
    DisableColliders(absorbed);
    platform::ObjectHandle self(gameObject()), gone(absorbed);
    // The tween can outlive both objects, so the callback checks the handles before it uses this
    // or the absorbed ball. The visual is looked up from logNumber at that moment, so after two
    // quick merges the first callback already shows the final number.
    platform::Tweens::Move(absorbed, Position(), 0.1f).OnComplete([this, self, gone] {
        if (!self) return;
        if (_currentBall) _currentBall->SetActive(false);
        _currentBall = VisualForLogNumber();
        if (_currentBall) _currentBall->SetActive(true);
        HitEffects::Shared().NewLook(*this);
        GameObject* b = _rigidBody ? _rigidBody->gameObject() : gameObject();
        _scaleTween = platform::Tweens::Scale(b, 1.5f, 0.2f).SetLoops(2, platform::LoopType::Yoyo);
        if (GameObject* g = gone.Get()) g->SetActive(false);
        // Has to follow the change of visual, because the goal is given the material of the
        // current ball.
        if (Number() > 2048 && !Main::infinityMode) EnabledGoalOfOver2048();
    });
    if (BeyondGoalLine) NotifyNumberToGoal();
}

void PlayerObj::OnDamage(platform::Collider* other) {
    (void)other;
    HitEffects::Shared().TrapHit();
    _toMinor = true;
    if (vantu::IVibrator* vib = Vibrator()) vib->VibrateWeak();
    const RemoteConfig& cfg = Config();
    if (Features::PlaysEventSounds(cfg.SeVersion()))
        BallSoundCue::ForClip(SeNameDamage, 0, cfg.NativeAudioEnabled()).Play();
    // A 2 cannot be halved, so the hit is fatal. The timer goes straight to its maximum instead of
    // counting up from zero.
    if (logNumber == 1) {
        Dead = true;
        DeadTimer = kFloatMax;
        if (other) deathCause = platform::ObjectHandle(other->gameObject());
        if (Main::infinityMode) gameObject()->SetActive(false);
        return;
    }
    _scaleTween.Kill();
    GameObject* body = _rigidBody ? _rigidBody->gameObject() : gameObject();
    body->transform().SetLocalScale({1, 1, 1});
    logNumber -= 1;
    if (_currentBall) _currentBall->SetActive(false);

    const GameObject* pieceSource = nullptr;
    size_t count = _balls.size();
    // A log number of 12 with 11 visuals still lies past the list after the hit, so the big-number
    // ball shows it; 11 falls back to the last visual.
    if (!(size_t(logNumber - 1) < count) && _bigNumber) {
        _currentBall = VisualForLogNumber();
        _currentBall->SetActive(true);
        pieceSource = _currentBall;
    } else if (count > 0) {
        size_t i = size_t(logNumber - 1) % count;
        _currentBall = _balls[i];
        // The template still has the rigid body that ManualStart removed from the visual, so the
        // piece can usually fly off with its own physics.
        if (i < _ballsPrefTemplates.size()) pieceSource = _ballsPrefTemplates[i].get();
    }

    if (pieceSource) {
        auto tree = platform::Scene::CloneTree(*pieceSource);
        tree->SetActive(true);
        platform::MeshRenderer* mine = RendererOf(_currentBall);
        // The template has its original material, while the visible ball may have been given
        // another; the lost half should match what the player sees.
        if (auto* r = RendererOf(tree.get()); r && mine && mine->material())
            r->SetMaterial(mine->material());
        // A trigger falls through the road: the lost half drops out of sight.
        for (auto* c : tree->GetComponentsInChildren<platform::Collider>(true)) c->isTrigger = true;
        auto* prb = tree->GetComponent<platform::RigidBody>();
        if (!prb) prb = tree->AddComponent<platform::RigidBody>();
        GameObject* piece = AddTree(std::move(tree), _divisionParent);
        if (piece) {
            piece->transform().SetPositionAndRotation(Position(), platform::Quat::Identity());
            if (cfg.MassSettingVersion() == 14) {
                // Launch speed grows with the square root of gravity, so the piece rises to the
                // same height under any gravity: at four times 9.81 s is 2 and the upward speed
                // 10. The max avoids the root of a negative number if gravity points up.
                float s = std::sqrt(std::max(0.0f, WorldGravityY() / -9.81f));
                float r = platform::Random::Value();
                prb->AddForce({(r - 0.5f) * 2 * 3 * s, 5 * s, 0},
                              platform::ForceMode::VelocityChange);
            } else if (VariableMassEnabled) {
                prb->AddForce({6, 10, 0}, platform::ForceMode::VelocityChange);
            } else {
                // An impulse is divided by the mass, so heavier pieces leave more slowly, unlike
                // in the two branches above.
                prb->AddForce({3, 5, 0}, platform::ForceMode::Impulse);
            }
            platform::Tweens::Scale(piece, 0.5f, 0.1f).SetLoops(2, platform::LoopType::Yoyo);
            platform::Tweens::Rotate(piece, platform::Euler(180, 180, 0), 2.0f);
        }
    }
    if (_currentBall) _currentBall->SetActive(true);
    OnNumberChange(Number());
    _scaleTween = platform::Tweens::Scale(body, 0.8f, 0.1f).SetLoops(2, platform::LoopType::Yoyo);
    if (BeyondGoalLine) NotifyNumberToGoal();
}

void PlayerObj::OnCollisionStayBar() {
    if (Config().MassSettingVersion() != 15 || !_rigidBody) return;
    float y = WorldGravityY() * 20;
    // y is negative, so a ball that has been slow is pushed up with ten times gravity and a faster
    // one is pressed down with twenty. Using the average keeps a brief stop from counting as slow.
    Vec3 a = _averageSpeed < 2 ? Vec3{0, -0.5f * y, 0} : Vec3{0, y, 0};
    _rigidBody->AddForce(a, platform::ForceMode::Acceleration);
}

void PlayerObj::OnCollideGoalHole(GoalHole* goalHole) {
    int se = Config().SeVersion();
    // Only a higher number than the last one sounds: after 8, another 8 or a 4 stays silent and 16
    // plays.
    if (!Features::UsesSynthesizer(se) || goalHole->number <= _lastCollidedGoalHole) return;
    BallSoundCue::HoleBlock(se, goalHole->number).Play();
    _lastCollidedGoalHole = goalHole->number;
}

void PlayerObj::OnTriggerEnter(platform::Collider* other) {
    if (!other) return;
    if (Obstacle* o = Obstacle::Of(other)) o->OnPlayerEnter(*this, *other);
}

void PlayerObj::FallIn(GameObject* cause) {
    // Behind the goal line a fall ends the run as cleared, not as a death.
    if (BeyondGoalLine) {
        Cleared = true;
        return;
    }
    Die();
    deathCause = platform::ObjectHandle(cause);
    HitEffects::Shared().Death(*this, false);
    // The endless run ends at once.
    if (Main::infinityMode) DeadTimer = kFloatMax;
}

void PlayerObj::Crash(GameObject* cause) {
    Die();
    deathCause = platform::ObjectHandle(cause);
    HitEffects::Shared().Death(*this, true);
}

void PlayerObj::ReachEndLine(platform::Collider& volume) {
    if (_levelManager) _levelManager->CreateNewRoad();
    // Switched off so that the same line cannot ask for another road.
    volume.SetEnabled(false);
}

void PlayerObj::OnGoalLine() {
    if (CoreServices::Instance)
        if (vantu::SoundSynthesizer* synth = CoreServices::Instance->SoundSynthesizer())
            synth->SetTonality(60, false);
    _toMinor = false;
    if (vantu::IVibrator* vib = Vibrator()) vib->VibrateWeak();
    BeyondGoalLine = true;
    platform::Time::setTimeScale(1.6f);
    NotifyNumberToGoal();
    EnabledGoalOfOver2048();
}

void PlayerObj::EnterGoalSlot(int index, platform::Collider& volume) {
    // Once cleared the run is over: a ball bouncing back over other slots must not speed up
    // the level-complete banner that is now running.
    if (Cleared) return;
    int n = Number();
    // The 4096 slot also takes everything larger, so an 8192 clears there.
    if (index == n || (index == 4096 && n >= 4096)) {
        volume.SetEnabled(false);
        platform::Time::setTimeScale(1);
        HitEffects::Shared().Confetti(_goalParticle);
        BallSoundCue::Clear(Config().SeVersion(), n).Play();
        if (vantu::IVibrator* vib = Vibrator()) vib->VibrateStrong();
        Cleared = true;
    } else {
        // Each wrong slot speeds the game up a little: from the 1.6 set at the goal line to 1.7,
        // then 1.8.
        platform::Time::setTimeScale(platform::Time::timeScale() + 0.1f);
    }
}

void PlayerObj::NotifyNumberToGoal() {
    if (_goal) _goal->NotifyBallNumber(Number());
}

void PlayerObj::EnabledGoalOfOver2048() {
    if (!_goal) return;
    platform::MeshRenderer* r =
        _currentBall ? _currentBall->GetComponent<platform::MeshRenderer>() : nullptr;
    _goal->EnabledOver2048(r ? r->material() : nullptr, *this);
}

// A cue is due when twice the time passes a whole number: from 0.49 to 0.51, j goes from 0 to 1
// and cue 1 plays. Time runs at the speed multiplier here, so at 0.8 a cue comes every 0.625 s and
// faster balls play faster.
void PlayerObj::TryPlayBaseSound19(float deltaTime, float xOnRoad) {
    float t = _time + GetSpeedMultiplier() * deltaTime;
    int j = static_cast<int>(2 * t);
    if (j != static_cast<int>(2 * _time))
        BallSoundCue::Accompaniment19(j, xOnRoad, Number(), [] {
            return platform::Random::Value();
        }).Play();
    _time = t;
}

// The same beat test in plain time, so a cue comes every half second whatever the ball's speed;
// _toMinor carries the mood left by the last hit or merge.
void PlayerObj::TryPlayBaseSound18(float deltaTime, float xOnRoad) {
    float t = _time + deltaTime;
    int j = static_cast<int>(2 * t);
    if (j != static_cast<int>(2 * _time))
        BallSoundCue::Accompaniment18(j, xOnRoad, Number(), _toMinor, [] {
            return platform::Random::Value();
        }).Play();
    _time = t;
}

void PlayerObj::PreloadSounds() {
    vantu::SoundManager* sm =
        CoreServices::Instance ? CoreServices::Instance->SoundManager() : nullptr;
    if (!sm) return;
    bool native = Config().NativeAudioEnabled();
    sm->Preload(SeNameWater, native);
    sm->Preload(SeNameDamage, native);
    sm->Preload(EnumerateCollideSoundNames(), native);
    sm->Preload(EnumerateMergeSoundNames(), native);
}

void PlayerObj::ProcessDebugKey() {
    if (!platform::Input::GetKeyDown("M")) return;
    if (GameObject* copy = CopyOfBigNumber())
        if (auto* n = copy->GetComponent<Numbes>()) OnMerge(n);
}

}  // namespace tumblix
