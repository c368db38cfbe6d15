#pragma once
// Time the player spends: the install's total play time and the wall-clock length of each
// level, less the time the app spent suspended.
namespace vantu {

class SystemRecord;

class PlayTimer {
public:
    struct Level {
        float seconds = 0;
        int frames = 0;
        float avgFrameMs = 0;  // 0 for a level that ended in the frame it started
    };

    // Adds this frame's unscaled time to the record, at most a third of a second.
    static void AddFrame(SystemRecord& record);

    void StartLevel();
    Level MeasureLevel() const;
    // Suspended time does not count toward the level.
    void OnApplicationPause(bool paused);

private:
    double _levelStartTime = 0, _suspendStartTime = 0;
    int _levelStartFrame = 0;
    bool _inSuspend = false;
};

}  // namespace vantu
