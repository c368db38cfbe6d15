// Whole-game figures, each measured by running the real program:
//   - headless level 1 with the autoplayer on one core: simulated seconds per wall second
//     (goal at least 100), the median of three runs;
//   - a window under Xvfb (Mesa's software renderer) at 540 x 960, 600 frames of play
//     without a frame limit: median and 99th-percentile frame time (goals 8 and 16 ms);
//   - start-up to the first rendered frame (goal under 400 ms) and peak resident memory
//     during a level (goal under 150 MB).
// Build the release tree first: figures from a debug build mean little.
#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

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

// Idle ticks per CPU from /proc/stat; empty where there is none.
std::vector<long long> IdleTicks() {
    std::vector<long long> idle;
    std::ifstream in("/proc/stat");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("cpu", 0) != 0 || line.size() < 4 || !std::isdigit(line[3])) continue;
        std::istringstream f(line.substr(line.find(' ')));
        long long v[5] = {};
        for (long long& x : v) f >> x;
        idle.push_back(v[3] + v[4]);  // idle and waiting for I/O
    }
    return idle;
}

// The core that was idle longest over a fifth of a second: on a shared machine a core other
// work is using would measure that work as much as the game.
int IdlestCore() {
    auto a = IdleTicks();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    auto b = IdleTicks();
    int best = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (b[i] - a[i] > b[best] - a[best]) best = static_cast<int>(i);
    return best;
}

}  // namespace

int main() {
    std::string bin = TUMBLIX_BIN;
    bool haveTaskset = std::system("command -v taskset >/dev/null 2>&1") == 0;

    // Three runs from fresh data folders, each on the core idlest just before it; the median
    // stands for the game, the others show how much the machine moved under it.
    std::vector<nlohmann::json> sims;
    for (int run = 0; run < 3; ++run) {
        std::string pin =
            haveTaskset ? "taskset -c " + std::to_string(IdlestCore()) + " " : std::string();
        std::string dir = TempDir();
        auto sim = RunJson(pin + "'" + bin + "' --headless --autoplay --levels 1 --seconds 120 " +
                           "--data-dir " + dir);
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
        if (!sim.is_object()) {
            std::printf("headless run failed\n");
            sims.clear();
            break;
        }
        sims.push_back(sim);
    }
    if (!sims.empty()) {
        std::sort(sims.begin(), sims.end(), [](const nlohmann::json& a, const nlohmann::json& b) {
            return a.value("ratio", 0.0) < b.value("ratio", 0.0);
        });
        const nlohmann::json& mid = sims[1];
        double ratio = mid.value("ratio", 0.0);
        std::printf(
            "headless level 1 (autoplay%s, median of 3): %.1f simulated s in %.2f wall s = "
            "%.0fx (runs %.0fx to %.0fx) (goal >= 100x): %s\n",
            haveTaskset ? ", one core" : "", mid.value("simulatedSeconds", 0.0),
            mid.value("wallSeconds", 0.0), ratio, sims.front().value("ratio", 0.0),
            sims.back().value("ratio", 0.0), Verdict(ratio >= 100));
    }

    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) {
        std::printf("window run skipped: xvfb-run is not installed\n");
        return 0;
    }
    std::string d2 = TempDir();
    auto win = RunJson("xvfb-run -a -s '-screen 0 1280x1024x24' '" + bin +
                       "' --autoplay --uncapped --frames 601 --data-dir " + d2);
    std::error_code ignored;
    std::filesystem::remove_all(d2, ignored);
    if (!win.is_object() || !win.contains("frameMs")) {
        std::printf("window run failed\n");
        return 1;
    }
    double median = win["frameMs"]["median"], p99 = win["frameMs"]["p99"];
    std::printf(
        "window 540x960 under Xvfb, 600 frames: median %.2f ms (goal <= 8): %s, p99 %.2f ms (goal "
        "<= 16): %s\n",
        median, Verdict(median <= 8), p99, Verdict(p99 <= 16));
    double startup = win.value("startupMs", 0.0), rss = win.value("peakRssMb", 0.0);
    std::printf("start-up to first frame: %.0f ms (goal < 400): %s\n", startup,
                Verdict(startup < 400));
    std::printf("peak resident memory: %.1f MB (goal < 150): %s\n", rss, Verdict(rss < 150));
    return 0;
}
