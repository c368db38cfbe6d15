/*
 * Shows and hides the picture by its enabled flag; without an image both calls do nothing.
 */
#include "game/LevelComplete.h"

#include "platform/ui/Image.h"

namespace tumblix {

void LevelComplete::Reflect(platform::FieldVisitor& v) { v("image", image); }

void LevelComplete::Hide() {
    if (image) image->SetEnabled(false);
}

void LevelComplete::Show() {
    if (image) image->SetEnabled(true);
}

}  // namespace tumblix
