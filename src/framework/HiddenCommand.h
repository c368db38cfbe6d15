#pragma once
// A secret sequence of taps on a 3 x 3 grid over the screen (1 bottom-left, 9 top-right).
// It watches every pointer event through the event system's hook and takes no hits.
#include <functional>
#include <string>

#include "platform/core/Component.h"

namespace platform {
class Camera;
struct PointerEventData;
enum class PointerEventType;
}  // namespace platform

namespace vantu {

class HiddenCommand : public platform::ComponentT<HiddenCommand> {
public:
    static constexpr const char* kTypeName = "HiddenCommand";

    HiddenCommand() = default;
    HiddenCommand(const HiddenCommand& o);
    ~HiddenCommand() override;

    platform::Camera* camera = nullptr;
    std::string password;
    std::function<void()> onMatch;
    std::string word;
    bool down = false;

    void Start();
    // One pointer event: p is whether a press is held that has not become a drag.
    void OnPointer(bool eligibleForClick, float x, float y);
    void OnPointerEvent(platform::PointerEventType type, const platform::PointerEventData& e);

    void Reflect(platform::FieldVisitor& v) override;
    void Awake() override;
    void OnDestroy() override;

private:
    int _hook = 0;
    bool _started = false;
};

}  // namespace vantu
