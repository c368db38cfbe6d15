// Plays every level of a level table alone, from the progress a player has there after
// clearing the ones before (the game's --start-level), with the autoplayer's player model
// at a few skills and several seeds each, headless, and writes report.md and report.svg into
// the output folder. The curve of the shipped table is kept in docs/levels.
//   levelreport --out DIR [--seeds N] [--skills A,B,C] [--table NAME] [--seconds S]
//               [--jobs J] [--tumblix BIN] [--assets DIR]
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "levelreport/LevelReport.h"
#include "progress/Progress.h"

namespace fs = std::filesystem;

namespace {

// Returns 2, the status for a bad command line, so that main can write `return Usage(...)`. An
// empty message prints the help alone.
int Usage(const std::string& message) {
    if (!message.empty()) std::cerr << "levelreport: " << message << "\n";
    std::cerr
        << "usage: levelreport --out DIR [--seeds N] [--skills A,B,C] [--table NAME]\n"
           "                   [--seconds S] [--jobs J] [--tumblix BIN] [--assets DIR]\n"
           "Plays each level of LevelTables/NAME (default 210623) alone, from the save and\n"
           "power gauge of a player who cleared the levels before it, with the autoplayer at\n"
           "each skill (default 0.3,0.6,1) and N seeds (default 8), J games at a time\n"
           "(default 1), and writes DIR/report.md and DIR/report.svg. A run stops after\n"
           "S simulated seconds (default 400).\n";
    return 2;
}

// Accepts a whole text that is a decimal number from `min` to 1000000 and leaves `out` alone
// otherwise. The end == text test refuses an empty text, and a number too large for long is
// clamped by strtol and then fails the upper limit.
bool WholeNumber(const char* text, int min, int& out) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (!end || end == text || *end || v < min || v > 1000000) return false;
    out = static_cast<int>(v);
    return true;
}

// The flush pushes buffered text out before the state is tested, so a full disk is reported as
// well as a file that could not be opened.
bool WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out.flush());
}

// Quotes for the shell; every path here is passed as one single-quoted word.
std::string Quote(const std::string& s) {
    // Nothing is special to the shell inside single quotes except the quote itself, so each one
    // closes the word, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs the command and parses all it printed on stdout. It does not throw on bad output: a pipe
// that cannot be opened gives null and unreadable text a discarded value, and AddRun turns both
// into an error. The exit status is not looked at; the summary alone decides.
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

// Reads a comma-separated list, replacing what `out` held. On false `out` may be partly filled.
bool Skills(const std::string& text, std::vector<double>& out) {
    out.clear();
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, ',');) {
        char* end = nullptr;
        double v = std::strtod(item.c_str(), &end);
        // The range is written as a negated "inside" test so that "nan", which strtod accepts and
        // which fails every comparison, is refused too.
        if (item.empty() || *end || !(v >= 0 && v <= 1)) return false;
        out.push_back(v);
    }
    return !out.empty();
}

// The form in which a skill is handed to the game and named in messages: 0.3 becomes "0.30".
std::string SkillText(double v) {
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    std::string out, table = "210623", bin = TUMBLIX_DEFAULT_BIN, assets = TUMBLIX_SOURCE_ASSETS;
    int seeds = 8, seconds = 400, jobs = 1;
    std::vector<double> skills = {0.3, 0.6, 1.0};
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument and moves `i` past it, so that the loop does not read it as an
        // option; null when the command line ends here.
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
        } else if (a == "--seeds") {
            if (!(v = value()) || !WholeNumber(v, 1, seeds))
                return Usage("--seeds takes a number from 1");
        } else if (a == "--jobs") {
            if (!(v = value()) || !WholeNumber(v, 1, jobs) || jobs > 64)
                return Usage("--jobs takes a number from 1 to 64");
        } else if (a == "--skills") {
            if (!(v = value()) || !Skills(v, skills))
                return Usage("--skills takes numbers from 0 to 1, separated by commas");
        } else if (a == "--seconds") {
            if (!(v = value()) || !WholeNumber(v, 1, seconds))
                return Usage("--seconds takes a number from 1");
        } else {
            return Usage("unknown argument " + a);
        }
    }
    if (out.empty()) return Usage("no output folder given (--out DIR)");
    // The name becomes part of a path, and without '/' and '.' it cannot lead out of the
    // LevelTables folder. The cast is needed because isalnum is undefined for negative char
    // values.
    for (char c : table)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-')
            return Usage("a table name holds only letters, digits, '_' and '-'");

    std::ifstream tableFile(fs::path(assets) / "LevelTables" / (table + ".json"));
    // A file that could not be opened reads as empty text and is discarded by the parser, so one
    // test covers a missing and a broken table.
    nlohmann::json levels = nlohmann::json::parse(tableFile, nullptr, false);
    if (levels.is_discarded() || !levels.contains("levels") || !levels["levels"].is_array()) {
        std::cerr << "levelreport: " << assets << "/LevelTables/" << table
                  << ".json is missing or has no \"levels\" list\n";
        return 1;
    }

    std::error_code ec;
    // The process id keeps reports running at the same time apart; a folder left by an earlier
    // process with the same id is cleared first.
    fs::path work = fs::temp_directory_path() / ("levelreport-" + std::to_string(::getpid()));
    fs::remove_all(work, ec);
    fs::create_directories(work / "data", ec);
    // The games run on a copy of the assets, because the default table is replaced below and the
    // source folder must stay as it is.
    fs::copy(assets, work / "assets", fs::copy_options::recursive, ec);
    if (ec) {
        std::cerr << "levelreport: cannot copy " << assets << ": " << ec.message() << "\n";
        return 1;
    }
    // The game opens the default table: it is the one measured.
    if (!WriteFile(work / "assets" / "LevelTables" / "210623.json", levels.dump())) {
        std::cerr << "levelreport: cannot write the level table\n";
        return 1;
    }
    fs::create_directories(out, ec);
    if (ec) {
        std::cerr << "levelreport: cannot create " << out << ": " << ec.message() << "\n";
        return 1;
    }

    const int count = static_cast<int>(levels["levels"].size());
    // Sized once and never resized afterwards: the workers hold references into it.
    std::vector<levelreport::LevelTally> tallies(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const nlohmann::json& name = levels["levels"][static_cast<size_t>(i)];
        levelreport::LevelTally& tally = tallies[static_cast<size_t>(i)];
        tally.name = name.is_string() ? name.get<std::string>() : name.dump();
        // One tally per skill in the order of `skills`, so that a job's skill number indexes both
        // lists.
        for (double k : skills) tally.skills.push_back({k});
        bool plainName = !tally.name.empty();
        for (char c : tally.name)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-')
                plainName = false;
        // Only a name of plain characters is used as a file name. A level with another name is
        // still played, but its content columns stay at "-".
        if (plainName) {
            std::ifstream prefabFile(fs::path(assets) / "Prefabs" / "Levels" /
                                     (tally.name + ".json"));
            nlohmann::json prefab = nlohmann::json::parse(prefabFile, nullptr, false);
            std::string error;
            // An unreadable prefab is only reported; the level's runs do not depend on this step.
            if (!levelreport::LevelReport::ReadContent(tally, prefab, &error))
                std::cerr << "levelreport: " << tally.name << ": " << error << "\n";
        }
    }

    // `level` and `skill` are indexes from 0, while `seed` counts from 1.
    struct Job {
        int level, skill, seed;
    };
    // Every skill meets the same seeds on every level, so the rates compare like with like. 12
    // levels, 3 skills and 8 seeds make 288 runs.
    std::vector<Job> todo;
    for (int i = 0; i < count; ++i)
        for (int k = 0; k < static_cast<int>(skills.size()); ++k)
            for (int r = 0; r < seeds; ++r) todo.push_back({i, k, r + 1});

    progress::Progress shown("runs", static_cast<int>(todo.size()));
    std::mutex lock;
    // Each worker draws its next job number from this counter, so no job is run twice and a slow
    // game does not hold up the other workers.
    std::atomic<size_t> next{0};
    int done = 0, errors = 0;
    // Runs on every thread of the pool. The job list, the skills and the paths are only read; the
    // tallies, the counters and the progress display are changed under `lock` alone.
    auto worker = [&] {
        for (size_t j; (j = next++) < todo.size();) {
            const Job job = todo[j];
            // A data folder for each job keeps games that run at the same time from sharing a
            // save, and starts each run without what another one left.
            fs::path data = work / "data" / std::to_string(j);
            std::error_code e;
            fs::create_directories(data, e);
            const std::string skill = SkillText(skills[static_cast<size_t>(job.skill)]);
            // --start-level counts from 1 and the job from 0, hence the + 1; AddRun below gets the
            // index from 0. stderr is thrown away, so that the game's messages do not break up the
            // progress line.
            std::string cmd = "TUMBLIX_ASSETS=" + Quote((work / "assets").string()) + " " +
                              Quote(bin) + " --headless --autoplay --levels 1 --start-level " +
                              std::to_string(job.level + 1) + " --skill " + skill +
                              " --seconds " + std::to_string(seconds) + " --seed " +
                              std::to_string(job.seed) + " --data-dir " + Quote(data.string()) +
                              " 2>/dev/null";
            nlohmann::json summary = RunGame(cmd);
            fs::remove_all(data, e);
            // Taken only after the game has ended: holding it during RunGame would let just one
            // game run at a time.
            std::lock_guard<std::mutex> hold(lock);
            levelreport::LevelTally& tally = tallies[static_cast<size_t>(job.level)];
            levelreport::SkillTally& st = tally.skills[static_cast<size_t>(job.skill)];
            std::string error;
            // AddRun does not say how the run went, so the note compares the count of first clears
            // before and after the call.
            int before = st.firstClears;
            std::string note = tally.name + ", skill " + skill + ", seed " +
                               std::to_string(job.seed) + ": ";
            if (!levelreport::LevelReport::AddRun(st, summary, job.level, &error)) {
                ++errors;
                shown.Print("levelreport: " + note + error);
                note += "no summary";
            } else {
                note += st.firstClears > before ? "cleared at once" : "not at once";
                // Each run of a level stores its value here, so the last one to finish sets what
                // the table shows.
                if (summary.contains("start") && summary["start"].contains("gaugeLevel"))
                    tally.gauge = summary["start"]["gaugeLevel"].get<int>();
            }
            shown.Update(++done, note);
        }
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < jobs; ++t) pool.emplace_back(worker);
    // All workers must have ended before the tallies are read without the lock and before the
    // folder they use is removed.
    for (std::thread& t : pool) t.join();
    shown.Finish();
    fs::remove_all(work, ec);

    std::string title = "Levels of " + table + ", " + std::to_string(seeds) + " seed" +
                        (seeds == 1 ? "" : "s") + " per skill";
    // The reports are written even when some runs gave no summary; those runs are missing from the
    // counts, and the exit status becomes 1.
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
