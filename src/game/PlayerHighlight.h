#pragma once
// What sets the player's ball apart from the lying balls: an upright copy of its number
// that always faces the camera (the number on the ball itself rolls with it), and a bright
// ring around the ball's outline. Purely visual: it reads the player and the camera after
// they have moved and touches nothing the game's rules see.
#include <memory>
#include <string>

#include "platform/core/Math.h"
#include "platform/core/GameObject.h"

namespace platform {
class Camera;
class TextMesh;
struct MeshData;
}  // namespace platform

namespace tumblix {

class PlayerObj;

class PlayerHighlight {
public:
    // Places the label and the ring for this frame; hides them without a player or camera.
    // The objects are made under `parent` on first use.
    void Follow(platform::GameObject* parent, const PlayerObj* player,
                const platform::Camera* camera);
    void Hide();

    platform::GameObject* label() const;
    platform::GameObject* ring() const;

    // How far a face (its normal along -z, its up along +y) is from facing the eye
    // squarely and upright, in degrees: the larger of the two angles.
    static float FacingErrorDegrees(const platform::GameObject& face,
                                    const platform::Camera& camera);

    // A flat annulus in the xy plane around the origin, its front facing -z.
    static std::shared_ptr<platform::MeshData> RingMesh(float inner, float outer, int segments);

private:
    void Create(platform::GameObject* parent);

    platform::ObjectHandle _root;
    platform::ObjectHandle _label;
    platform::ObjectHandle _ring;
    platform::TextMesh* _text = nullptr;
    std::string _shown;
};

}  // namespace tumblix
