#pragma once
// The game window: portrait by default, resizable, high-DPI aware, F11 toggles full
// screen. Focus loss, minimising or a hidden page raises the pause notification once; the
// resume comes with the first tap, click, key or pad button once the window is back, and
// that press goes no further. In headless mode nothing is opened and PollEvents only keeps
// the size.
#include <functional>
#include <memory>
#include <string>

union SDL_Event;
struct SDL_Window;

namespace platform {

class Window {
public:
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Null and the reason in error when no GL 3.3 window can be made.
    static std::unique_ptr<Window> Create(int width, int height, const std::string& title,
                                          bool headless, std::string* error = nullptr);

    bool headless() const { return _window == nullptr; }
    // Handles window events and hands every SDL event to the event sink (input).
    void PollEvents();
    // One event as PollEvents handles it.
    void HandleEvent(const SDL_Event& e);
    // The page holding the game was hidden or shown (a browser tab).
    void SetHidden(bool hidden);
    // False: coming back resumes at once (nobody is at the controls to press anything).
    void SetHoldPause(bool hold) { _holdPause = hold; }
    void Swap();
    void ToggleFullScreen();
    bool quitRequested() const { return _quit; }
    void RequestQuit() { _quit = true; }
    bool paused() const { return _paused; }
    bool vsync() const { return _vsync; }
    // Stops waiting for the display's refresh at each swap (runs that measure a frame's own
    // cost); vsync() keeps telling what the window started with.
    void DisableSwapWait();

    void SetEventSink(std::function<void(const SDL_Event&)> sink) { _sink = std::move(sink); }
    void SetPauseCallback(std::function<void(bool paused)> cb) { _onPause = std::move(cb); }

    // Draws into scale times the display's pixels per point, which the display stretches,
    // where it can (the page's canvas); false where the renderer must scale the scene itself.
    bool SetBackingScale(float scale);

    int drawableWidth() const;
    int drawableHeight() const;
    SDL_Window* sdlWindow() const { return _window; }
    void* glContext() const { return _context; }

    // The current window (the last created); null when none.
    static Window* Current();

private:
    Window() = default;
    void UpdateSize();
    void SetPaused(bool paused);
    void UpdatePause();

    SDL_Window* _window = nullptr;
    void* _context = nullptr;
    bool _quit = false;
    bool _paused = false;
    bool _vsync = false;
    bool _minimised = false;
    bool _focusLost = false;
    bool _hidden = false;
    bool _holdPause = true;
    double _lastSwap = 0;
    float _backingScale = 1;
    std::function<void(const SDL_Event&)> _sink;
    std::function<void(bool)> _onPause;
};

}  // namespace platform
