#pragma once
#include "platform/ui/PointerEventData.h"

namespace platform {

// Implemented by components that take this pointer event.
class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(const PointerEventData& e) = 0;
};

}  // namespace platform
