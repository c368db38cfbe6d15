#pragma once
// Where the scene is drawn: the window itself, or a texture (and a multisampled buffer
// resolved into it) that the post pass presents.
namespace platform {

class GlTargets {
public:
    GlTargets() = default;
    GlTargets(const GlTargets&) = delete;
    GlTargets& operator=(const GlTargets&) = delete;
    ~GlTargets();

    // Reads whether the window has a depth buffer; call with the window's framebuffer bound.
    void Init();
    // Sizes the targets to w x h with the active preset's multisampling.
    void Ensure(int w, int h);
    // Without post-processing, scaling or multisampling the scene goes straight to the
    // window: the copy through a texture costs a full-screen pass on software GL.
    bool CanDrawDirect(int w, int h, int windowW, int windowH, bool postProcessing) const;
    // Binds what the scene is drawn into, with a viewport of the target's size.
    void BindScene(bool direct) const;
    // Resolves the multisampled buffer into the scene texture (drawn through a texture only).
    void Resolve(bool direct) const;
    unsigned sceneTexture() const { return _sceneTex; }

    // A 16-bit depth texture of width x height texels as the fbo's only attachment; sampled
    // ones filter and compare (the shadow map), the others are copied from.
    static void DepthTexture(unsigned fbo, unsigned tex, int width, int height, bool sampled);

private:
    bool _windowHasDepth = false;
    unsigned _msFbo = 0, _msColor = 0, _msDepth = 0;
    unsigned _sceneFbo = 0, _sceneTex = 0, _sceneDepth = 0;
    int _targetW = 0, _targetH = 0, _targetSamples = 0;
    int _requestedSamples = 0;  // what the preset asked; _targetSamples is what we got
};

}  // namespace platform
