/*
 * Emits particles in world space, ages them and, for a soft system, turns them into camera-facing
 * quads. StepFrame drives it: Simulate emits whatever the clock calls for, then moves every
 * particle and drops the expired ones, and only then are the quads rebuilt, so they match the new
 * positions. The clock runs only while playing, but particles already alive keep moving after a
 * stop. Because positions are in world space, they do not follow the object once emitted.
 */
#include "platform/render/ParticleSystem.h"

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/render/Camera.h"

namespace platform {

namespace {
float Next01(uint32_t& s) {
    // The state wraps modulo 2^32. Its upper 24 bits fit a float exactly, so the result is at
    // least 0 and always below 1.
    s = s * 1664525u + 1013904223u;
    return static_cast<float>(s >> 8) / 16777216.0f;
}

}  // namespace


void ParticleSystem::Play() {
    // A finished one-shot starts over with its burst; a system stopped midway resumes where its
    // clock stood.
    if (!_playing && _time >= duration && !looping) _time = 0, _burstDone = false;
    _playing = true;
}

void ParticleSystem::Stop() { _playing = false; }

void ParticleSystem::Clear() {
    _particles.clear();
    _quads.clear();
    _emitCarry = 0;
}

void ParticleSystem::SetTime(float t) {
    _time = t < 0 ? 0 : t;
    if (_time == 0) _burstDone = false;
}

void ParticleSystem::Emit(int count) { Emit(count, startColor, startColor2, startSpeed); }

void ParticleSystem::EmitBurst(int count, Color a, Color b, float speed) {
    Emit(count, a, b, speed);
}

void ParticleSystem::Emit(int count, Color a, Color b, float speed) {
    Vec3 origin = transform().position();
    Quat rot = transform().rotation();
    float cosMax = std::cos(Clamp(coneAngle, 0, 180) * kDeg2Rad);
    for (int i = 0; i < count && static_cast<int>(_particles.size()) < maxParticles; ++i) {
        // Drawing the cosine evenly, not the angle, spreads directions evenly over the cone's cap.
        // At 180 degrees cosMax is -1 and the whole sphere is covered; at 90 it is 0, the upper
        // half.
        float cz = 1 - Next01(_seed) * (1 - cosMax);
        float phi = Next01(_seed) * 2 * kPi;
        float sz = std::sqrt(std::fmax(0.0f, 1 - cz * cz));
        Vec3 dir = rot * Vec3{sz * std::cos(phi), cz, sz * std::sin(phi)};
        Particle p;
        p.position = origin + dir * startRadius;
        // Speeds spread a little, so a burst is a cloud rather than a shell.
        p.velocity = dir * (speed * (soft ? 0.6f + 0.4f * Next01(_seed) : 1.0f));
        p.color = Lerp(a, b, Next01(_seed));
        p.size = p.baseSize = startSize;
        // Keeps age / lifetime finite when the setting is zero or negative.
        p.lifetime = startLifetime > 0 ? startLifetime : 0.001f;
        _particles.push_back(p);
    }
}

void ParticleSystem::Simulate(float dt) {
    if (dt < 0) dt = 0;
    if (_playing) {
        if (!_burstDone) {
            Emit(burstCount);
            _burstDone = true;
        }
        if (emissionRate > 0) {
            // The fraction is carried between steps: at 10 per second and dt = 0.25, the first
            // step has 2.5 and emits 2, the next has 0.5 + 2.5 and emits 3.
            _emitCarry += emissionRate * dt;
            int n = static_cast<int>(_emitCarry);
            _emitCarry -= n;
            Emit(n);
        }
        _time += dt;
        if (_time >= duration) {
            if (looping) {
                // Keeps the overshoot: with duration 1, a clock reaching 1.25 goes to 0.25. The
                // re-armed burst fires in the next step, once even if dt spanned several cycles.
                _time = std::fmod(_time, duration > 0 ? duration : 1);
                _burstDone = false;
            } else {
                _playing = false;
            }
        }
    }
    const Vec3 gravity{0, -9.81f * gravityModifier, 0};
    size_t out = 0;
    for (size_t i = 0; i < _particles.size(); ++i) {
        Particle p = _particles[i];
        p.age += dt;
        if (p.age >= p.lifetime) continue;
        p.velocity += gravity * dt;
        // The floor at 0 keeps a large drag * dt from reversing the motion.
        if (drag > 0) p.velocity *= std::fmax(0.0f, 1 - drag * dt);
        p.position += p.velocity * dt;
        p.size = p.baseSize * Lerp(1, sizeOverLife, p.age / p.lifetime);
        // Survivors are packed forward in their old order; out never passes i, so no unread
        // particle is overwritten.
        _particles[out++] = p;
    }
    _particles.resize(out);
}

void ParticleSystem::StepFrame(int frame, float dt) {
    if (frame == _lastFrame) return;
    _lastFrame = frame;
    Simulate(dt);
    if (soft) BuildSoftQuads();
    else _quads.clear();
}

float ParticleSystem::AlphaOf(const Particle& p) const {
    if (!fadeOut) return p.color.w;
    float t = Clamp01(p.age / p.lifetime);
    if (!soft) return p.color.w * (1 - t);
    // Staying below 1 keeps the divisor in the next line above zero.
    float start = Clamp(fadeStart, 0, 0.99f);
    float f = Clamp01((t - start) / (1 - start));
    // An S-shaped curve that starts and ends level: with fadeStart 0.5, t = 0.75 gives f = 0.5 and
    // half the alpha.
    return p.color.w * (1 - f * f * (3 - 2 * f));
}

void ParticleSystem::BuildSoftQuads() {
    _quads.clear();
    if (_particles.empty()) return;
    _quads.reserve(_particles.size() * kQuadsPerSoftParticle);
    // A core and four lobes offset along the camera's axes: their union is nearly a disc,
    // and where they overlap the blob is denser, so its rim reads soft.
    const Camera* cam = Camera::main();
    Quat facing = cam ? cam->transform().rotation() : Quat::Identity();
    Vec3 right = facing * Vec3::Right(), up = facing * Vec3::Up();
    for (const Particle& p : _particles) {
        Particle q = p;
        // The renderer's own fade works from age over lifetime: this fade replaces it.
        q.age = 0;
        q.lifetime = 1;
        q.color.w = AlphaOf(p) * 0.5f;
        q.size = p.size * 0.72f;
        // The core plus the four lobes below make five quads, the number kQuadsPerSoftParticle
        // states; change them together.
        _quads.push_back(q);
        q.size = p.size * 0.5f;
        const float d = p.size * 0.25f;
        for (Vec3 o : {right * d, right * -d, up * d, up * -d}) {
            q.position = p.position + o;
            _quads.push_back(q);
        }
    }
}

void ParticleSystem::Reflect(FieldVisitor& v) {
    v("duration", duration);
    v("looping", looping);
    v("playOnAwake", playOnAwake);
    v("startLifetime", startLifetime);
    v("startSpeed", startSpeed);
    v("startSize", startSize);
    v("startColor", startColor);
    v("startColor2", startColor2);
    v("gravityModifier", gravityModifier);
    v("burstCount", burstCount);
    v("emissionRate", emissionRate);
    v("coneAngle", coneAngle);
    v("maxParticles", maxParticles);
    v("fadeOut", fadeOut);
    v("soft", soft);
    v("sizeOverLife", sizeOverLife);
    v("drag", drag);
    v("fadeStart", fadeStart);
    v("startRadius", startRadius);
}

void ParticleSystem::Awake() {
    // The multiplier is odd, so ids that differ in their low 32 bits get different seeds, and the
    // same id repeats its sequence.
    _seed = static_cast<uint32_t>(gameObject()->id()) * 2654435761u + 1;
    if (playOnAwake) Play();
}

}  // namespace platform
