#pragma once
// CPU particles: bursts and a steady rate of coloured quads with a lifetime, a start speed
// in random directions within a cone around the object's +y, gravity and a fade-out.
// The renderer advances every active system once per frame with the game's frame time.
// A soft system draws each particle as a small cluster of see-through quads facing the
// camera: a round-ish blob, dense at the core and soft at the rim, instead of a square.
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
        float baseSize = 0.1f;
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
    // Round, soft-edged blobs in place of squares.
    bool soft = false;
    // Size at the end of a particle's life, as a share of its start size.
    float sizeOverLife = 1.0f;
    // Share of the velocity lost per second (air drag): bursts slow down instead of flying off.
    float drag = 0.0f;
    // Share of the lifetime after which a soft particle starts to fade (it fades smoothly to 0).
    float fadeStart = 0.0f;
    // Particles start this far out along their direction: a burst from a ball's surface
    // rather than from inside it.
    float startRadius = 0.0f;

    void Play();
    // Stops emitting; living particles run out.
    void Stop();
    void Clear();
    // Moves the playback clock; a time of 0 re-arms the burst.
    void SetTime(float t);
    // Adds count particles now, with colours between a and b and the given start speed,
    // whether or not the system plays; its clock and its own burst are left alone.
    void EmitBurst(int count, Color a, Color b, float speed);
    float time() const { return _time; }
    bool isPlaying() const { return _playing; }
    bool IsAlive() const { return _playing || !_particles.empty(); }
    int particleCount() const { return static_cast<int>(_particles.size()); }
    // What the renderer draws, one plain quad each: the particles themselves, or for a soft
    // system the quads of their blobs (made each frame, their fade already in the colour).
    const std::vector<Particle>& particles() const { return soft ? _quads : _particles; }
    // Every living particle, however it is drawn.
    const std::vector<Particle>& living() const { return _particles; }
    // The alpha a particle is drawn with, fades included.
    float AlphaOf(const Particle& p) const;
    // Quads in the blob of one soft particle.
    static constexpr int kQuadsPerSoftParticle = 5;

    void Simulate(float dt);
    // Once per frame, however often the scene is drawn.
    void StepFrame(int frame, float dt);

    void Reflect(FieldVisitor& v) override;
    void Awake() override;

private:
    void Emit(int count);
    void Emit(int count, Color a, Color b, float speed);
    void BuildSoftQuads();

    std::vector<Particle> _particles;
    float _time = 0;
    float _emitCarry = 0;
    bool _playing = false;
    bool _burstDone = false;
    int _lastFrame = -1;
    std::vector<Particle> _quads;
    uint32_t _seed = 12345;
};

}  // namespace platform
