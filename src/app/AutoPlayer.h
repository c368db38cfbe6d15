#pragma once
// Plays the game through the same touch surface a finger uses: it holds a pointer down
// and drags it sideways, never moving the ball itself. Each frame it looks at what a
// player sees ahead on the road — number balls, walls, traps, the road's edges — picks
// the lane across the road that is best to be in, and drags toward it.
#include <cstdint>
#include <deque>
#include <vector>

#include "game/Obstacle.h"
#include "platform/core/Math.h"

namespace platform {
class Button;
class GameObject;
class Scene;
}  // namespace platform

namespace tumblix {

class LevelManager;
class Main;
class PlayerObj;

class AutoPlayer {
public:
    struct Obstacle {
        float along = 0;   // distance ahead along the road
        float across = 0;  // offset across the road from its centre
        float halfWidth = 0;
        float value = 0;  // > 0 worth steering into, < 0 to avoid
        // Ground to keep the ball's centre over (a pole): the ball's own width does not count.
        bool centreOnly = false;
    };

    // Feeds this frame's drag into platform::Input.
    void Frame(platform::Scene& scene);

    // With the unlock offer open: tap "enter" for the endless mode, else "skip".
    bool preferEndless = false;

    // The lane offset across the road, from what lies ahead (exposed for tests).
    static float ChooseLane(const std::vector<Obstacle>& ahead, float current, float roadHalfWidth,
                            float ballRadius, float speed = 0);

    // Seconds without headway before the autoplayer gives up on a run and retries.
    float retryAfterSeconds = 6.0f;
    // How far ahead the player looks at least, in road units (further when fast).
    float lookAhead = 45.0f;

    // How well it plays, from 0 to 1. At 1 it is the perfect player it always was; below 1
    // it plays as a person: it reacts late, over- and undershoots its lane, looks less far
    // ahead and now and then misreads a number. The same seed gives the same game.
    void SetSkill(float skill, uint64_t seed);
    float skill() const { return _skill; }
    // Seconds between seeing something and the finger answering it (0 at skill 1).
    static float ReactionSeconds(float skill);

    // Where the ground ahead is narrower than the road (a pole bridge), the middle of it to
    // steer onto, from rays cast down across the road at a few distances ahead.
    void SeeNarrowGround(platform::Vec3 ball, platform::Vec3 center, platform::Vec3 xAxis,
                         platform::Vec3 yAxis, platform::Vec3 zAxis, float halfWidth, float speed,
                         std::vector<Obstacle>& ahead) const;

private:
    // Where the ball is on the road and how far ahead the player looks this frame.
    struct View {
        platform::Vec3 ball, center, xAxis, yAxis, zAxis;
        float halfWidth = 0, speed = 0, seeing = 0;
        // Along and across the road from the ball; true when it is in sight.
        bool Project(platform::Vec3 q, float& along, float& across) const;
    };
    View LookFrom(const LevelManager& level, const PlayerObj& player) const;
    // The scene's obstacles with their objects, in tree order.
    struct Found {
        const platform::GameObject* object;
        tumblix::Obstacle* obstacle;
    };
    const std::vector<Found>& FoundObstacles(platform::Scene& scene) const;
    // What the obstacles in sight say about the lanes, kind by kind.
    void SeeObstacles(platform::Scene& scene, const PlayerObj& player, const View& view,
                      std::vector<Obstacle>& ahead) const;
    // Narrow ground from the last ground scan, scanning again every few frames.
    void SeeGround(const View& view, std::vector<Obstacle>& ahead);
    // Moves the held finger toward the chosen lane, pressing it first.
    void DragToward(const PlayerObj& player, float x);

    // Logs how many pieces an endless run got through when its ball dies.
    void ReportEndlessRun(LevelManager* level, PlayerObj* player);
    static void LogEndlessPieces(LevelManager* level);
    void Release();
    // Taps a button of an open dialog; true while a dialog is being handled.
    bool HandleDialogs(Main* main);
    // Taps the retry button when the ball has made no headway for a while.
    bool HandleStuck(Main* main, PlayerObj* player, LevelManager* level);
    bool TapButton(platform::Button* button);
    void Tap(platform::Vec2 at);

    bool Human() const { return _skill < 1.0f; }
    // A draw in [0, 1) that depends only on the seed and the two keys, so the same object
    // is judged the same way however often it is looked at.
    double Draw(uint64_t a, uint64_t b) const;
    // The value a person gives what they see: now and then a number is misread.
    float Judge(int objectId, float value, Steering::Reading reading) const;
    // Delays and blurs the lane the perfect player would pick this frame (chosen from the
    // lane it holds to, so a late answer does not feed back into the next choice).
    float HumanLane(float lane, float x);
    void ForgetRun();

    float _skill = 1.0f;
    uint64_t _seed = 1;
    // Lanes chosen, with the time of the choice, until the reaction delay has passed; the
    // lane it holds to and where the finger steers now (off it while a move overshoots).
    std::deque<std::pair<float, float>> _seen;
    float _aimFor = 0, _aim = 0, _aimUntil = 0;
    bool _aiming = false;
    uint64_t _moves = 0;

    bool _held = false;
    platform::Vec2 _pointer;
    float _lane = 0;
    int _framesHeld = 0;
    int _tapCooldown = 0;
    // Where the ball was when it last made headway, and for how long it has not.
    platform::Vec3 _progressAt;
    float _stuckSeconds = 0;
    bool _endlessReported = false;
    // Narrow ground found by the last scan, as points on the road: the rays are the
    // autoplayer's dearest look, so they are cast every few frames and reused between.
    struct NarrowGround {
        platform::Vec3 point;
        float halfWidth = 0;
    };
    std::vector<NarrowGround> _narrow;
    mutable std::vector<Found> _obstacles;
    mutable const platform::Scene* _obstaclesScene = nullptr;
    mutable uint64_t _obstaclesVersion = 0;
    int _framesSinceScan = 1 << 20;
};

}  // namespace tumblix
