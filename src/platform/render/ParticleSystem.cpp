#include "platform/render/ParticleSystem.h"

#include <cmath>

#include "platform/core/GameObject.h"

namespace platform {

namespace {
float Next01(uint32_t& s) {
    s = s * 1664525u + 1013904223u;
    return static_cast<float>(s >> 8) / 16777216.0f;
}
}  // namespace

void ParticleSystem::Play() {
    if (!_playing && _time >= duration && !looping) _time = 0, _burstDone = false;
    _playing = true;
}

void ParticleSystem::Stop() { _playing = false; }

void ParticleSystem::Clear() {
    _particles.clear();
    _emitCarry = 0;
}

void ParticleSystem::SetTime(float t) {
    _time = t < 0 ? 0 : t;
    if (_time == 0) _burstDone = false;
}

void ParticleSystem::Emit(int count) {
    Vec3 origin = transform().position();
    Quat rot = transform().rotation();
    float cosMax = std::cos(Clamp(coneAngle, 0, 180) * kDeg2Rad);
    for (int i = 0; i < count && static_cast<int>(_particles.size()) < maxParticles; ++i) {
        float cz = 1 - Next01(_seed) * (1 - cosMax);
        float phi = Next01(_seed) * 2 * kPi;
        float sz = std::sqrt(std::fmax(0.0f, 1 - cz * cz));
        Vec3 dir = rot * Vec3{sz * std::cos(phi), cz, sz * std::sin(phi)};
        Particle p;
        p.position = origin;
        p.velocity = dir * startSpeed;
        p.color = Lerp(startColor, startColor2, Next01(_seed));
        p.size = startSize;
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
            _emitCarry += emissionRate * dt;
            int n = static_cast<int>(_emitCarry);
            _emitCarry -= n;
            Emit(n);
        }
        _time += dt;
        if (_time >= duration) {
            if (looping) {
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
        p.position += p.velocity * dt;
        _particles[out++] = p;
    }
    _particles.resize(out);
}

void ParticleSystem::StepFrame(int frame, float dt) {
    if (frame == _lastFrame) return;
    _lastFrame = frame;
    Simulate(dt);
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
}

void ParticleSystem::Awake() {
    _seed = static_cast<uint32_t>(gameObject()->id()) * 2654435761u + 1;
    if (playOnAwake) Play();
}

}  // namespace platform
