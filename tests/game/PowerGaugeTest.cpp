/*
 * Checks how a PowerGauge animates gained experience, stores it and moves on to the next table
 * row. The fixture builds a gauge with labels, bar and burst in a scene, and the tests advance it
 * by hand through Tweens::Update. Stored experience and level must be written to the KeyValueStore
 * before Make(), because the gauge shows them as soon as it is active in the scene. Experience is
 * a running total that is not reduced when a row is gained, and currentLevel counts rows from 0
 * while the label shows the level written in the row.
 */
#include <gtest/gtest.h>

#include "framework/TempDataDir.h"
#include "game/PowerGauge.h"
#include "game/PowerGaugeExpTableSO.h"
#include "platform/core/Scene.h"
#include "platform/render/ParticleSystem.h"
#include "platform/store/KeyValueStore.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Label.h"
#include "platform/ui/Slider.h"

using namespace platform;
using tumblix::PowerGauge;
using tumblix::PowerGaugeExpTableSO;

namespace {

// A gauge with its labels, bar and burst, over the rows the test gives.
class PowerGaugeTest : public TempDataDir {
protected:
    // Tweens are shared by the whole process, so leftovers from an earlier test are dropped before
    // a gauge exists.
    void SetUp() override {
        TempDataDir::SetUp();
        Tweens::KillAll();
    }
    // The tweens go before the scene, so none is left running on labels or a bar that have been
    // destroyed.
    void TearDown() override {
        Tweens::KillAll();
        scene.Clear();
        TempDataDir::TearDown();
    }

    // Each pair is a row's level and its maximum experience. The references are filled in before
    // the object joins the scene, so the gauge finds them when it first shows itself. With active
    // false that first showing waits for SetActive(true).
    PowerGauge* Make(std::vector<std::pair<int, int>> rows, bool active = true) {
        auto table = std::make_shared<PowerGaugeExpTableSO>();
        for (auto [level, max] : rows) table->expTablesList.push_back({level, 0, max});
        auto root = std::make_unique<GameObject>("PowerGauge");
        root->SetActive(active);
        gauge = root->AddComponent<PowerGauge>();
        gauge->expTableSo = table;
        gauge->textExp = root->CreateChild("Exp")->AddComponent<Label>();
        gauge->textLevel = root->CreateChild("Level")->AddComponent<Label>();
        gauge->sliderExp = root->CreateChild("Bar")->AddComponent<Slider>();
        gauge->particle = root->CreateChild("Burst")->AddComponent<ParticleSystem>();
        object = scene.Add(std::move(root));
        return gauge;
    }
    // Frames of 0.1 s of game and real time.
    void Run(float seconds) {
        // The small margin absorbs float rounding: Run(0.4f) makes exactly four steps, where a sum
        // just under 0.4 would otherwise add a fifth.
        for (float t = 0; t < seconds - 1e-4f; t += 0.1f) Tweens::Update(0.1f, 0.1f);
    }
    float Bar() const { return gauge->sliderExp->value(); }
    std::string ExpText() const { return gauge->textExp->text; }
    std::string LevelText() const { return gauge->textLevel->text; }

    // The scene owns the gauge's object; the two pointers below only borrow it and are valid until
    // Clear().
    Scene scene;
    GameObject* object = nullptr;
    PowerGauge* gauge = nullptr;
};

}  // namespace

TEST_F(PowerGaugeTest, AClearFillsTheBarCountsUpAndStores) {
    Make({{1, 100}, {2, 300}});
    EXPECT_EQ(ExpText(), "0/100");
    EXPECT_EQ(LevelText(), "1");

    gauge->AddExpGauge(64);
    Run(0.4f);
    // The fill to 0.64 lasts 0.8 s, so after 0.4 s it is halfway, at 0.32.
    EXPECT_NEAR(Bar(), 0.32f, 1e-4f);  // linear
    // stoi stops at the slash, so this reads the running count out of a text such as "40/100".
    const int counted = std::stoi(ExpText());
    EXPECT_GT(counted, 32);  // the count-up eases out, ahead of the bar
    EXPECT_LT(counted, 64);
    // The default of -1 shows that the key is absent, which a stored 0 would not.
    EXPECT_EQ(KeyValueStore::Shared().GetInt(PowerGauge::kExpKey, -1), -1);  // not yet stored

    Run(0.5f);
    EXPECT_NEAR(Bar(), 0.64f, 1e-5f);
    EXPECT_EQ(ExpText(), "64/100");
    EXPECT_EQ(KeyValueStore::Shared().GetInt(PowerGauge::kExpKey), 64);
    EXPECT_EQ(gauge->currentExp, 64);
    EXPECT_FALSE(gauge->particle->isPlaying());
}

TEST_F(PowerGaugeTest, AFullBarGainsTheNextRowWithABurstThatStopsLater) {
    KeyValueStore::Shared().SetInt(PowerGauge::kExpKey, 64);
    Make({{1, 100}, {2, 300}});
    EXPECT_EQ(ExpText(), "64/100");

    gauge->AddExpGauge(64);
    Run(0.2f);
    // A quarter of the way from 0.64 to 1.28 is 0.64 + 0.16 = 0.8.
    EXPECT_NEAR(Bar(), 0.8f, 1e-4f);
    Run(0.3f);
    EXPECT_EQ(Bar(), 1.0f);  // on its way to 1.28, clamped
    // The bar looks full, but the row is gained only when the whole sequence ends.
    EXPECT_EQ(gauge->currentLevel, 0);
    Run(0.4f);
    EXPECT_EQ(gauge->currentLevel, 1);
    EXPECT_EQ(KeyValueStore::Shared().GetInt(PowerGauge::kLevelKey), 1);
    EXPECT_EQ(KeyValueStore::Shared().GetInt(PowerGauge::kExpKey), 128);
    EXPECT_EQ(LevelText(), "2");
    EXPECT_EQ(ExpText(), "128/300");
    EXPECT_NEAR(Bar(), 128.0f / 300.0f, 1e-5f);
    EXPECT_TRUE(gauge->particle->isPlaying());

    // The run so far is 0.9 s and the sequence ended at 0.8 s. The burst must still play at 0.8 s
    // after that end and be over at 1.1 s.
    Run(0.7f);  // 0.8 s after the sequence ended
    EXPECT_TRUE(gauge->particle->isPlaying());
    Run(0.3f);
    EXPECT_FALSE(gauge->particle->isPlaying());
}

TEST_F(PowerGaugeTest, TheBurstStopsOnRealTimeEvenWhenTheGameIsPaused) {
    KeyValueStore::Shared().SetInt(PowerGauge::kExpKey, 90);
    Make({{1, 100}, {2, 300}});
    gauge->AddExpGauge(20);
    Run(0.9f);
    ASSERT_TRUE(gauge->particle->isPlaying());
    // Game time stands still while ten steps add 1 s of real time, so a stop timed on game time
    // would never come.
    for (int i = 0; i < 10; ++i) Tweens::Update(0, 0.1f);
    EXPECT_FALSE(gauge->particle->isPlaying());
}

TEST_F(PowerGaugeTest, TheLastRowStaysFullAndKeepsCounting) {
    KeyValueStore::Shared().SetInt(PowerGauge::kLevelKey, 1);
    KeyValueStore::Shared().SetInt(PowerGauge::kExpKey, 290);
    Make({{1, 100}, {2, 300}});
    // 290 + 64 = 354 passes the last maximum of 300. With no next row the level stays, the bar is
    // clamped and there is no burst.
    gauge->AddExpGauge(64);
    Run(1.0f);
    EXPECT_EQ(gauge->currentLevel, 1);
    EXPECT_EQ(ExpText(), "354/300");
    EXPECT_EQ(Bar(), 1.0f);
    EXPECT_FALSE(gauge->particle->isPlaying());
}

TEST_F(PowerGaugeTest, ShowingAFullBarGainsOneRowAtOnceWithoutBurst) {
    // 700 passes the maxima of rows 0 and 1; one row per showing.
    KeyValueStore::Shared().SetInt(PowerGauge::kExpKey, 700);
    Make({{1, 100}, {2, 300}, {3, 600}, {4, 1000}}, false);
    object->SetActive(true);
    EXPECT_EQ(gauge->currentLevel, 1);
    EXPECT_EQ(LevelText(), "2");
    EXPECT_EQ(ExpText(), "700/300");
    EXPECT_FALSE(gauge->particle->isPlaying());

    // Hiding and showing again counts as a new showing, so the same 700 gains one more row, from 1
    // to 2.
    object->SetActive(false);
    object->SetActive(true);
    EXPECT_EQ(gauge->currentLevel, 2);
    EXPECT_EQ(KeyValueStore::Shared().GetInt(PowerGauge::kLevelKey), 2);
}

TEST_F(PowerGaugeTest, ATableWithoutRowsStillStoresExperience) {
    // With no row to read, the level shows a dash, the maximum is 0 and the experience text drops
    // its slash part.
    Make({});
    EXPECT_EQ(LevelText(), "-");
    EXPECT_EQ(gauge->GetPlayerMaxExp(0), 0);
    gauge->AddExpGauge(32);
    Run(1.0f);
    EXPECT_EQ(KeyValueStore::Shared().GetInt(PowerGauge::kExpKey), 32);
    EXPECT_EQ(ExpText(), "32");
}

TEST(PowerGaugeTableTest, TheShippedTableGrowsRowByRow) {
    auto table = PowerGaugeExpTableSO::Load(PowerGaugeExpTableSO::kDefaultPath);
    ASSERT_TRUE(table);
    ASSERT_GE(table->expTablesList.size(), 13u);  // the ball's start number reads levels up to 12
    // As the total carries over, a row with a lower maximum than the one before would be full the
    // moment it is reached.
    for (size_t i = 1; i < table->expTablesList.size(); ++i)
        EXPECT_GT(table->expTablesList[i].maxExp, table->expTablesList[i - 1].maxExp) << i;
}
