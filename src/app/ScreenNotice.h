#pragma once
// A line of text over the whole game (the pause, a content error), made on first use in
// the current scene and kept across level loads.
#include <string>

#include "platform/core/GameObject.h"

namespace platform {
class Label;
}

namespace tumblix {

class ScreenNotice {
public:
    enum class Place { Middle, Bottom };

    ScreenNotice(std::string name, Place place) : _name(std::move(name)), _place(place) {}

    void Show(const std::string& text);
    void Hide();

private:
    std::string _name;
    Place _place;
    platform::ObjectHandle _root;
    platform::ObjectHandle _label;
};

}  // namespace tumblix
