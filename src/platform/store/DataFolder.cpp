/*
 * Takes the data folder from the first environment variable that gives a usable value, and creates
 * it only when asked through Ensure.
 */
#include "platform/store/DataFolder.h"

#include <cstdlib>
#include <system_error>

#include "platform/core/Log.h"

namespace platform {
namespace {
// A variable set to nothing counts as unset, so an empty HOME moves on to the next choice instead
// of producing a relative path.
const char* NonEmptyEnv(const char* name) {
    const char* v = std::getenv(name);
    return (v && *v) ? v : nullptr;
}
}  // namespace

std::filesystem::path DataFolder::Path() {
    if (const char* dir = NonEmptyEnv("TUMBLIX_DATA_DIR")) return std::filesystem::path(dir);
    // Relative XDG paths are invalid by the base-directory rules and are ignored.
    if (const char* xdg = NonEmptyEnv("XDG_DATA_HOME"); xdg && xdg[0] == '/')
        return std::filesystem::path(xdg) / "tumblix";
    if (const char* home = NonEmptyEnv("HOME"))
        return std::filesystem::path(home) / ".local" / "share" / "tumblix";
    return std::filesystem::current_path() / "tumblix-data";
}

std::filesystem::path DataFolder::Ensure() {
    std::filesystem::path p = Path();
    // With an error_code a failure is logged rather than thrown, and the caller still gets the
    // path.
    std::error_code ec;
    std::filesystem::create_directories(p, ec);
    if (ec) Log::Error("DataFolder: cannot create " + p.string() + ": " + ec.message());
    return p;
}

}  // namespace platform
