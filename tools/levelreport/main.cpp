// Plays every level of a level table alone, N times, headless with the autoplayer, and
// writes report.md and report.svg into the output folder. The curve of the shipped table
// is kept in docs/levels (--runs 3) and docs/levels/gauge0 (--runs 3 --gauge 0: a player
// without the power gauge's help, who meets the walls as they were drawn).
//   levelreport --out DIR [--runs N] [--table NAME] [--gauge G] [--seconds S]
//               [--tumblix BIN] [--assets DIR]
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "levelreport/LevelReport.h"
#include "platform/store/KeyValueStore.h"

namespace fs = std::filesystem;

namespace {

int Usage(const std::string& message) {
    if (!message.empty()) std::cerr << "levelreport: " << message << "\n";
    std::cerr
        << "usage: levelreport --out DIR [--runs N] [--table NAME] [--gauge G] [--seconds S]\n"
           "                   [--tumblix BIN] [--assets DIR]\n"
           "Plays each level of LevelTables/NAME (default 210623) alone N times (default 3)\n"
           "with the autoplayer and writes DIR/report.md and DIR/report.svg. The power gauge\n"
           "starts at G (default: the level's index, a row per level cleared before it, up\n"
           "to the last row of the gauge's table);\n"
           "each run stops after S simulated seconds (default 600).\n";
    return 2;
}

bool WholeNumber(const char* text, int min, int& out) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (!end || end == text || *end || v < min || v > 1000000) return false;
    out = static_cast<int>(v);
    return true;
}

bool WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out.flush());
}

// Quotes for the shell; every path here is passed as one single-quoted word.
std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

bool SeedGauge(const fs::path& dataDir, int gauge) {
    if (::setenv("TUMBLIX_DATA_DIR", dataDir.c_str(), 1) != 0) return false;
    platform::KeyValueStore::ResetShared();
    platform::KeyValueStore::Shared().SetInt("powerGaugeLevel", gauge);
    platform::KeyValueStore::Shared().Flush();
    platform::KeyValueStore::ResetShared();
    return true;
}

nlohmann::json RunGame(const std::string& command) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return nlohmann::json();
    std::string out;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), n);
    ::pclose(pipe);
    return nlohmann::json::parse(out, nullptr, false);
}

}  // namespace

int main(int argc, char** argv) {
    std::string out, table = "210623", bin = TUMBLIX_DEFAULT_BIN, assets = TUMBLIX_SOURCE_ASSETS;
    int runs = 3, gauge = -1, seconds = 600;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (a == "--help" || a == "-h") {
            Usage("");
            return 0;
        } else if (a == "--out") {
            if (!(v = value())) return Usage("--out needs a folder");
            out = v;
        } else if (a == "--table") {
            if (!(v = value())) return Usage("--table needs a name");
            table = v;
        } else if (a == "--tumblix") {
            if (!(v = value())) return Usage("--tumblix needs the game's program");
            bin = v;
        } else if (a == "--assets") {
            if (!(v = value())) return Usage("--assets needs a folder");
            assets = v;
        } else if (a == "--runs") {
            if (!(v = value()) || !WholeNumber(v, 1, runs))
                return Usage("--runs takes a number from 1");
        } else if (a == "--gauge") {
            if (!(v = value()) || !WholeNumber(v, 0, gauge))
                return Usage("--gauge takes a number from 0");
        } else if (a == "--seconds") {
            if (!(v = value()) || !WholeNumber(v, 1, seconds))
                return Usage("--seconds takes a number from 1");
        } else {
            return Usage("unknown argument " + a);
        }
    }
    if (out.empty()) return Usage("no output folder given (--out DIR)");
    for (char c : table)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-')
            return Usage("a table name holds only letters, digits, '_' and '-'");

    std::ifstream tableFile(fs::path(assets) / "LevelTables" / (table + ".json"));
    nlohmann::json levels = nlohmann::json::parse(tableFile, nullptr, false);
    if (levels.is_discarded() || !levels.contains("levels") || !levels["levels"].is_array()) {
        std::cerr << "levelreport: " << assets << "/LevelTables/" << table
                  << ".json is missing or has no \"levels\" list\n";
        return 1;
    }

    std::error_code ec;
    fs::path work = fs::temp_directory_path() / ("levelreport-" + std::to_string(::getpid()));
    fs::remove_all(work, ec);
    fs::create_directories(work / "data", ec);
    fs::copy(assets, work / "assets", fs::copy_options::recursive, ec);
    if (ec) {
        std::cerr << "levelreport: cannot copy " << assets << ": " << ec.message() << "\n";
        return 1;
    }
    fs::create_directories(out, ec);
    if (ec) {
        std::cerr << "levelreport: cannot create " << out << ": " << ec.message() << "\n";
        return 1;
    }

    // The gauge never passes the last row of its experience table.
    int maxGauge = 1000000;
    {
        std::ifstream expFile(fs::path(assets) / "PowerGaugeExpTable.json");
        nlohmann::json exp = nlohmann::json::parse(expFile, nullptr, false);
        if (exp.is_object() && exp.contains("expTablesList") && exp["expTablesList"].is_array() &&
            !exp["expTablesList"].empty())
            maxGauge = static_cast<int>(exp["expTablesList"].size()) - 1;
    }

    std::vector<levelreport::LevelTally> tallies;
    int errors = 0;
    for (size_t i = 0; i < levels["levels"].size(); ++i) {
        const nlohmann::json& name = levels["levels"][i];
        levelreport::LevelTally tally;
        tally.name = name.is_string() ? name.get<std::string>() : name.dump();
        // The game always opens the default table: it holds this one level alone.
        nlohmann::json alone = {{"levels", nlohmann::json::array({name})}};
        if (!WriteFile(work / "assets" / "LevelTables" / "210623.json", alone.dump())) {
            std::cerr << "levelreport: cannot write the one-level table\n";
            return 1;
        }
        int g = gauge >= 0 ? gauge : std::min(static_cast<int>(i), maxGauge);
        tally.gauge = g;
        bool plainName = !tally.name.empty();
        for (char c : tally.name)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-')
                plainName = false;
        if (plainName) {
            std::ifstream prefabFile(fs::path(assets) / "Prefabs" / "Levels" /
                                     (tally.name + ".json"));
            nlohmann::json prefab = nlohmann::json::parse(prefabFile, nullptr, false);
            std::string error;
            if (!levelreport::LevelReport::ReadContent(tally, prefab, &error))
                std::cerr << "levelreport: " << tally.name << ": " << error << "\n";
        }
        for (int r = 0; r < runs; ++r) {
            fs::path data = work / "data" / (std::to_string(i) + "-" + std::to_string(r));
            fs::create_directories(data, ec);
            if (g > 0 && !SeedGauge(data, g)) {
                std::cerr << "levelreport: cannot seed the power gauge\n";
                return 1;
            }
            std::string cmd = "TUMBLIX_ASSETS=" + Quote((work / "assets").string()) + " " +
                              Quote(bin) + " --headless --autoplay --levels 1 --seconds " +
                              std::to_string(seconds) + " --seed " + std::to_string(r + 1) +
                              " --data-dir " + Quote(data.string()) + " 2>/dev/null";
            std::string error;
            int before = tally.clears;
            if (!levelreport::LevelReport::AddRun(tally, RunGame(cmd), &error)) {
                ++errors;
                std::cerr << "[" << i + 1 << "/" << levels["levels"].size() << "] " << tally.name
                          << " run " << r + 1 << ": " << error << "\n";
                continue;
            }
            std::cerr << "[" << i + 1 << "/" << levels["levels"].size() << "] " << tally.name
                      << " run " << r + 1 << "/" << runs << ": "
                      << (tally.clears > before ? "cleared" : "not cleared") << "\n";
        }
        tallies.push_back(tally);
    }
    fs::remove_all(work, ec);

    std::string title = "Levels of " + table + ", " + std::to_string(runs) + " run" +
                        (runs == 1 ? "" : "s") + " each";
    if (!WriteFile(fs::path(out) / "report.md",
                   levelreport::LevelReport::Markdown(tallies, title)) ||
        !WriteFile(fs::path(out) / "report.svg", levelreport::LevelReport::Svg(tallies, title))) {
        std::cerr << "levelreport: cannot write the report into " << out << "\n";
        return 1;
    }
    std::cerr << "levelreport: wrote " << (fs::path(out) / "report.md").string()
              << " and report.svg"
              << (errors ? " (" + std::to_string(errors) + " runs gave no summary)" : "") << "\n";
    return errors ? 1 : 0;
}
