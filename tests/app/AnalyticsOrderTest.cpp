// A headless run of two levels, read back from the analytics log and the program's log: the
// reports must come in the order the level flow makes them, with the times they claim.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace {

using nlohmann::json;

struct RunLogs {
    int code = -1;
    json summary;
    std::vector<json> events;      // analytics events, in file order
    std::vector<std::string> log;  // stderr lines
};

std::string ReadWhole(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

RunLogs RunTumblix(const std::string& args, const std::filesystem::path& dir) {
    const std::filesystem::path err = dir / "err.txt";
    const std::string cmd = "'" + std::string(TUMBLIX_BIN) + "' " + args + " --data-dir '" +
                            dir.string() + "' 2>'" + err.string() + "'";
    RunLogs r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::string out;
    std::array<char, 4096> buf;
    for (size_t n; (n = fread(buf.data(), 1, buf.size(), p)) > 0;) out.append(buf.data(), n);
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const auto brace = out.find('{');
    if (brace != std::string::npos) r.summary = json::parse(out.substr(brace), nullptr, false);
    for (const std::string& line : Lines(ReadWhole(dir / "analytics" / "events.jsonl"))) {
        json j = json::parse(line, nullptr, false);
        if (j.is_object() && j.value("kind", "") == "event") r.events.push_back(j);
    }
    r.log = Lines(ReadWhole(err));
    return r;
}

json Param(const json& event, const std::string& name) {
    for (const json& p : event["parameters"])
        if (p["name"] == name) return p["value"];
    return nullptr;
}

bool Has(const std::string& line, const char* text) { return line.find(text) != std::string::npos; }

// The events of the level flow and its ads; everything else (revenue, app open) is left out.
bool FlowEvent(const std::string& name) {
    static const std::set<std::string> names = {"level_start",
                                                "qz_level_failure",
                                                "level_end",
                                                "qz_before_show_interstitial",
                                                "before_mediation_show_interstitial",
                                                "interstitial_not_ready",
                                                "qz_store_review"};
    return names.count(name) > 0;
}

class AnalyticsOrder : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new testsupport::TempDir("tumblix-analytics-order");
        run = new RunLogs(RunTumblix("--headless --autoplay --levels 2 --seconds 200", dir->path()));
    }
    static void TearDownTestSuite() {
        delete run;
        delete dir;
    }
    void SetUp() override {
        ASSERT_EQ(run->code, 0) << ReadWhole(dir->path() / "err.txt");
        ASSERT_TRUE(run->summary.is_object());
        ASSERT_EQ(run->summary["levelsCleared"].size(), 2u) << run->summary.dump(2);
    }
    // The time a level was started, as the run's summary saw it (the first start report is
    // queued until analytics is ready, so its line carries a later time).
    static float StartTime(int index) {
        for (const json& s : run->summary["levelsStarted"])
            if (s["index"] == index) return s["time"].get<float>();
        ADD_FAILURE() << "level " << index << " never started";
        return 0;
    }

    static testsupport::TempDir* dir;
    static RunLogs* run;
};
testsupport::TempDir* AnalyticsOrder::dir = nullptr;
RunLogs* AnalyticsOrder::run = nullptr;

TEST_F(AnalyticsOrder, EachLevelStartsFailsAndEndsBeforeItsAdAndTheNextStart) {
    std::vector<json> flow;
    for (const json& e : run->events)
        if (FlowEvent(e["name"])) flow.push_back(e);
    ASSERT_FALSE(flow.empty());
    ASSERT_EQ(flow.front()["name"], "level_start");

    int index = -1, failures = 0, ends = 0;
    bool cleared = false;  // between a clear and the next start: the only place for an ad
    const json* end = nullptr;
    const json* ad = nullptr;
    for (const json& e : flow) {
        const std::string name = e["name"];
        SCOPED_TRACE(e.dump());
        if (name == "level_start") {
            if (index >= 0) {
                ASSERT_TRUE(cleared) << "a start report without a clear before it";
                ASSERT_NE(ad, nullptr) << "no interstitial between a clear and the next start";
                EXPECT_EQ(Param(e, "index"), index + 1);
                EXPECT_GE(e["time"].get<float>(), (*ad)["time"].get<float>());
                // The ad's time is not play time: the play clock moved only until the ad.
                const float beforeAd =
                    ((*ad)["time"].get<float>() - (*end)["time"].get<float>()) * 1000;
                const int played =
                    Param(e, "play_time").get<int>() - Param(*end, "play_time").get<int>();
                EXPECT_NEAR(played, beforeAd, 100);
            }
            index = Param(e, "index");
            failures = 0;
            cleared = false;
            ad = end = nullptr;
        } else if (name == "qz_level_failure") {
            EXPECT_FALSE(cleared);
            EXPECT_EQ(Param(e, "index"), index);
            ++failures;
        } else if (name == "level_end") {
            EXPECT_FALSE(cleared);
            EXPECT_EQ(Param(e, "index"), index);
            EXPECT_EQ(Param(e, "failure"), failures);
            // Level time runs from the level's start to its clear.
            EXPECT_NEAR(Param(e, "level_time").get<int>(),
                        (e["time"].get<float>() - StartTime(index)) * 1000, 50);
            cleared = true;
            end = &e;
            ++ends;
        } else {
            ASSERT_TRUE(cleared) << "an ad outside the level-complete sequence";
            if (!ad) {
                ad = &e;
                EXPECT_EQ(name, "qz_before_show_interstitial");
                // 2.6 s of banner after the clear report, and no more than a frame or two.
                const float banner = e["time"].get<float>() - (*end)["time"].get<float>();
                EXPECT_GE(banner, 2.6f - 1e-3f);
                EXPECT_LT(banner, 2.7f);
            }
            if (name == "before_mediation_show_interstitial" || name == "interstitial_not_ready") {
                EXPECT_EQ(Param(e, name + "_arg"), "normal");
            }
        }
    }
    EXPECT_EQ(ends, 2);
}

TEST_F(AnalyticsOrder, TheLogShowsEachReportAfterItsCountAndTheAdBeforeTheNextLevel) {
    // The flow's lines, shortened to what identifies them.
    std::vector<std::string> seq;
    int lastCount = 0;
    for (const std::string& line : run->log) {
        if (Has(line, "Total level count : ")) {
            const int n = std::stoi(line.substr(line.find(" : ") + 3));
            EXPECT_EQ(n, lastCount + 1) << "the count skipped or repeated";
            lastCount = n;
            seq.push_back("count");
        } else if (Has(line, "SendEvent: LevelStart ")) {
            seq.push_back("start");
        } else if (Has(line, "SendEvent: LevelFail ")) {
            seq.push_back("fail");
        } else if (Has(line, "SendEvent: LevelEnd ")) {
            seq.push_back("end");
        } else if (Has(line, "LevelEnd: t=")) {
            seq.push_back("serviceEnd");
        } else if (Has(line, "SendAnalyticsEvent: qz_before_show_interstitial")) {
            seq.push_back("ad");
        } else if (Has(line, "InstantiateLevel: ")) {
            seq.push_back("load");
        }
    }
    // load count start ( [count fail load]* end serviceEnd ad load count start )* ...
    size_t i = 0;
    auto take = [&](const char* what) {
        ASSERT_LT(i, seq.size()) << "the log ends before " << what;
        EXPECT_EQ(seq[i], what) << "at line " << i;
        ++i;
    };
    take("load");
    take("count");
    take("start");
    int clears = 0;
    while (i < seq.size() && clears < 2) {
        if (seq[i] == "count") {  // a failure reloads at once, with no ad
            take("count");
            take("fail");
            take("load");
            continue;
        }
        take("end");
        take("serviceEnd");
        ++clears;
        if (clears == 2) break;  // the run stops at the second clear
        take("ad");
        take("load");
        take("count");
        take("start");
    }
    EXPECT_EQ(clears, 2);
    EXPECT_EQ(lastCount, static_cast<int>(run->summary["levelsStarted"].size() +
                                          run->summary["levelsFailed"].size()));
}

}  // namespace
