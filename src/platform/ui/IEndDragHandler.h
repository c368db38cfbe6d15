#pragma once
#include "platform/ui/PointerEventData.h"

namespace platform {

// Implemented by components that take this pointer event.
class IEndDragHandler {
public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(const PointerEventData& e) = 0;
};

}  // namespace platform
