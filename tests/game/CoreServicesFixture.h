#pragma once
// A hub made from its asset in a headless scene, with the service stand-ins.
#include <nlohmann/json.hpp>

#include "audio/AudioComponents.h"
#include "framework/ServiceFrames.h"
#include "framework/TempDataDir.h"
#include "game/CoreServices.h"
#include "game/CoreServicesComponents.h"
#include "game/SaveData.h"
#include "platform/services/AnalyticsService.h"
#include "platform/services/AttributionTracker.h"
#include "platform/services/JsonLines.h"
#include "platform/ui/RegisterUiComponents.h"

class CoreServicesFixture : public TempDataDir {
protected:
    void SetUp() override {
        TempDataDir::SetUp();
        platform::RegisterUiComponents();
        vantu::RegisterVantuAudioComponents();
        tumblix::RegisterCoreServicesComponents();
        platform::AttributionTracker::Reset();
        frames = std::make_unique<ServiceFrames>();
        hub = tumblix::CoreServices::InitBeforeSceneLoad();
        ASSERT_NE(hub, nullptr);
    }
    void TearDown() override {
        // Teardown also runs after a failed SetUp, when there may be no hub.
        if (hub) hub->Shutdown();
        frames.reset();
        TempDataDir::TearDown();
    }
    std::vector<nlohmann::json> Events() {
        std::vector<nlohmann::json> out;
        for (auto& l : platform::JsonLines::Read(platform::AnalyticsService::EventsFile()))
            if (l["kind"] == "event") out.push_back(l);
        return out;
    }
    // The value of a parameter of an event line.
    static nlohmann::json Param(const nlohmann::json& e, const std::string& name) {
        for (auto& p : e["parameters"])
            if (p["name"] == name) return p["value"];
        // JSON null: it equals no number, so a comparison fails, while get<int>() on it throws.
        return nullptr;
    }
    std::unique_ptr<ServiceFrames> frames;
    tumblix::CoreServices* hub = nullptr;
};
