/*
 * Runs a frame for a scene, with a GL back end or without one. Render sets the backing scale,
 * passes the drawable size to Screen, steps the particles, gathers the overlay, draws, and finally
 * runs the end-of-frame callbacks. A headless renderer has no _gl: it still steps particles and
 * runs callbacks, but draws nothing and its pixel reads return false. The current renderer and the
 * overlay collector are shared by all instances.
 */
#include "platform/render/Renderer.h"

#include <epoxy/gl.h>
#include <stb/stb_image_write.h>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/render/gl/GlRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/Screen.h"
#include "platform/render/Window.h"

namespace platform {

namespace {
Renderer* gCurrent = nullptr;
Renderer::OverlayCollector gOverlay;
}  // namespace

Renderer::~Renderer() {
    // Clears the pointer only if it is this renderer's, so destroying an older one leaves a newer
    // current one in place.
    if (gCurrent == this) gCurrent = nullptr;
}

Renderer* Renderer::Current() { return gCurrent; }
void Renderer::MakeCurrent() { gCurrent = this; }

void Renderer::SyncScreenSize() {
    if (_window && !_window->headless())
        Screen::SetSize(_window->drawableWidth(), _window->drawableHeight());
}

void Renderer::SetOverlayCollector(OverlayCollector collector) { gOverlay = std::move(collector); }

std::unique_ptr<Renderer> Renderer::Create(Window* window) {
    if (!window || window->headless()) return CreateHeadless(Screen::width(), Screen::height());
    std::unique_ptr<Renderer> r(new Renderer());
    r->_window = window;
    r->_gl = std::make_unique<GlRenderer>();
    if (!r->_gl->Init()) {
        Log::Error("Renderer: the GL back end could not start");
        return nullptr;
    }
    Log::Info(std::string("Renderer: ") + reinterpret_cast<const char*>(glGetString(GL_RENDERER)) +
              " / " + reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    // Set only after Init succeeds, so a failed start leaves the previous renderer current.
    gCurrent = r.get();
    return r;
}

std::unique_ptr<Renderer> Renderer::CreateHeadless(int width, int height) {
    std::unique_ptr<Renderer> r(new Renderer());
    Screen::SetSize(width, height);
    gCurrent = r.get();
    return r;
}

void Renderer::Render(Scene& scene) {
    _stats = {};
    // A scene drawn small and stretched by the renderer still fills every window pixel in
    // the copy, the overlay and the page's compositing; a smaller backing store spares them.
    _windowTakesScale =
        _window && _window->SetBackingScale(QualitySettings::activePreset().renderScale);
    // Comes after the backing scale is set, because that can change the drawable size read here.
    SyncScreenSize();
    try {
        // Particle clocks run in both back ends so effects behave the same headless.
        int frame = Time::frameCount();
        float dt = Time::deltaTime();
        // StepFrame ignores a frame number it has just seen, so rendering twice in a frame does
        // not advance the particles twice.
        for (ParticleSystem* ps : scene.CachedObjectsOfType<ParticleSystem>())
            if (ps->enabled()) ps->StepFrame(frame, dt);
        std::vector<ScreenQuad> overlay;
        // Nothing to draw headless; the overlay is only gathered for the GL back end.
        if (gOverlay && _gl) gOverlay(scene, overlay);
        if (_gl) _gl->Draw(scene, *this, _stats, overlay);
    } catch (const std::exception& e) {
        Log::Exception(e, "Renderer::Render");
    }
    // Taking the list first lets a callback request another one without disturbing this loop; the
    // new request waits for the next Render. The clear is needed because a moved-from vector has
    // no guaranteed content.
    auto callbacks = std::move(_endOfFrame);
    _endOfFrame.clear();
    for (auto& cb : callbacks) {
        // Each callback has its own try, so one that throws does not stop the rest. They run even
        // when drawing threw.
        try {
            cb();
        } catch (const std::exception& e) {
            Log::Exception(e, "Renderer end of frame");
        }
    }
}

void Renderer::RequestEndOfFrame(std::function<void()> callback) {
    // Calling an empty std::function would throw, so it is not queued.
    if (callback) _endOfFrame.push_back(std::move(callback));
}

bool Renderer::ReadPixels(std::vector<uint8_t>& out, int& width, int& height, bool withAlpha) {
    if (!_gl) return false;
    SyncScreenSize();
    return _gl->ReadPixels(out, width, height, withAlpha);
}

bool Renderer::ReadTextureScaled(Texture& texture, int width, int height,
                                 std::vector<uint8_t>& out) {
    if (!_gl) return false;
    return _gl->ReadTextureScaled(texture, width, height, out);
}

bool Renderer::SaveScreenshot(const std::string& pngPath) {
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    if (!ReadPixels(px, w, h, true)) return false;
    // The flip flag is global to stb, so it is put back to 0 for other writers. While set, the
    // buffer's last row becomes the top of the image.
    stbi_flip_vertically_on_write(1);
    // Four channels match the alpha requested above, and the stride is w * 4 bytes: 3200 for a
    // width of 800.
    bool ok = stbi_write_png(pngPath.c_str(), w, h, 4, px.data(), w * 4) != 0;
    stbi_flip_vertically_on_write(0);
    if (!ok) Log::Error("Screenshot could not be written: " + pngPath);
    return ok;
}

}  // namespace platform
