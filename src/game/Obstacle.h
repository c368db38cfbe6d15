#pragma once
// What a ball meets on the road. A ball that touches something asks the obstacle on it what
// happens, and the obstacle answers through the ball's reactions (halve, die, merge, clear,
// ...); the autoplayer asks the same obstacles how much each is worth steering into or away
// from. A new kind of obstacle is a component deriving from this, registered with the
// game's components and placed by the content: the balls and the autoplayer need no change.
#include <vector>

#include "platform/core/Math.h"

namespace platform {
class Collider;
class Component;
class GameObject;
struct Collision;
}  // namespace platform

namespace tumblix {

class Ball;
class PlayerObj;

// How the autoplayer sees one obstacle: where it is, how wide, what it is worth.
struct Steering {
    // What a person may misread in it (the autoplayer's player model).
    enum class Reading { Exact, BallNumber, WallNumber };

    platform::Vec3 position;
    float halfWidth = 0;
    float value = 0;  // > 0 worth steering into, < 0 to avoid
    Reading reading = Reading::Exact;
};

class Obstacle {
public:
    // A lane's score adds its obstacles kind by kind in this order (SteerOrder), so the sum,
    // and with it the lane chosen, does not depend on where the content puts them.
    enum SteerKind { kSteerBalls, kSteerWalls, kSteerTraps, kSteerOthers };

    virtual ~Obstacle() = default;

    // A ball's solid contact with this obstacle begins.
    virtual void OnBallHit(Ball& ball, const platform::Collision& c) {
        (void)ball;
        (void)c;
    }
    // A ball stays in solid contact, each physics step.
    virtual void OnBallStay(Ball& ball, const platform::Collision& c) {
        (void)ball;
        (void)c;
    }
    // The player's ball enters one of this obstacle's volumes.
    virtual void OnPlayerEnter(PlayerObj& player, platform::Collider& volume) {
        (void)player;
        (void)volume;
    }

    // Adds what the autoplayer should weigh about this obstacle, for the given player.
    virtual void Steer(const PlayerObj& player, std::vector<Steering>& out) const {
        (void)player;
        (void)out;
    }
    virtual int SteerOrder() const { return kSteerOthers; }

    // The obstacle a component is, if any.
    static Obstacle* Cast(platform::Component* c);
    // The first obstacle on an object.
    static Obstacle* On(const platform::GameObject* g);
    // The obstacle a touched collider belongs to: on its body's object (a ball's collider may
    // sit on a child of the ball), else on its own object or the nearest one above it (a
    // wall's volume is a child of the wall).
    static Obstacle* Of(const platform::Collision& c);
    static Obstacle* Of(const platform::Collider* collider);
};

}  // namespace tumblix
