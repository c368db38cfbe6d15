#include "game/Main.h"

namespace tumblix {

bool Main::infinityMode = false;

}  // namespace tumblix
