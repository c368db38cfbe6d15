#include "platform/store/WebStorage.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

namespace platform {

// The queueing lives in the page (tumblixWeb.sync in the shell) so it outlives a frame.
void WebStorage::Sync() {
    EM_ASM({
        if (Module.tumblixWeb) Module.tumblixWeb.sync();
    });
}

int WebStorage::CompletedSyncs() {
    return EM_ASM_INT({ return Module.tumblixWeb ? Module.tumblixWeb.syncsDone : 0; });
}

bool WebStorage::SyncPending() {
    return EM_ASM_INT({
               const w = Module.tumblixWeb;
               return w && (w.syncRunning || w.syncRequested) ? 1 : 0;
           }) != 0;
}

}  // namespace platform

#else

namespace platform {

void WebStorage::Sync() {}
int WebStorage::CompletedSyncs() { return 0; }
bool WebStorage::SyncPending() { return false; }

}  // namespace platform

#endif
