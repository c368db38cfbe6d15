#pragma once
#include "platform/ui/PointerEventData.h"

namespace platform {

// Implemented by components that take this pointer event.
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(const PointerEventData& e) = 0;
};

}  // namespace platform
