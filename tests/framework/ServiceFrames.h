#pragma once
// Runs frames of a scene with the sequence runner, as the app's loop does.
#include <memory>

#include "framework/TempDataDir.h"
#include "platform/core/FrameLoop.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/run/FrameHooks.h"
#include "platform/sequence/Sequences.h"
#include "platform/services/AdNetwork.h"
#include "platform/services/ServiceSettings.h"
#include "platform/services/VibrationDevice.h"
#include "platform/services/WallClock.h"

struct ServiceFrames {
    platform::Scene scene;
    platform::FrameLoop loop{scene};
    double clock = 1.7e9;  // the wall clock the stand-ins read
    ServiceFrames() {
        platform::Scene::SetCurrent(&scene);
        platform::Sequences::Clear();
        // Each loop counts real time from 0; waits made before the first frame use it.
        platform::Time::Reset();
        platform::ServiceSettings::Reload();
        platform::AdNetwork::Reset();
        platform::VibrationDevice::Reset();
        platform::WallClock::SetSource([this] { return clock; });
        // Only the sequence step: the services wait on sequences, and these tests run no
        // physics or tweens.
        platform::FrameHooks::Install(loop, platform::FrameHooks::kSequences);
    }
    ~ServiceFrames() {
        platform::Sequences::Clear();
        platform::AdNetwork::Reset();
        scene.Clear();
        platform::Scene::SetCurrent(nullptr);
        platform::WallClock::SetSource(nullptr);
    }
    void Run(int frames, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < frames; ++i) {
            clock += dt;
            loop.RunFrame(dt);
        }
    }
    void RunFor(float seconds, float dt = 1.0f / 60.0f) {
        Run(static_cast<int>(seconds / dt + 0.5f), dt);
    }
};

// A fresh data folder and a fresh frame runner for each test.
class ServiceFramesTest : public TempDataDir {
protected:
    void SetUp() override {
        TempDataDir::SetUp();
        frames = std::make_unique<ServiceFrames>();
    }
    void TearDown() override {
        frames.reset();
        TempDataDir::TearDown();
    }
    std::unique_ptr<ServiceFrames> frames;
};
