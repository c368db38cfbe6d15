#pragma once
// Start-up, the frame loop and shut-down of the game, in a window or headless.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <optional>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "app/AppOptions.h"
#include "app/DeathWatch.h"
#include "app/FramingWatch.h"
#include "app/ScreenNotice.h"
#include "platform/core/FrameTimeHistogram.h"
#include "platform/core/GameObject.h"

namespace platform {
class Window;
class Renderer;
class Scene;
class FrameLoop;
}  // namespace platform

namespace tumblix {

class AutoPlayer;
class Main;
class InputRecorder;
class InputReplay;
class LevelHotReload;
class RunStats;

class GameApp {
public:
    // The level generator for --dev's recipes; the program sets it, other builds go without.
    static inline std::function<bool(const std::string& recipeText, const std::string& levelName,
                                     const std::filesystem::path& prefabFile, std::string& error)>
        recipeBuilder;

    explicit GameApp(AppOptions options);
    ~GameApp();
    GameApp(const GameApp&) = delete;
    GameApp& operator=(const GameApp&) = delete;

    // Runs until the window closes or a limit of the options is reached; the exit code.
    int Run();

    // For a page: starts the game and hands its frames to the browser, which calls them
    // after main returns; false after a failed start-up (the reason is printed). The app
    // must outlive the page's frames. A desktop plays through Run.
    bool StartInBrowser();
    // The level label, the saved level and the player's position as JSON, for the page.
    nlohmann::json BrowserState() const;

    // After Run: what a headless run prints.
    nlohmann::json Summary() const;

private:
    bool StartUp(std::string& error);
    // The parts of StartUp, in its order.
    bool TakeServiceSettings(std::string& error);
    bool OpenScreen(std::string& error);  // the window and renderer, or the headless renderer
    void StartAudio();
    void ConnectInput();  // steering, and what pauses the game
    bool SetUpPlay(bool freshData, std::string& error);  // recorder, autoplayer, --dev tools, quit hint
    bool LoadGame(std::string& error);  // the services hub and the game scene
    // Reads the recording and takes its run's settings (freshData: this data folder has
    // nothing saved); false (and error set) when it cannot be replayed.
    bool OpenReplay(bool freshData, std::string& error);
    bool LimitReached() const;
    // The time step of the next frame, given the wall-clock one.
    float FrameTime(float wallDt) const;
    void Frame(float dt);
    void ShutDown();
    void EnterEndless();
    // The scene controller, found once and then held by handle.
    Main* SceneMain() const;
    // A page's first frame: the start screen with the level's label, drawn before the
    // frame that builds the level. False when there is nothing to draw it with.
    bool DrawStartScreen();
    // Why the game has no level to play, or empty.
    std::string Unplayable() const;
    // Writes the progress of a player who cleared the levels before `level` (1-based).
    bool StartAtLevel(int level, std::string& error);
    // Measures how the player's upright number faced the camera this frame.
    void CheckPlayerLabel();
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
    ScreenNotice _pauseNotice{"PauseNotice", ScreenNotice::Place::Middle};
    std::unique_ptr<LevelHotReload> _devReload;  // --dev: edited levels and materials
    ScreenNotice _reloadNotice{"ReloadNotice", ScreenNotice::Place::Bottom};
    mutable platform::ObjectHandle _main;
    bool _pressedOnMessage = false;
    DeathWatch _deathWatch;
    FramingWatch _framingWatch;
    int _labelFrames = 0;
    float _labelWorstDeg = 0;
    std::unique_ptr<nlohmann::json> _summary;  // null until a run ends
    struct StartPoint {
        int level = 0;
        int gaugeLevel = 0;
        int gaugeExp = 0;
    };
    std::optional<StartPoint> _start;  // where --start-level put the run
};

}  // namespace tumblix
