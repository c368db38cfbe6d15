#pragma once
// Start-up, the frame loop and shut-down of the game, in a window or headless.
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/AppOptions.h"
#include "platform/core/FrameTimeHistogram.h"

namespace platform {
class Window;
class Renderer;
class Scene;
class FrameLoop;
}  // namespace platform

namespace tumblix {

class AutoPlayer;
class InputRecorder;
class InputReplay;
class RunStats;

class GameApp {
public:
    explicit GameApp(AppOptions options);
    ~GameApp();
    GameApp(const GameApp&) = delete;
    GameApp& operator=(const GameApp&) = delete;

    // Runs until the window closes or a limit of the options is reached; the exit code.
    int Run();

#ifdef __EMSCRIPTEN__
    // Starts the game and hands its frames to the browser; false after a failed start-up
    // (the reason is printed). The app must outlive the page's frames.
    bool StartInBrowser();
    // The level label, the saved level and the player's position as JSON, for the page.
    nlohmann::json BrowserState() const;
#endif

    // After Run: what a headless run prints.
    nlohmann::json Summary() const { return _summary; }

private:
    bool StartUp(std::string& error);
    // Reads the recording and takes its run's settings (freshData: this data folder has
    // nothing saved); false (and error set) when it cannot be replayed.
    bool OpenReplay(bool freshData, std::string& error);
    bool LimitReached() const;
    // The time step of the next frame, given the wall-clock one.
    float FrameTime(float wallDt) const;
    void Frame(float dt);
    void ShutDown();
    void EnterEndless();
    // A hash of the saved progress and the player's position, for replay checks.
    std::string StateHash() const;

    AppOptions _options;
    std::unique_ptr<platform::Window> _window;
    std::unique_ptr<platform::Renderer> _renderer;
    std::unique_ptr<platform::Scene> _scene;
    std::unique_ptr<platform::FrameLoop> _loop;
    std::unique_ptr<RunStats> _stats;
    std::unique_ptr<AutoPlayer> _autoPlayer;
    std::unique_ptr<InputRecorder> _recorder;
    std::unique_ptr<InputReplay> _replay;
    int _frame = 0;
    platform::FrameTimeHistogram _frameMs;  // wall time of each frame after the first
    double _startupMs = 0;
    double _cpuMsAtFirstFrame = 0;  // process CPU time when the first frame ended
    bool _screenshotTaken = false;
    bool _endlessEntered = false;
    nlohmann::json _summary;
};

}  // namespace tumblix
