// Whole-game figures, each measured by running the real program:
//   - headless level 1 with the autoplayer on one core: simulated seconds per wall second
//     (goal at least 100), the median of three runs;
//   - headless over 10 and 30 levels, the phases between levels included (goal for 30 at
//     least 150), one run each on the idlest core;
//   - a window under Xvfb (Mesa's software renderer), 600 frames of autoplay without a frame
//     limit on levels 1, 11 and 30 and in the endless mode, at 540 x 960 and 1280 x 720, one
//     line per driver thread count: median and 99th-percentile frame time and CPU time of all
//     threads per frame. Goals at 540 x 960: one thread median 16.7 and p99 25 ms, four
//     threads median 8 and p99 12 ms, the game's default CPU 12 ms a frame; 1280 x 720 may
//     take 1.6 times as much. Levels 11 and 30 are played from a copy of the asset folder
//     whose level table holds that level alone;
//   - start-up to the first rendered frame (goal under 400 ms) and peak resident memory
//     during level 1 in the window at 540 x 960 (goal at most 100 MB).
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

// An asset folder that links to every entry of the game's but holds a level table of `level`
// alone, so the game starts there; empty when it cannot be made.
std::string OneLevelAssets(const std::string& level) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path src = TUMBLIX_SOURCE_ASSETS, dir = TempDir();
    for (const auto& e : fs::directory_iterator(src, ec))
        if (e.path().filename() != "LevelTables") fs::create_directory_symlink(e.path(), dir / e.path().filename(), ec);
    fs::create_directories(dir / "LevelTables", ec);
    for (const auto& e : fs::directory_iterator(src / "LevelTables", ec))
        fs::copy_file(e.path(), dir / "LevelTables" / e.path().filename(), ec);
    std::ofstream(dir / "LevelTables" / "210623.json") << nlohmann::json{{"levels", {level}}}.dump();
    return ec ? std::string() : dir.string();
}

struct WindowCase {
    const char* name;
    std::string args, env;
};

struct Goal {
    const char* threads;  // LP_NUM_THREADS, or empty for the game's default
    double median, p99, cpu;  // 0: no goal
};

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

    // A long run also pays for loading every level and for the scenes between them.
    for (int levels : {10, 30}) {
        std::string pin =
            haveTaskset ? "taskset -c " + std::to_string(IdlestCore()) + " " : std::string();
        std::string dir = TempDir();
        auto run = RunJson(pin + "'" + bin + "' --headless --autoplay --levels " +
                           std::to_string(levels) + " --data-dir " + dir);
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
        if (!run.is_object()) {
            std::printf("headless %d levels: run failed\n", levels);
            continue;
        }
        double ratio = run.value("ratio", 0.0);
        std::string goal = levels == 30 ? std::string(" (goal >= 150x): ") + Verdict(ratio >= 150)
                                        : std::string();
        std::printf("headless %d levels (autoplay%s): %.1f simulated s in %.2f wall s = %.0fx%s\n",
                    levels, haveTaskset ? ", one core" : "", run.value("simulatedSeconds", 0.0),
                    run.value("wallSeconds", 0.0), ratio, goal.c_str());
        std::fflush(stdout);
    }

    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) {
        std::printf("window run skipped: xvfb-run is not installed\n");
        return 0;
    }
    std::vector<WindowCase> cases = {{"level 1", "", ""}};
    std::vector<std::string> cleanup;
    for (const char* level : {"Level11", "Level30"}) {
        std::string dir = OneLevelAssets(level);
        if (dir.empty()) {
            std::printf("%s skipped: cannot make its asset folder\n", level);
            continue;
        }
        cleanup.push_back(dir);
        cases.push_back({level == std::string("Level11") ? "level 11" : "level 30", "",
                         "TUMBLIX_ASSETS='" + dir + "' "});
    }
    cases.push_back({"endless", " --endless", ""});
    const Goal goals[] = {{"1", 16.7, 25, 0}, {"4", 8, 12, 0}, {"", 0, 0, 12}};
    nlohmann::json win;
    bool allMet = true;
    for (const char* size : {"540x960", "1280x720"}) {
        double allowance = std::string(size) == "540x960" ? 1.0 : 1.6;
        for (const WindowCase& c : cases)
            for (const Goal& g : goals) {
                std::string d2 = TempDir();
                std::string threads =
                    *g.threads ? std::string("LP_NUM_THREADS=") + g.threads + " " : "";
                auto run = RunJson(c.env + threads + "xvfb-run -a -s '-screen 0 1280x1024x24' '" +
                                   bin + "' --autoplay --uncapped --frames 601 --size " + size +
                                   c.args + " --data-dir " + d2);
                std::error_code ignored;
                std::filesystem::remove_all(d2, ignored);
                if (!run.is_object() || !run.contains("frameMs")) {
                    std::printf("window %s %s failed\n", size, c.name);
                    allMet = false;
                    continue;
                }
                if (!win.is_object() && !*g.threads) win = run;  // level 1, the game's default
                double median = run["frameMs"]["median"], p99 = run["frameMs"]["p99"];
                double cpu = run.value("cpuMsPerFrame", 0.0);
                std::string verdict;
                bool met = true;
                char buf[160];
                if (g.median > 0) {
                    bool ok = median <= g.median * allowance && p99 <= g.p99 * allowance;
                    std::snprintf(buf, sizeof buf, " (goal median <= %.1f, p99 <= %.1f): %s",
                                  g.median * allowance, g.p99 * allowance, Verdict(ok));
                    met = ok;
                } else {
                    bool ok = cpu <= g.cpu * allowance;
                    std::snprintf(buf, sizeof buf, " (goal cpu <= %.1f): %s", g.cpu * allowance,
                                  Verdict(ok));
                    met = ok;
                }
                verdict = buf;
                allMet = allMet && met;
                std::printf(
                    "window %-8s %-8s LP_NUM_THREADS=%-9s: median %6.2f ms  p99 %6.2f ms  cpu "
                    "%6.2f ms/frame%s\n",
                    size, c.name, *g.threads ? g.threads : "(game's)", median, p99, cpu,
                    verdict.c_str());
                std::fflush(stdout);
            }
    }
    for (const std::string& dir : cleanup) {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    std::printf("frame goals: %s\n", allMet ? "all met" : "not all met");
    if (!win.is_object()) return 1;
    double startup = win.value("startupMs", 0.0), rss = win.value("peakRssMb", 0.0);
    std::printf("start-up to first frame: %.0f ms (goal < 400): %s\n", startup,
                Verdict(startup < 400));
    std::printf("peak resident memory, 540x960 window: %.1f MB (goal <= 100): %s\n", rss,
                Verdict(rss <= 100));
    return 0;
}
