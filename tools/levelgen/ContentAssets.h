#pragma once
// The shared content every level uses: the ball, goal-hole and spike meshes, the ball
// templates 2 ... 4096, the player, the wall, traps, bars, the goal stage, the sea and the
// endless level with its road pieces. Generated so sizes stay consistent with the levels.
#include <map>
#include <string>

#include "levelgen/JsonOut.h"
#include "platform/core/MeshData.h"

namespace levelgen {

// Sizes the level generator and the prefabs agree on.
struct ContentSizes {
    static constexpr int kMaxLog = 12;  // 4096
    static constexpr float kGoalUnit = 2.6f;
    static constexpr float kGoalHoleRadius = 0.6f;
    static constexpr float kGoalBlockHeight = 1.0f;
    static constexpr float kRailInset = 0.54f;
    static constexpr float kInfinityRoadY = 5.0f;
    static constexpr float kInfinityRoadWidth = 13.0f;
    // Uniform scale of the ball template of a log number; the radius is half of it.
    static float BallScale(int logNumber);
    static float BallRadius(int logNumber) { return BallScale(logNumber) * 0.5f; }
    // The power gauge raises a level's balls, each number up adding kRaiseScale to the
    // ball's scale while it stays below 4096 (from there on it keeps its size): the largest
    // radius a ball of this number can take, which levels leave room for.
    static constexpr float kRaiseScale = 0.2f;
    static float RaisedRadius(int logNumber) {
        int steps = kMaxLog - 1 - logNumber;
        return BallRadius(logNumber) + (steps > 0 ? 0.5f * kRaiseScale * steps : 0.0f);
    }
    static long long NumberOf(int logNumber) { return 1LL << logNumber; }
};

class ContentAssets {
public:
    // Resource path (without ".json") -> document.
    static std::map<std::string, Json> Build();
    static Json MeshJson(const platform::MeshData& mesh);
    static platform::MeshData BallMesh();
    static platform::MeshData GoalHoleMesh();
    static platform::MeshData SpikeMesh();
    // Writes every document below the asset folder; false with a message on failure.
    static bool Write(const std::string& assetFolder, std::string* error);
    static std::string BallPrefab(int logNumber);
    // The look a level's ball takes when the power gauge raises it to this number.
    static std::string BallLookPrefab(int logNumber);
    // The stage asset of every level's ball manager.
    static constexpr const char* kStageSquare = "Prefabs/Balls/StageSquare";
};

// Writes one JSON document to <folder>/<path>.json, creating folders.
bool WriteJsonFile(const std::string& folder, const std::string& path, const Json& doc,
                   std::string* error);

}  // namespace levelgen
