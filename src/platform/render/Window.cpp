/*
 * Opens an SDL window with a GL context, feeds SDL events through the pause logic to the sink, and
 * swaps frames. Window events set the focus and minimised flags, SetHidden the third; UpdatePause
 * combines them, and SetPaused reports changes only. Drawable sizes go to Screen after creation,
 * resizes and full-screen switches. Without an SDL window, polling, swapping and resizing do
 * nothing, and Screen keeps the size given to Create.
 */
#include "platform/render/Window.h"

#include <SDL2/SDL.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/render/Screen.h"

namespace platform {

namespace {
Window* gCurrent = nullptr;
}

Window* Window::Current() { return gCurrent; }

std::unique_ptr<Window> Window::Create(int width, int height, const std::string& title,
                                       bool headless, std::string* error) {
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<Window> w(new Window());
    gCurrent = w.get();
    if (headless) {
        Screen::SetSize(width, height);
        return w;
    }
    // Shared exit for failures after this point: reports the reason and withdraws gCurrent, since
    // w is destroyed when Create returns.
    auto fail = [&](const std::string& why) -> std::unique_ptr<Window> {
        if (error) *error = why;
        Log::Error("Window: " + why);
        if (gCurrent == w.get()) gCurrent = nullptr;
        return nullptr;
    };
    SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return fail(std::string("cannot start video: ") + SDL_GetError());
#ifdef __EMSCRIPTEN__
    // GL attributes must be set before SDL_CreateWindow, which uses them to choose the window's
    // format. ES 3.0 is the level WebGL 2 offers.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
#else
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
#endif
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    w->_window = SDL_CreateWindow(
        title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
        SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!w->_window) return fail(std::string("cannot open a window: ") + SDL_GetError());
    w->_context = SDL_GL_CreateContext(w->_window);
    if (!w->_context) {
        // The reason is taken before the window is destroyed, as further SDL calls may replace the
        // error text. Clearing _window keeps the destructor from destroying it twice.
        std::string why = std::string("no OpenGL 3.3 context: ") + SDL_GetError();
        SDL_DestroyWindow(w->_window);
        w->_window = nullptr;
        return fail(why);
    }
    // SDL returns 0 when the interval was accepted; otherwise Swap does its own pacing.
    w->_vsync = SDL_GL_SetSwapInterval(1) == 0;
    w->UpdateSize();
    float ddpi = 0;
    // If the display gives no dpi, Screen keeps the value it had.
    if (SDL_GetDisplayDPI(0, &ddpi, nullptr, nullptr) == 0 && ddpi > 0) Screen::SetDpi(ddpi);
    return w;
}

Window::~Window() {
    // The context goes before the window it was made for.
    if (_context) SDL_GL_DeleteContext(_context);
    if (_window) SDL_DestroyWindow(_window);
    if (gCurrent == this) gCurrent = nullptr;
}

int Window::drawableWidth() const {
    if (!_window) return Screen::width();
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(_window, &w, &h);
    return w;
}

int Window::drawableHeight() const {
    if (!_window) return Screen::height();
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(_window, &w, &h);
    return h;
}

// Only the browser build can take a scale; elsewhere this returns false. Setting the present scale
// again succeeds without a resize.
bool Window::SetBackingScale(float scale) {
#ifdef __EMSCRIPTEN__
    if (!_window) return false;
    if (scale == _backingScale) return true;
    _backingScale = scale;
    // The page's pixel ratio (web/pixel_ratio.js) takes the scale; SDL reads it again when
    // given the same size, and sizes the canvas's backing store by it.
    EM_ASM({ if (Module.tumblixWeb) Module.tumblixWeb.backingScale = $0; }, scale);
    int w = 0, h = 0;
    SDL_GetWindowSize(_window, &w, &h);
    SDL_SetWindowSize(_window, w, h);
    UpdateSize();
    return true;
#else
    (void)scale;
    return false;
#endif
}

// Uses the drawable's pixels, not the window's points: on a display with two pixels per point, 540
// points wide gives 1080.
void Window::UpdateSize() {
    if (_window) Screen::SetSize(drawableWidth(), drawableHeight());
}

void Window::SetPaused(bool paused) {
    if (paused == _paused) return;
    // Stored before the callback runs, so a callback that asks paused() sees the new state.
    // Repeated requests for the same state stop above, so several reasons to be away notify once.
    _paused = paused;
    if (_onPause) _onPause(paused);
}

void Window::ToggleFullScreen() {
    if (!_window) return;
    // SDL's desktop flag includes the plain full-screen bit, so a non-zero result covers both
    // modes.
    bool full = (SDL_GetWindowFlags(_window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (SDL_SetWindowFullscreen(_window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
        Log::Warning(std::string("Window: full screen switch failed: ") + SDL_GetError());
    Screen::SetFullScreenFlag(!full);
    UpdateSize();
}

void Window::PollEvents() {
    if (!_window) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) HandleEvent(e);
}

void Window::SetHidden(bool hidden) {
    _hidden = hidden;
    UpdatePause();
}

void Window::UpdatePause() {
    // Away pauses at once; coming back leaves the game paused until the player acts.
    const bool away = _focusLost || _minimised || _hidden;
    // With _holdPause set, losing focus pauses and regaining it calls nothing, so the game stays
    // paused. With it clear, regaining focus passes false and resumes.
    if (away || !_holdPause) SetPaused(away);
}

namespace {
bool IsResumePress(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN:
            // Repeats from a key held down do not count as a new press.
            return !e.key.repeat;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_FINGERDOWN:
        case SDL_CONTROLLERBUTTONDOWN:
            return true;
        default:
            return false;
    }
}
}  // namespace

// The order matters: window flags and pause state are updated first, then a press made while
// paused is consumed, and only then do F11 and the sink get the event. Other events, such as
// releases, still reach the sink while paused.
void Window::HandleEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            _quit = true;
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED:
                    UpdateSize();
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    _focusLost = true;
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    _focusLost = false;
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                    _minimised = true;
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN:
                    _minimised = false;
                    break;
                default:
                    break;
            }
            // Runs after any window event, even a resize; SetPaused ignores an unchanged state.
            UpdatePause();
            break;
        default:
            break;
    }
    if (_paused && IsResumePress(e)) {
        // The press that wakes the game is not also a tap on it (nor F11).
        if (!_focusLost && !_minimised && !_hidden) SetPaused(false);
        // Also taken when the window is still away: the press is dropped and the pause stays.
        return;
    }
    if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F11 && !e.key.repeat)
        ToggleFullScreen();
    if (_sink) _sink(e);
}

// _vsync is left alone, so a window that started with vsync gets no delay from Swap either and
// runs unpaced.
void Window::DisableSwapWait() {
    if (_window) SDL_GL_SetSwapInterval(0);
}

void Window::Swap() {
    if (!_window) return;
    SDL_GL_SwapWindow(_window);
#ifdef __EMSCRIPTEN__
    // The browser calls each frame on its own refresh; waiting here would only stall it.
    return;
#endif
    // Without vsync, hold the frame to the target rate so the CPU does not spin.
    int fps = Time::targetFrameRate();
    if (!_vsync && fps > 0) {
        double now =
            SDL_GetPerformanceCounter() / static_cast<double>(SDL_GetPerformanceFrequency());
        // Time left until one frame period after the last swap. At 60 fps, 10 ms after that swap,
        // about 6.67 ms remain and the cast delays 6. A late frame gives a negative wait and no
        // delay, and the upper bound keeps any delay below a second.
        double wait = _lastSwap + 1.0 / fps - now;
        if (wait > 0 && wait < 1) SDL_Delay(static_cast<Uint32>(wait * 1000));
        // Read again after the delay, so the next period starts from the end of this wait.
        _lastSwap =
            SDL_GetPerformanceCounter() / static_cast<double>(SDL_GetPerformanceFrequency());
    }
}

}  // namespace platform
