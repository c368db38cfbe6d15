// Whole-game figures, each measured by running the real program once:
//   - headless level 1 with the autoplayer on one core: simulated seconds per wall second
//     (goal at least 100);
//   - a window under Xvfb (Mesa's software renderer) at 540 x 960, 600 frames of play
//     without a frame limit: median and 99th-percentile frame time (goals 8 and 16 ms);
//   - start-up to the first rendered frame (goal under 400 ms) and peak resident memory
//     during a level (goal under 150 MB).
// Build the release tree first: figures from a debug build mean little.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

namespace {

nlohmann::json RunJson(const std::string& cmd) {
    std::string out;
    FILE* p = popen((cmd + " 2>/dev/null").c_str(), "r");
    if (!p) return nullptr;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    pclose(p);
    auto brace = out.find('{');
    return brace == std::string::npos ? nlohmann::json()
                                      : nlohmann::json::parse(out.substr(brace), nullptr, false);
}

std::string TempDir() {
    char t[] = "/tmp/tumblix-bench-XXXXXX";
    const char* d = mkdtemp(t);
    return d ? d : "/tmp";
}

const char* Verdict(bool ok) { return ok ? "met" : "missed"; }

}  // namespace

int main() {
    std::string bin = TUMBLIX_BIN;
    bool haveTaskset = std::system("command -v taskset >/dev/null 2>&1") == 0;

    std::string d1 = TempDir();
    auto sim = RunJson(std::string(haveTaskset ? "taskset -c 0 " : "") + "'" + bin +
                       "' --headless --autoplay --levels 1 --seconds 120 --data-dir " + d1);
    if (sim.is_object()) {
        double ratio = sim.value("ratio", 0.0);
        std::printf("headless level 1 (autoplay%s): %.1f simulated s in %.2f wall s = %.0fx (goal >= 100x): %s\n",
                    haveTaskset ? ", one core" : "", sim.value("simulatedSeconds", 0.0),
                    sim.value("wallSeconds", 0.0), ratio, Verdict(ratio >= 100));
    } else {
        std::printf("headless run failed\n");
    }

    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) {
        std::printf("window run skipped: xvfb-run is not installed\n");
        return 0;
    }
    std::string d2 = TempDir();
    auto win = RunJson("xvfb-run -a -s '-screen 0 1280x1024x24' '" + bin +
                       "' --autoplay --uncapped --frames 601 --data-dir " + d2);
    if (!win.is_object() || !win.contains("frameMs")) {
        std::printf("window run failed\n");
        return 1;
    }
    double median = win["frameMs"]["median"], p99 = win["frameMs"]["p99"];
    std::printf("window 540x960 under Xvfb, 600 frames: median %.2f ms (goal <= 8): %s, p99 %.2f ms (goal <= 16): %s\n",
                median, Verdict(median <= 8), p99, Verdict(p99 <= 16));
    double startup = win.value("startupMs", 0.0), rss = win.value("peakRssMb", 0.0);
    std::printf("start-up to first frame: %.0f ms (goal < 400): %s\n", startup, Verdict(startup < 400));
    std::printf("peak resident memory: %.1f MB (goal < 150): %s\n", rss, Verdict(rss < 150));
    return 0;
}
