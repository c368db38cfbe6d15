// Main-thread cost of one save of a full record: serialise, scramble and queue.
// Prints the median against the 50 µs budget (saving must never cost a frame).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "framework/FileWriter.h"
#include "game/SaveData.h"
#include "platform/core/Log.h"

int main() {
    auto dir = std::filesystem::temp_directory_path() / "tumblix-bench-save";
    std::filesystem::create_directories(dir);
    setenv("TUMBLIX_DATA_DIR", dir.c_str(), 1);
    platform::Log::SetEcho(false);

    vantu::FileWriter writer;
    tumblix::SaveData record;
    record.fileWriter = &writer;
    record.SetTestGroupCount(6);
    const char* groups[] = {"SeVersion_30",        "VerticalInput_42.5", "LevelCompleteVersion_23",
                            "RenderingVersion_26", "BallMeshVersion_30", "LevelTable_210623"};
    for (int i = 0; i < 6; ++i) record.SetTestGroup(i, groups[i]);
    record.playTime = 123456.789;
    record.level = 1234;
    record.totalLevelCount = 98765;
    record.bestScoreLogN = 17;
    record.hasPlayInfinity = record.unlockInfinity = record.vibrationEnabled = true;

    const int runs = 2000;
    std::vector<double> us;
    us.reserve(runs);
    for (int i = 0; i < runs; ++i) {
        record.level = i;
        auto start = std::chrono::steady_clock::now();
        record.Save();
        auto end = std::chrono::steady_clock::now();
        us.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        writer.Flush();  // the disk write is off the main thread; keep it out of the figure
    }
    std::sort(us.begin(), us.end());
    const double median = us[us.size() / 2];
    const double p99 = us[us.size() * 99 / 100];
    std::printf("save (serialise + scramble + queue): median %.2f us, p99 %.2f us over %d runs\n",
                median, p99, runs);
    std::printf("median / 50 us budget = %.3f\n", median / 50.0);
    std::filesystem::remove_all(dir);
    return 0;
}
