// Continues the save record found in the data folder and saves it again and again,
// each record consistent in itself, until the process is killed.
#include <cstdio>

#include "framework/FileWriter.h"
#include "game/SaveData.h"
#include "platform/core/Log.h"
#include "platform/core/MainThread.h"

int main() {
    platform::Log::SetEcho(false);
    vantu::FileWriter writer;
    auto record = tumblix::SaveData::Load(&writer);
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        record->level += 1;
        record->totalLevelCount = record->level * 3;
        record->bestScoreLogN = record->level % 31;
        record->playTime = record->level * 0.5;
        record->Save();
        // Stands in for the frame loop: completions start the next queued write.
        platform::MainThread::RunPending();
    }
}
