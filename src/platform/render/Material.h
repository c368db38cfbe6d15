#pragma once
// Surface description shared by renderers: a shader ("Lit" or "Unlit"), named colour
// properties (_Color, _BaseColor, _EmissionColor, ...), a main texture and a blend mode.
#include <map>
#include <memory>
#include <string>

#include "platform/core/Math.h"
#include "platform/render/Texture.h"

namespace platform {

class Material {
public:
    Material() = default;
    explicit Material(std::string name, std::string shader = "Lit");

    std::string name;
    std::string shader = "Lit";
    std::shared_ptr<Texture> mainTexture;
    bool transparent = false;
    // Drawn with the error colour because its asset or shader was unusable.
    bool isFallback = false;

    // Surface patterns drawn in the shader, off unless the content asks for them. They only
    // shade the colour a little, so the palette's contrasts hold.
    struct Marks {
        bool on = false;
        float spacing = 0.1f;    // between bands across the surface, in its v coordinate
        float strength = 0.07f;  // how much darker a band is
        float lineWidth = 0.02f;  // of the dashed line along the middle (u = 0); 0: none
    } marks;
    struct Waves {
        bool on = false;
        float scale = 0.25f;     // ripples per world unit
        float speed = 1.0f;      // per second of the renderer's frame clock
        float strength = 0.08f;  // brightness swing either way
    } waves;

    // _Color and _BaseColor are one tint: setting either sets both, as shaders read one.
    Color GetColor(const std::string& prop) const;
    void SetColor(const std::string& prop, Color c);
    bool HasProperty(const std::string& prop) const;
    Color color() const { return GetColor("_Color"); }
    void SetColor(Color c) { SetColor("_Color", c); }
    const std::map<std::string, Color>& colors() const { return _colors; }

    bool lit() const { return shader != "Unlit"; }
    // The tint used for drawing, emission added by the lit shader.
    Color tint() const;
    Color emission() const;

    std::shared_ptr<Material> Clone() const { return std::make_shared<Material>(*this); }
    // Magenta, unlit: what a broken material draws as.
    static std::shared_ptr<Material> ErrorMaterial();

private:
    std::map<std::string, Color> _colors{{"_Color", {1, 1, 1, 1}}};
};

}  // namespace platform
