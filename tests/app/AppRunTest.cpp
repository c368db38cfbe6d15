/*
 * Runs the built program as a child process and checks what it leaves behind: its exit code, the
 * JSON summary on stdout, its stderr text and the files in its data folder. Tumblix() goes through
 * the shell and returns code and summary, while stderr lands in a log that Slurp reads back. Data
 * folders are temporary: runs that share one test that progress is saved, and runs with separate
 * ones compare a replay with its recording. The option test calls the parser in this process
 * instead, and the window tests need xvfb-run and are skipped without it.
 */
#include <gtest/gtest.h>
#include <stb_image.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/AppOptions.h"
#include "support/TempDir.h"

namespace {

struct RunResult {
    // Stays -1 when the pipe cannot be opened or the command does not exit normally, which matches
    // none of the codes the tests expect.
    int code = -1;
    std::string out;
    // Null when stdout had no brace, a discarded value when the text could not be parsed;
    // is_object() is false for both.
    nlohmann::json summary;
};

// Runs tumblix with the arguments; stdout is kept, stderr goes to a log file.
RunResult Tumblix(const std::string& args, const std::filesystem::path& log, const std::string& prefix = "") {
    // The prefix goes before the quoted program, so it can be an environment assignment or a
    // wrapper such as xvfb-run, and must end in a space. args is pasted as it stands: the shell
    // splits it into words, so callers quote the paths inside it.
    std::string cmd = prefix + "'" + std::string(TUMBLIX_BIN) + "' " + args + " 2>'" + log.string() + "'";
    RunResult r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    // Output has been read to its end by now, so the child cannot be stuck on a full pipe while
    // pclose waits for it. The result is a wait status, and WEXITSTATUS means something only if
    // WIFEXITED holds.
    int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Whatever is printed before the first brace is skipped. With exceptions off, bad JSON gives a
    // discarded value instead of throwing out of the test.
    auto brace = r.out.find('{');
    if (brace != std::string::npos) r.summary = nlohmann::json::parse(r.out.substr(brace), nullptr, false);
    return r;
}

// A file that cannot be opened reads as an empty string, so a search in it finds nothing and the
// check fails with its message. Binary mode keeps the bytes exact for the whole-file comparisons.
std::string Slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Indexes count from 0, so level 1 is index 0. A list absent from the summary arrives as null and
// counts as not having the level; an entry without an index reads as -1 and matches none.
bool HasLevel(const nlohmann::json& list, int index) {
    if (!list.is_array()) return false;
    for (const auto& e : list)
        if (e.value("index", -1) == index) return true;
    return false;
}

TEST(AppRun, BadArgumentsExitWithTwoAndSayWhy) {
    testsupport::TempDir dir;
    // An unknown option, values of the wrong kind or out of range, and an option with its value
    // left off. Skill is tried on both sides of its range, at 1.5 and -0.1.
    for (const char* args : {"--bogus", "--levels 0", "--frame-dt x", "--ab nope", "--seed",
                             "--skill 1.5", "--skill -0.1", "--start-level 0"}) {
        RunResult r = Tumblix(args, dir.path() / "err.txt");
        // Code 2 is for a command line that cannot be accepted as written; the tests below expect
        // 1 when the options parse but the run is refused.
        EXPECT_EQ(r.code, 2) << args;
        EXPECT_NE(Slurp(dir.path() / "err.txt").find("tumblix:"), std::string::npos) << args;
    }
    RunResult help = Tumblix("--help", dir.path() / "err.txt");
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("--autoplay"), std::string::npos);
}

TEST(AppRun, ABrokenRecordingIsRefusedWithItsLine) {
    testsupport::TempDir dir;
    struct Case {
        const char* text;
        const char* expect;
    } cases[] = {
        {"{\"recording\":1,\"frameDt\":\"fast\"}\n", ":1: frameDt"},
        {"{\"recording\":1}\n{\"f\":2.9e57,\"p\":[]}\n", ":2: "},
        {"{\"recording\":1}\n{\"f\":3,\"p\":[[1,\"x\",2]]}\n", ":2: "},
        {"{\"f\":3,\"p\":[]}\n", "is not a recording"},
        {"", "is empty"},
        {"{\"recording\":2}\n{\"f\":3,\"e\":[[\"z\",1]]}\n", ":2: unknown event"},
        {"{\"recording\":2}\n{\"f\":3,\"e\":[[\"d\",1,2]]}\n", ":2: event \"d\" takes 3"},
        {"{\"recording\":2}\n{\"f\":3,\"e\":[]}\n{\"f\":3,\"e\":[]}\n", ":3: frames must come"},
        {"{\"recording\":2}\n{\"end\":5}\n{\"f\":6,\"e\":[]}\n", ":3: nothing may follow"},
        {"{\"recording\":2,\"services\":[]}\n", ":1: services"},
        {"{\"recording\":9}\n", "format 9"},
    };
    for (const Case& c : cases) {
        // The stream is a temporary, so the text is flushed and closed at the end of this
        // statement, before the child opens the file. Truncating keeps the tail of a longer
        // earlier case out of a shorter one.
        std::ofstream(dir.path() / "bad.rec", std::ios::binary | std::ios::trunc) << c.text;
        RunResult r = Tumblix("--headless --replay '" + (dir.path() / "bad.rec").string() +
                                  "' --data-dir '" + dir.path().string() + "'",
                              dir.path() / "err.txt");
        EXPECT_EQ(r.code, 1) << c.text;
        EXPECT_NE(Slurp(dir.path() / "err.txt").find(c.expect), std::string::npos)
            << c.text << "\n" << Slurp(dir.path() / "err.txt");
    }
}

TEST(AppRun, AutoplayClearsTheFirstLevelAndReportsIt) {
    testsupport::TempDir dir;
    RunResult r = Tumblix("--headless --autoplay --levels 1 --seconds 120 --data-dir '" +
                        dir.path().string() + "'",
                    dir.path() / "err.txt");
    ASSERT_EQ(r.code, 0) << Slurp(dir.path() / "err.txt");
    ASSERT_TRUE(r.summary.is_object()) << r.out;
    EXPECT_TRUE(HasLevel(r.summary["levelsCleared"], 0)) << r.summary.dump(2);
    // The player's upright number was shown through the level and faced the camera squarely
    // in every frame, however the ball rolled.
    const nlohmann::json& label = r.summary["playerLabel"];
    // Integer arithmetic: a run of 1000 frames needs more than 900 with the label. The few left
    // over allow for frames in which it is not shown.
    EXPECT_GT(label["frames"].get<int>(), r.summary["frames"].get<int>() * 9 / 10) << label;
    EXPECT_LT(label["worstFacingDeg"].get<double>(), 30.0) << label;
    // Square, not roughly: on level 1's gentle road a label that never turned with the
    // camera stays within about 26 degrees.
    EXPECT_LT(label["worstFacingDeg"].get<double>(), 1.0) << label;
    // The analytics log has the clear of level index 0, after the level's start.
    std::string events = Slurp(dir.path() / "analytics" / "events.jsonl");
    // Positions in the raw text stand for order in time, as the log has its events in the order
    // they were written.
    size_t start = events.find("\"name\":\"level_start\"");
    size_t end = events.find("\"name\":\"level_end\"");
    ASSERT_NE(start, std::string::npos) << events;
    ASSERT_NE(end, std::string::npos) << events;
    EXPECT_LT(start, end);
    // Stays null if no line matches, which the assertion after the loop catches. Lines that do not
    // parse are passed over.
    nlohmann::json endEvent;
    std::istringstream lines(events);
    for (std::string line; std::getline(lines, line);) {
        auto j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_object() && j.value("name", "") == "level_end") endEvent = j;
    }
    ASSERT_TRUE(endEvent.is_object());
    // Parameters are a list of name and value pairs, not an object, so this also fixes index as
    // the first of them.
    EXPECT_EQ(endEvent["parameters"][0]["name"], "index");
    EXPECT_EQ(endEvent["parameters"][0]["value"], 0);
    // Progress is saved: a second run starts at level 2.
    RunResult again = Tumblix("--headless --seconds 1 --data-dir '" + dir.path().string() + "'",
                        dir.path() / "err2.txt");
    ASSERT_EQ(again.code, 0);
    EXPECT_TRUE(HasLevel(again.summary["levelsStarted"], 1)) << again.summary.dump(2);
}

TEST(AppRun, StartLevelPlaysThatLevelWithTheProgressOfTheOnesBefore) {
    testsupport::TempDir dir;
    // All three runs share this folder: the second has to find what the first saved, and the third
    // has to be turned away because of it.
    const std::string data = " --data-dir '" + dir.path().string() + "'";
    RunResult r = Tumblix("--headless --seconds 2 --start-level 4" + data, dir.path() / "err.txt");
    ASSERT_EQ(r.code, 0) << Slurp(dir.path() / "err.txt");
    // --start-level counts from 1 and the level lists from 0, so level 4 is index 3. The summary's
    // own start entry keeps the number as it was given.
    EXPECT_TRUE(HasLevel(r.summary["levelsStarted"], 3)) << r.summary.dump(2);
    EXPECT_EQ(r.summary["start"]["level"], 4);
    // Three clears earned experience; the gauge row is the one the game then shows.
    EXPECT_GT(r.summary["start"]["gaugeExp"].get<int>(), 0);
    // Saved as a player's own progress: the next start carries on at level 4.
    RunResult again = Tumblix("--headless --seconds 1" + data, dir.path() / "err2.txt");
    ASSERT_EQ(again.code, 0);
    EXPECT_TRUE(HasLevel(again.summary["levelsStarted"], 3)) << again.summary.dump(2);
    // A folder with progress is never written over.
    RunResult refused = Tumblix("--headless --seconds 1 --start-level 2" + data, dir.path() / "err3.txt");
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(Slurp(dir.path() / "err3.txt").find("fresh install"), std::string::npos);
}

TEST(AppRun, AStartLevelRunReplaysFromTheSameProgress) {
    // The replay gets an empty folder of its own and no --start-level, so the progress of level 4
    // can reach it only through the recording.
    testsupport::TempDir a, b;
    const std::string rec = (a.path() / "run.rec").string();
    RunResult recorded = Tumblix("--headless --autoplay --seconds 15 --start-level 4 --record '" + rec +
                                     "' --data-dir '" + a.path().string() + "'",
                                 a.path() / "err.txt");
    ASSERT_EQ(recorded.code, 0) << Slurp(a.path() / "err.txt");
    RunResult replay = Tumblix("--headless --replay '" + rec + "' --data-dir '" + b.path().string() + "'",
                               b.path() / "err.txt");
    ASSERT_EQ(replay.code, 0) << Slurp(b.path() / "err.txt");
    EXPECT_EQ(replay.summary["start"]["level"], 4);
    EXPECT_EQ(replay.summary["stateHash"], recorded.summary["stateHash"]);
    // The recording decides where the run starts.
    RunResult refused = Tumblix("--headless --replay '" + rec + "' --start-level 2 --data-dir '" +
                                    (b.path() / "other").string() + "'",
                                b.path() / "err2.txt");
    // This run has a folder not used before, so it is not refused for existing progress, as in the
    // test above, but for an option that clashes with the recording.
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(Slurp(b.path() / "err2.txt").find("--start-level comes from the recording"), std::string::npos);
}

TEST(AppRun, ARecordedRunReplaysToTheSameState) {
    // One folder for each run, so that no replay starts from progress another run has saved.
    testsupport::TempDir a, b, c;
    std::string rec = (a.path() / "run.rec").string();
    RunResult recorded = Tumblix("--headless --autoplay --seconds 20 --record '" + rec + "' --data-dir '" +
                               a.path().string() + "'",
                           a.path() / "err.txt");
    ASSERT_EQ(recorded.code, 0) << Slurp(a.path() / "err.txt");
    RunResult replay1 = Tumblix("--headless --replay '" + rec + "' --seconds 20 --data-dir '" +
                              b.path().string() + "'",
                          b.path() / "err.txt");
    RunResult replay2 = Tumblix("--headless --replay '" + rec + "' --seconds 20 --data-dir '" +
                              c.path().string() + "'",
                          c.path() / "err.txt");
    ASSERT_EQ(replay1.code, 0) << Slurp(b.path() / "err.txt");
    ASSERT_EQ(replay2.code, 0);
    EXPECT_EQ(replay1.summary["stateHash"], recorded.summary["stateHash"]);
    // Comparing the replays with each other as well shows whether a mismatch lies between
    // recording and replay or varies from one replay to the next.
    EXPECT_EQ(replay2.summary["stateHash"], replay1.summary["stateHash"]);
    // The player really moved sideways under the recorded drags, or the check means little.
    EXPECT_GT(recorded.summary["player"]["position"][2].get<float>(), 100.0f);
}

// For paths pasted into a command: inside single quotes the shell takes spaces and other special
// characters literally. The path itself must not contain a single quote.
std::string Quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

// The pointer downs and ups of a recording that happened inside one frame.
int TapsWithinAFrame(const std::string& recording) {
    int taps = 0;
    std::istringstream lines(recording);
    for (std::string line; std::getline(lines, line);) {
        auto j = nlohmann::json::parse(line, nullptr, false);
        // The header and any line without an event list have nothing to count.
        if (!j.is_object() || !j.contains("e")) continue;
        // Made anew for each line, and so for each frame. A line with "d" and then "u" for pointer
        // 1 counts one tap; the same two events on separate lines count none.
        std::map<int, bool> down;
        for (const auto& e : j["e"]) {
            if (e[0] == "d") down[e[1].get<int>()] = true;
            // Looking up a pointer not seen in this frame inserts false, so a release whose press
            // came in an earlier frame is not counted.
            if (e[0] == "u" && down[e[1].get<int>()]) ++taps;
        }
    }
    return taps;
}

TEST(AppRun, ARunThroughAdsTheReviewAndTheUnlockDialogReplaysToTheSameBytes) {
    testsupport::TempDir a, b, assets;
    // The review dialog comes after a minute of play instead of forty.
    std::filesystem::copy(TUMBLIX_SOURCE_ASSETS, assets.path(),
                          std::filesystem::copy_options::recursive);
    // The edit goes into the copied assets; the source folder is only read.
    const auto hub = assets.path() / "Prefabs" / "CoreServices.json";
    const std::string forty = "\"reviewRequestTimeInSeconds\": 2400";
    std::string text = Slurp(hub);
    // Without this check, a changed setting would make replace() throw on npos and hide the reason
    // for the failure.
    ASSERT_NE(text.find(forty), std::string::npos);
    text.replace(text.find(forty), forty.size(), "\"reviewRequestTimeInSeconds\": 60");
    std::ofstream(hub, std::ios::binary | std::ios::trunc) << text;
    // Both runs get this prefix: a replay against the unedited assets would wait for the review at
    // another time and drift away from the recording.
    const std::string env = "TUMBLIX_ASSETS=" + Quoted(assets.path()) + " ";

    const auto rec = a.path() / "run.rec";
    RunResult recorded = Tumblix("--headless --autoplay --levels 6 --record " + Quoted(rec) +
                                     " --data-dir " + Quoted(a.path()),
                                 a.path() / "err.txt", env);
    ASSERT_EQ(recorded.code, 0) << Slurp(a.path() / "err.txt");
    ASSERT_EQ(recorded.summary["levelsCleared"].size(), 6u) << recorded.summary.dump(2);
    // Proof that the run went through what the test is named for; without these events the
    // equalities below would say little about ads or dialogs.
    const std::string events = Slurp(a.path() / "analytics" / "events.jsonl");
    for (const char* name : {"before_mediation_show_interstitial", "qz_store_review", "click_normal_button"})
        EXPECT_NE(events.find(std::string("\"name\":\"") + name + "\""), std::string::npos) << name;
    // The autoplayer's tap on the unlock dialog went down and up inside one frame.
    EXPECT_GE(TapsWithinAFrame(Slurp(rec)), 1);

    // Replayed plainly: the recording brings the autoplay run's settings along.
    RunResult replay = Tumblix("--headless --replay " + Quoted(rec) + " --data-dir " + Quoted(b.path()),
                               b.path() / "err.txt", env);
    ASSERT_EQ(replay.code, 0) << Slurp(b.path() / "err.txt");
    EXPECT_EQ(replay.summary["stateHash"], recorded.summary["stateHash"]);
    EXPECT_EQ(replay.summary["frames"], recorded.summary["frames"]);
    EXPECT_EQ(replay.summary["levelsCleared"], recorded.summary["levelsCleared"]);
    // Compared inside EXPECT_TRUE, so a failure prints one short message instead of both logs in
    // full.
    EXPECT_TRUE(Slurp(b.path() / "analytics" / "events.jsonl") == events)
        << "the replay's analytics log differs";
    const std::string save = Slurp(a.path() / "savedata.bin");
    // A missing file also reads as empty, so two runs that saved nothing would otherwise compare
    // equal.
    EXPECT_FALSE(save.empty());
    EXPECT_TRUE(Slurp(b.path() / "savedata.bin") == save) << "the replay's save differs";
}

TEST(AppRun, AReplayAskedForMoreThanItsRecordingEndsSoonAfterTheRecordingsEnd) {
    testsupport::TempDir a, b;
    const auto rec = a.path() / "run.rec";
    RunResult recorded = Tumblix("--headless --autoplay --levels 1 --record " + Quoted(rec) +
                                     " --data-dir " + Quoted(a.path()),
                                 a.path() / "err.txt");
    ASSERT_EQ(recorded.code, 0) << Slurp(a.path() / "err.txt");
    // The recorded run's frame count, against which the length of each replay is measured.
    const int end = recorded.summary["frames"].get<int>();
    // Each limit lies beyond the recording, which clears a single level, so none of them can be
    // what ends the replay.
    for (const char* limit : {"--levels 3", "--frames 100000000", "--seconds 100000"}) {
        // Each replay starts without the progress of the one before. The shell opens the stderr
        // file before the program runs, so that log has to go to the parent folder, which still
        // exists.
        std::filesystem::remove_all(b.path());
        RunResult replay = Tumblix("--headless --replay " + Quoted(rec) + " " + limit +
                                       " --data-dir " + Quoted(b.path()),
                                   b.path().parent_path() / "replay-err.txt");
        ASSERT_EQ(replay.code, 0) << limit;
        // The replay goes on past the recorded frames, but by 600 at most: after a recording of
        // 1000 frames, anything from 1001 to 1600 passes.
        EXPECT_GT(replay.summary["frames"].get<int>(), end) << limit;
        EXPECT_LE(replay.summary["frames"].get<int>(), end + 600) << limit;
        // The extra frames must not clear another level, even when --levels 3 asks for more.
        EXPECT_EQ(replay.summary["levelsCleared"].size(), 1u) << limit;
    }
}

TEST(AppRun, AReplayOfAnotherVersionsRecordingIsRefusedUnlessAskedFor) {
    testsupport::TempDir a, b, c;
    const auto rec = a.path() / "run.rec";
    RunResult recorded = Tumblix("--headless --autoplay --frames 300 --record " + Quoted(rec) +
                                     " --data-dir " + Quoted(a.path()),
                                 a.path() / "err.txt");
    ASSERT_EQ(recorded.code, 0) << Slurp(a.path() / "err.txt");
    std::string text = Slurp(rec);
    // The version as the header spells it, built from the same TUMBLIX_VERSION the tests are
    // compiled with.
    const std::string mine = std::string("\"version\":\"") + TUMBLIX_VERSION + "\"";
    ASSERT_NE(text.find(mine), std::string::npos) << text.substr(0, 200);
    // Only the version text changes. The recorded input stays the same, which is why the forced
    // replay below can be held to the original hash.
    text.replace(text.find(mine), mine.size(), "\"version\":\"0.0.0-other\"");
    const auto other = a.path() / "other.rec";
    std::ofstream(other, std::ios::binary) << text;

    RunResult refused = Tumblix("--headless --replay " + Quoted(other) + " --data-dir " + Quoted(b.path()),
                                b.path() / "err.txt");
    EXPECT_EQ(refused.code, 1);
    const std::string why = Slurp(b.path() / "err.txt");
    EXPECT_NE(why.find("recorded by tumblix 0.0.0-other"), std::string::npos) << why;
    EXPECT_NE(why.find("--replay-any-version"), std::string::npos) << why;

    RunResult anyway = Tumblix("--headless --replay " + Quoted(other) + " --replay-any-version --data-dir " +
                                   Quoted(c.path()),
                               c.path() / "err.txt");
    ASSERT_EQ(anyway.code, 0) << Slurp(c.path() / "err.txt");
    // Forcing the replay overrides the refusal but does not silence the message: the other version
    // is still named.
    EXPECT_NE(Slurp(c.path() / "err.txt").find("recorded by tumblix 0.0.0-other"), std::string::npos);
    EXPECT_EQ(anyway.summary["stateHash"], recorded.summary["stateHash"]);

    // A recording of the first format names no version: refused the same way, read when asked.
    const auto old = a.path() / "old.rec";
    // A handwritten recording with "p" lists in place of "e" events and no version in its header.
    // Its last frame is 9, the number the frame count below builds on.
    std::ofstream(old, std::ios::binary) << "{\"frameDt\":0.02,\"recording\":1,\"seed\":7,\"size\":[540,960]}\n"
                                            "{\"f\":2,\"p\":[[1,270.0,288.0]]}\n{\"f\":9,\"p\":[]}\n";
    // The folder is cleared before each of these runs so they start fresh; their logs go to the
    // first folder because this one is gone when the shell opens them.
    std::filesystem::remove_all(b.path());
    RunResult oldRefused = Tumblix("--headless --replay " + Quoted(old) + " --data-dir " + Quoted(b.path()),
                                   a.path() / "old-err.txt");
    EXPECT_EQ(oldRefused.code, 1);
    EXPECT_NE(Slurp(a.path() / "old-err.txt").find("an older version"), std::string::npos)
        << Slurp(a.path() / "old-err.txt");
    std::filesystem::remove_all(b.path());
    RunResult oldRead = Tumblix("--headless --replay " + Quoted(old) + " --replay-any-version --data-dir " +
                                    Quoted(b.path()),
                                a.path() / "old-err.txt");
    EXPECT_EQ(oldRead.code, 0) << Slurp(a.path() / "old-err.txt");
    // The last recorded frame plus the full 600 that follow it: 609.
    EXPECT_EQ(oldRead.summary["frames"], 9 + 600);

    // What the recording decides cannot be asked for again on the command line.
    RunResult twice = Tumblix("--headless --replay " + Quoted(rec) + " --seed 5 --data-dir " + Quoted(b.path()),
                              a.path() / "seed-err.txt");
    // The option itself is valid, so this is a refused run with code 1, not a bad command line
    // with code 2.
    EXPECT_EQ(twice.code, 1);
    EXPECT_NE(Slurp(a.path() / "seed-err.txt").find("--seed comes from the recording"), std::string::npos);
}

TEST(AppRun, EndlessModeRestartsAndKeepsTheBestScore) {
    testsupport::TempDir dir;
    RunResult r = Tumblix("--headless --autoplay --endless --seconds 90 --data-dir '" +
                        dir.path().string() + "'",
                    dir.path() / "err.txt");
    ASSERT_EQ(r.code, 0) << Slurp(dir.path() / "err.txt");
    std::string log = Slurp(dir.path() / "err.txt");
    // Pieces were laid past the start (walls are every tenth piece), runs ended and restarted.
    EXPECT_NE(log.find("wallLogNumber"), std::string::npos);
    // Two or more runs within the 90 seconds show that one ended and another began without the
    // program being started again.
    EXPECT_GE(r.summary["endlessRuns"].get<int>(), 2) << r.summary.dump(2);
    int best = r.summary["bestEndlessScoreLogN"].get<int>();
    // Makes sure there is a real score to carry over before the second process is compared with
    // it.
    EXPECT_GE(best, 2);
    // The best score is in the save: a new process reads it back.
    RunResult again = Tumblix("--headless --seconds 0.5 --data-dir '" + dir.path().string() + "'",
                        dir.path() / "err2.txt");
    // This run is short and has neither --endless nor --autoplay, so the score it reports has to
    // come from the save.
    ASSERT_EQ(again.code, 0);
    EXPECT_EQ(again.summary["bestEndlessScoreLogN"].get<int>(), best);
}

// Only a window run that is not to repeat draws a fresh install's test groups from a seed
// of its own; every other run draws them from its --seed, 1 by default.
TEST(AppOptions, OnlyAWindowRunWithoutSeedOrReplayDrawsItsOwnTestGroups) {
    // Each case pairs the words of a command line with the expected answer. --autoplay and --dev
    // alone change nothing, while a seed, a replay, a recording, a screenshot or a headless run
    // each turn it off.
    const std::vector<std::pair<std::vector<const char*>, bool>> cases = {
        {{}, true},
        {{"--autoplay", "--dev"}, true},
        {{"--seed", "1"}, false},
        {{"--replay", "run.jsonl"}, false},
        {{"--record", "run.jsonl"}, false},
        {{"--screenshot", "shot.png", "--at-frame", "300"}, false},
        {{"--headless"}, false},
        {{"--headless", "--seed", "4"}, false},
    };
    for (const auto& [words, own] : cases) {
        // The parser takes arguments as main() does, so the program's name fills the first place.
        std::vector<const char*> argv = {"tumblix"};
        argv.insert(argv.end(), words.begin(), words.end());
        tumblix::AppOptions o;
        std::string message;
        // A false result means the words were accepted and the run may go on; otherwise the
        // message says why not.
        ASSERT_FALSE(o.Parse(static_cast<int>(argv.size()), argv.data(), message)) << message;
        EXPECT_EQ(o.DrawsOwnTestGroups(), own) << argv.size();
    }
}

// "command -v" exits with 0 only if the shell finds the program; its output is thrown away.
bool HaveXvfb() { return std::system("command -v xvfb-run >/dev/null 2>&1") == 0; }

TEST(AppRun, AWindowUnderXvfbShowsRoadBallAndLevelLabel) {
    if (!HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
    testsupport::TempDir dir;
    std::string shot = (dir.path() / "shot.png").string();
    // The wrapper provides a virtual display, so no real screen is needed; its -a option picks a
    // free server number, which keeps runs side by side from colliding.
    RunResult r = Tumblix("--autoplay --screenshot '" + shot + "' --at-frame 60 --data-dir '" +
                        dir.path().string() + "'",
                    dir.path() / "err.txt", "xvfb-run -a -s '-screen 0 1280x1024x24' ");
    ASSERT_EQ(r.code, 0) << Slurp(dir.path() / "err.txt");
    int w = 0, h = 0, n = 0;
    // The final 3 asks for three bytes per pixel whatever the file holds; n receives the file's
    // own channel count and is not used further.
    unsigned char* px = stbi_load(shot.c_str(), &w, &h, &n, 3);
    ASSERT_NE(px, nullptr) << "no screenshot";
    // Rows are stored from the top without padding. In a picture 540 wide, pixel (2, 1) starts at
    // byte (540 + 2) * 3 = 1626.
    auto at = [&](int x, int y) { return px + (static_cast<size_t>(y) * w + x) * 3; };
    int road = 0, label = 0, ball = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = at(x, y);
            int r8 = p[0], g8 = p[1], b8 = p[2];
            // Colours are matched as ranges because shading and smoothed edges vary them. White
            // also passes as roadish, so the tests below tell the two apart by where the pixel
            // lies. The ball needs blue under 150 and the road blue over 180, so no pixel counts
            // as both.
            bool white = r8 > 235 && g8 > 235 && b8 > 235;
            bool roadish = r8 > 200 && g8 > 195 && b8 > 180 && std::abs(r8 - b8) < 40;
            // Only the lower half counts, which keeps a pale sky or white text from passing as
            // road.
            if (y > h / 2 && roadish) ++road;
            // The label is looked for in the top eighth and the middle half of the width: in a
            // 540x960 picture, rows 0 to 119 and columns 136 to 404.
            if (y < h / 8 && x > w / 4 && x < 3 * w / 4 && white) ++label;
            // The player starts at 2, a yellow ball (the shading keeps it yellow).
            if (y > h / 3 && r8 > 200 && g8 > 160 && b8 < 150 && r8 - b8 > 80 && g8 - b8 > 40) ++ball;
        }
    stbi_image_free(px);
    // A twentieth of the whole picture, so a tenth of the half that was searched: 25920 pixels at
    // 540x960.
    EXPECT_GT(road, w * h / 20) << "no road in the lower half";
    EXPECT_GT(label, 40) << "no level label text at the top";
    EXPECT_GT(ball, 60) << "no ball of 2 on screen";
}

TEST(AppRun, AWindowScreenshotIsOfTheSameMomentAsAHeadlessFrame) {
    if (!HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
    // A wide window draws slower than a tall one; the frame number must not care.
    testsupport::TempDir dir;
    for (const char* size : {"540x960", "1280x720"}) {
        // Both data folders are emptied for each size, so the second pair of runs does not carry
        // on from progress the first pair saved.
        std::filesystem::remove_all(dir.path() / "w");
        std::filesystem::remove_all(dir.path() / "h");
        const std::string common = std::string("--autoplay --size ") + size;
        // The virtual screen is larger than either window: 1920 covers the width of 1280 and 1200
        // the height of 960.
        RunResult shown = Tumblix(common + " --uncapped --screenshot " + Quoted(dir.path() / "shot.png") +
                                      " --at-frame 120 --data-dir " + Quoted(dir.path() / "w"),
                                  dir.path() / "err.txt", "xvfb-run -a -s '-screen 0 1920x1200x24' ");
        ASSERT_EQ(shown.code, 0) << Slurp(dir.path() / "err.txt");
        ASSERT_TRUE(std::filesystem::exists(dir.path() / "shot.png"));
        // --frames matches --at-frame above, so both runs should end after the same number of
        // steps.
        RunResult headless = Tumblix(common + " --headless --frames 120 --data-dir " + Quoted(dir.path() / "h"),
                                     dir.path() / "err.txt");
        ASSERT_EQ(headless.code, 0);
        EXPECT_EQ(shown.summary["frames"], 120) << size;
        // Equal simulated time after equal frames means the window run advances by a fixed step
        // and not by how long drawing took; the hash then compares the resulting state.
        EXPECT_EQ(shown.summary["simulatedSeconds"], headless.summary["simulatedSeconds"]) << size;
        EXPECT_EQ(shown.summary["stateHash"], headless.summary["stateHash"]) << size;
    }
}

}  // namespace
