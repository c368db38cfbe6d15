#pragma once
// CPU particles: bursts and a steady rate of coloured quads with a lifetime, a start speed
// in random directions within a cone around the object's +y, gravity and a fade-out.
// The renderer advances every active system once per frame with the game's frame time.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace platform {

class ParticleSystem : public ComponentT<ParticleSystem> {
public:
    static constexpr const char* kTypeName = "ParticleSystem";

    struct Particle {
        Vec3 position;
        Vec3 velocity;
        Color color;
        float size = 0.1f;
        float age = 0;
        float lifetime = 1;
    };

    float duration = 1.0f;
    bool looping = false;
    bool playOnAwake = false;
    float startLifetime = 1.0f;
    float startSpeed = 5.0f;
    float startSize = 0.2f;
    Color startColor{1, 1, 1, 1};
    // Each particle picks a colour between startColor and this one.
    Color startColor2{1, 1, 1, 1};
    float gravityModifier = 1.0f;
    // Particles emitted at time 0 of each cycle.
    int burstCount = 30;
    float emissionRate = 0;  // per second while playing
    // Half-angle of the emission cone around +y, degrees (180 = every direction).
    float coneAngle = 180.0f;
    int maxParticles = 1000;
    bool fadeOut = true;

    void Play();
    // Stops emitting; living particles run out.
    void Stop();
    void Clear();
    // Moves the playback clock; a time of 0 re-arms the burst.
    void SetTime(float t);
    float time() const { return _time; }
    bool isPlaying() const { return _playing; }
    bool IsAlive() const { return _playing || !_particles.empty(); }
    int particleCount() const { return static_cast<int>(_particles.size()); }
    const std::vector<Particle>& particles() const { return _particles; }

    void Simulate(float dt);
    // Once per frame, however often the scene is drawn.
    void StepFrame(int frame, float dt);

    void Reflect(FieldVisitor& v) override;
    void Awake() override;

private:
    void Emit(int count);

    std::vector<Particle> _particles;
    float _time = 0;
    float _emitCarry = 0;
    bool _playing = false;
    bool _burstDone = false;
    int _lastFrame = -1;
    uint32_t _seed = 12345;
};

}  // namespace platform
