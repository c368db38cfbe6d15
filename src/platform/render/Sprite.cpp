/*
 * Builds sprites that span a whole texture, and keeps those loaded by path in a map that holds
 * them until the program ends.
 */
#include "platform/render/Sprite.h"

#include <map>

namespace platform {

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture, std::string name) {
    auto s = std::make_shared<Sprite>();
    s->name = name.empty() && texture ? texture->name : std::move(name);
    if (texture)
        s->rect = {0, 0, static_cast<float>(texture->width()),
                   static_cast<float>(texture->height())};
    // Moved last, since the name and rect above read the texture.
    s->texture = std::move(texture);
    return s;
}

std::shared_ptr<Sprite> Sprite::Load(const std::string& resourcePath) {
    static std::map<std::string, std::shared_ptr<Sprite>> cache;
    if (auto it = cache.find(resourcePath); it != cache.end()) return it->second;
    auto tex = Texture::Load(resourcePath);
    // A failure is not cached, so the next call tries again.
    if (!tex) return nullptr;
    // "Sprites/finger" is named "finger"; without a slash, npos + 1 is 0 and the whole path stays.
    auto s = Create(tex, resourcePath.substr(resourcePath.find_last_of('/') + 1));
    cache[resourcePath] = s;
    return s;
}

}  // namespace platform
