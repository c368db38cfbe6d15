/*
 * Runs Main's whole game flow: loading levels, dying, clearing, switching modes and the infinity
 * unlock. Most tests assemble the scene by hand with Make, choose a small level table through the
 * saved test groups, then act on the player or a button and run frames until Main's sequence is
 * over. Results are read from the save data, the labels and the log of sent events. Two tests near
 * the end build the GameScene prefab instead, to check the references stored in it.
 */
#include <gtest/gtest.h>

#include "game/GameFlowComponents.h"
#include "game/GameTestFixture.h"
#include "game/Main.h"
#include "game/PowerGauge.h"
#include "game/VibrationToggle.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSettings.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/RegisterUiComponents.h"

using namespace gametest;

namespace {

// The game scene's controller over fixture levels "FlowA", "FlowB", "FlowC" (kinematic
// players that only die or clear when a test says so).
class MainTest : public ::testing::Test, public GameTestFixture {
protected:
    // The default table has three levels. A test that needs another one calls Settings again
    // before it creates Main.
    void SetUp() override { Settings({"LevelTable_flow3"}); }

    // Test groups as the settings record reads them; slot by the key table.
    void Settings(std::vector<std::string> groups) {
        saveData->SetTestGroupCount(RemoteConfig::TestGroupCount);
        for (const std::string& g : groups) {
            // The key is the part before the first underscore: "LevelTable_flow3" gives
            // "LevelTable", while the full text is stored as the group.
            const std::string key = g.substr(0, g.find('_'));
            saveData->SetTestGroup(remoteConfig->GetTestIndex(key), g);
        }
        // Reads the groups stored above, so it must follow the loop.
        remoteConfig->Load();
        // Short enough to pass within the 30 frames of DieAndWait.
        remoteConfig->SetDeadWait(0.5f);
    }

    // Parents to `ui`, so Make has to run first.
    GameObject* Ui(const std::string& name, bool active = true) {
        GameObject* g = scene.CreateObject(name, ui);
        g->AddComponent<RectTransform>();
        g->SetActive(active);
        return g;
    }

    // Wires by hand the references these tests need and leaves Start to the caller, so a test can
    // add more objects first. The power gauge, vibration toggle and banner animation are not set.
    Main* Make() {
        GameObject* root = scene.CreateObject("GameScene");
        ui = scene.CreateObject("Canvas", root);
        GameObject* mainObject = scene.CreateObject("Main", root);
        main = mainObject->AddComponent<Main>();
        GameObject* cam = scene.CreateObject("Main Camera", root);
        main->cameraRig()._mainCamera = cam->AddComponent<Camera>();
        for (const char* name : {"Sea", "SubSea"}) {
            GameObject* sea = scene.CreateObject(name, root);
            auto* r = sea->AddComponent<MeshRenderer>();
            // Each sea gets a material of its own, so a test can tell when a mode switch has put
            // one shared material on both.
            r->SetMaterial(std::make_shared<Material>("Sea"));
            r->material()->SetColor({0.1f, 0.2f, 0.3f, 1});
        }
        main->cameraRig()._mainSea = scene.Find("GameScene/Sea");
        main->cameraRig()._subSea = scene.Find("GameScene/SubSea");
        main->_input = input;
        main->_levelText = Ui("LevelText")->AddComponent<Label>();
        main->_messageText = Ui("Message", false)->AddComponent<Label>();
        main->_bestScoreText = Ui("Best")->AddComponent<Label>();
        main->_unlockDialog = Ui("UnlockDialog", false);
        main->_enterInfinity = Ui("Enter")->AddComponent<Button>();
        main->_skipInfinity = Ui("Skip")->AddComponent<Button>();
        main->_infinityModeButton = Ui("InfinityButton");
        main->_infinityModeButtonBadge = Ui("Badge", false);
        main->_normalModeUi = Ui("NormalUi");
        main->_infinityModeUi = Ui("InfinityUi");
        main->_introAnim = Ui("Intro", false);
        main->_retryButton = Ui("Retry")->AddComponent<Button>();
        return main;
    }

    Main* StartGame() {
        Make();
        main->Start();
        return main;
    }

    PlayerObj* Player() const {
        // Null while no level is loaded, as in the tests with missing levels.
        return main->levelManager() ? main->levelManager()->PlayerObj() : nullptr;
    }
    std::string LevelName() const { return main->levelObject() ? main->levelObject()->name : ""; }
    // Tells two loads of the same level apart, where the name would be equal. 0 stands for no
    // level.
    int LevelId() const { return main->levelObject() ? main->levelObject()->id() : 0; }

    // Kills the ball and runs frames until the dead-wait has passed.
    void DieAndWait() {
        Player()->Die();
        Frames(30);
    }
    void ClearAndWait() {
        // Sets the flag directly, since a kinematic ball does not roll to the goal.
        Player()->Cleared = true;
        Frames(150);  // the 2.6 s banner and the ad sequence
    }

    GameObject* ui = nullptr;
    Main* main = nullptr;
};

}  // namespace

TEST_F(MainTest, TwoDeathsThenAClearReportOnceEachAndAdvance) {
    StartGame();
    ASSERT_EQ(LevelName(), "FlowA");
    EXPECT_EQ(main->_levelText->text, "关卡 1");
    // Counts every load, retries included: 1 at the start, 3 after two deaths and 4 once the next
    // level is in.
    EXPECT_EQ(saveData->totalLevelCount, 1);
    EXPECT_EQ(LogCount("SendEvent: LevelStart 0"), 1);

    const int firstId = LevelId();
    DieAndWait();
    EXPECT_NE(LevelId(), firstId);  // the same level, loaded again
    EXPECT_EQ(LevelName(), "FlowA");
    EXPECT_EQ(main->failureCount(), 1);
    DieAndWait();
    EXPECT_EQ(LogCount("SendEvent: LevelFail 0"), 2);
    EXPECT_EQ(LogCount("SendEvent: LevelStart"), 1);  // a failure sends no start report
    EXPECT_EQ(saveData->totalLevelCount, 3);

    ClearAndWait();
    EXPECT_EQ(LogCount("SendEvent: LevelEnd 0"), 1);
    // The clear report carries the number of deaths, and the counter starts again at 0 for the
    // next level.
    EXPECT_TRUE(Logged("failure=2"));
    // The saved level counts from 0 and the label from 1, so a saved 1 shows as 2.
    EXPECT_EQ(saveData->level, 1);
    EXPECT_EQ(LevelName(), "FlowB");
    EXPECT_EQ(main->_levelText->text, "关卡 2");
    EXPECT_EQ(main->failureCount(), 0);
    EXPECT_EQ(LogCount("SendEvent: LevelStart 1"), 1);
    EXPECT_EQ(saveData->totalLevelCount, 4);
    EXPECT_FALSE(main->sequenceRunning());
}

TEST_F(MainTest, WithSoundVersion18ADeathTurnsMinorUntilTheNextClear) {
    // The sound group is read when the settings load, so it is chosen before StartGame.
    Settings({"LevelTable_flow3", "SeVersion_18"});
    StartGame();
    EXPECT_FALSE(main->toMinor());
    DieAndWait();
    EXPECT_TRUE(main->toMinor());
    ClearAndWait();
    EXPECT_FALSE(main->toMinor());
}

// The counterpart without the SeVersion_18 group: the same death must change nothing.
TEST_F(MainTest, OtherSoundVersionsStayMajorAfterADeath) {
    StartGame();
    DieAndWait();
    EXPECT_FALSE(main->toMinor());
}

TEST_F(MainTest, ALevelPastTheTableWrapsItsEntryButNotItsLabel) {
    // The table has three entries and 7 mod 3 = 1, so FlowB is loaded. The label shows 7 + 1 = 8
    // and level() keeps the 7.
    saveData->level = 7;
    StartGame();
    EXPECT_EQ(main->_levelText->text, "关卡 8");
    EXPECT_EQ(LevelName(), "FlowB");
    EXPECT_EQ(main->level(), 7);
}

TEST_F(MainTest, MissingLevelAssetsAreSkippedUnderTheirOwnIndex) {
    Settings({"LevelTable_flowgaps"});
    StartGame();
    EXPECT_TRUE(Logged("level load failure: FlowMissing1 index=0"));
    EXPECT_TRUE(Logged("level load failure: FlowMissing2 index=1"));
    EXPECT_EQ(LevelName(), "FlowC");
    // The search moves the level itself on, from 0 past the two missing entries to 2. The start
    // report uses that index, and the clear then saves 2 + 1 = 3.
    EXPECT_EQ(main->level(), 2);
    EXPECT_EQ(main->_levelText->text, "关卡 1");  // the label was set before the search
    EXPECT_EQ(LogCount("SendEvent: LevelStart 2"), 1);
    ClearAndWait();
    EXPECT_EQ(saveData->level, 3);
}

TEST_F(MainTest, NoLoadableLevelShowsTheLabelAndAMessageAndKeepsRunning) {
    Settings({"LevelTable_flowmissing"});
    StartGame();
    // Every attempt fails and is logged once, so the search ends after a fixed number of tries.
    EXPECT_EQ(LogCount("level load failure: FlowMissing"), Main::kLevelLoadAttempts);
    EXPECT_TRUE(Logged("level load retry failure. CRITICAL ERROR."));
    EXPECT_EQ(main->levelObject(), nullptr);
    EXPECT_EQ(main->_levelText->text, "关卡 1");
    EXPECT_TRUE(main->_messageText->gameObject()->activeSelf());
    EXPECT_FALSE(main->_messageText->text.empty());
    // Frames and a reload must both cope with having no level and no player.
    Frames(10);
    main->LevelReload();
    EXPECT_EQ(main->levelObject(), nullptr);
}

// A development build may put a level in place of none: the app must not take the game
// for unplayable any more.
TEST_F(MainTest, ALevelPutInPlaceOfNoneClearsTheMessageAndItsReason) {
    Settings({"LevelTable_flowmissing"});
    StartGame();
    ASSERT_FALSE(main->unplayableReason().empty());
    // The level is built outside Main and handed over, so the search through the table plays no
    // part.
    ASSERT_TRUE(main->ReplaceLevel(Prefab::Build("Prefabs/Levels/FlowA")));
    EXPECT_EQ(LevelName(), "FlowA");
    EXPECT_FALSE(main->_messageText->gameObject()->activeSelf());
    EXPECT_EQ(main->unplayableReason(), "");
}

TEST_F(MainTest, AnEmptyLevelTableShowsAMessage) {
    Settings({"LevelTable_flowempty"});
    StartGame();
    EXPECT_EQ(main->levelObject(), nullptr);
    EXPECT_TRUE(main->_messageText->gameObject()->activeSelf());
    // The text must name the level table as the cause, unlike a bare failure to load a level.
    EXPECT_NE(main->_messageText->text.find("level table"), std::string::npos);
    Frames(5);
}

TEST_F(MainTest, TheRetryButtonReloadsTheLevel) {
    StartGame();
    const int id = LevelId();
    // Goes through the button's event, which also proves that Main connected it in Start.
    main->_retryButton->onClick.Invoke();
    EXPECT_NE(LevelId(), id);
    EXPECT_EQ(LevelName(), "FlowA");
}

TEST_F(MainTest, TheUnlockAtSavedLevelFiveHoldsTheGameUntilAnswered) {
    saveData->level = 5;
    Make();
    // Made after Make, which creates the canvas, and before Start, which moves the toggle.
    GameObject* toggleObject = Ui("Vibration");
    toggleObject->AddComponent<VibrationToggle>();
    main->_vibrationToggle = toggleObject->GetComponent<VibrationToggle>();
    main->Start();

    EXPECT_TRUE(main->_unlockDialog->activeSelf());
    EXPECT_EQ(Time::timeScale(), 0);
    // The unlock is stored as soon as the dialog opens, not when the player answers it.
    EXPECT_TRUE(saveData->unlockInfinity);
    EXPECT_TRUE(main->_infinityModeButton->activeSelf());
    EXPECT_TRUE(main->_infinityModeButtonBadge->activeSelf());
    EXPECT_EQ(toggleObject->GetComponent<RectTransform>()->anchoredPosition, (Vec2{13.9f, -400}));
    // The time scale must still be 0 after some frames: only an answer lets the game go on.
    Frames(5);
    EXPECT_EQ(Time::timeScale(), 0);

    main->_skipInfinity->onClick.Invoke();
    EXPECT_EQ(Time::timeScale(), 1);
    EXPECT_FALSE(main->_unlockDialog->activeSelf());
    EXPECT_FALSE(Main::infinityMode);
    // Level 5 is loaded a second time, but the dialog has been answered and must not come back or
    // stop the time again.
    main->LevelReload();
    EXPECT_FALSE(main->_unlockDialog->activeSelf());
    EXPECT_EQ(Time::timeScale(), 1);
}

TEST_F(MainTest, SwitchingModesRecoloursSeaAndFogButSceneStartKeepsThem) {
    // A grey unlike either mode's fog, so that any write during Start would show.
    RenderSettings::fogColor = {0.5f, 0.5f, 0.5f, 1};
    StartGame();
    MeshRenderer* mainSea = main->cameraRig()._mainSea->GetComponent<MeshRenderer>();
    // Still the colour from Make: starting in normal mode leaves the scene's own colours alone.
    EXPECT_EQ(mainSea->material()->color(), (Color{0.1f, 0.2f, 0.3f, 1}));
    EXPECT_EQ(RenderSettings::fogColor, (Color{0.5f, 0.5f, 0.5f, 1}));
    EXPECT_TRUE(main->_normalModeUi->activeSelf());
    EXPECT_FALSE(main->_infinityModeUi->activeSelf());

    main->SetInfinityMode(true);
    MeshRenderer* subSea = main->cameraRig()._subSea->GetComponent<MeshRenderer>();
    EXPECT_EQ(mainSea->material(), subSea->material());  // one shared material
    EXPECT_EQ(mainSea->material()->color(), Main::_infinitySeaColor);
    EXPECT_EQ(RenderSettings::fogColor, Main::_infinityFogColor);
    EXPECT_TRUE(main->_infinityModeUi->activeSelf());

    main->SetInfinityMode(false);
    // Going back applies the normal mode's constant, not the colour the scene began with.
    EXPECT_EQ(mainSea->material()->color(), Main::_normalSeaColor);
    EXPECT_EQ(RenderSettings::fogColor, Main::_normalFogColor);
    EXPECT_FALSE(Main::infinityMode);
}

TEST_F(MainTest, ModeSwitchesAreIgnoredWhileALevelCompletes) {
    StartGame();
    Player()->Cleared = true;
    // Gives Main time to notice the clear and begin its sequence, which the next line makes sure
    // of.
    Frames(2);
    ASSERT_TRUE(main->sequenceRunning());
    main->SwitchInfinityMode(true);
    EXPECT_FALSE(Main::infinityMode);
    Frames(150);
    EXPECT_FALSE(main->sequenceRunning());
}

TEST_F(MainTest, TheGameSceneAssetBuildsWithEveryReferenceAndStartsALevel) {
    // Component types must be registered before the prefab is built, or their entries could not be
    // created.
    platform::RegisterUiComponents();
    tumblix::RegisterGameFlowComponents();
    GameObject* sceneRoot = Prefab::Instantiate("Prefabs/GameScene", nullptr, &scene);
    ASSERT_NE(sceneRoot, nullptr);
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(errors.empty()) << errors.front();
    main = sceneRoot->GetComponentInChildren<Main>();
    ASSERT_NE(main, nullptr);
    // Cast to plain pointers so that fields of different types fit in one list.
    for (const void* field :
         {(const void*)main->_levelText, (const void*)main->_input, (const void*)main->_powerGauge,
          (const void*)main->_vibrationToggle, (const void*)main->_levelCompleteAnimation,
          (const void*)main->_unlockDialog, (const void*)main->_enterInfinity,
          (const void*)main->_skipInfinity, (const void*)main->_bestScoreText,
          (const void*)main->_retryButton, (const void*)main->_normalModeButton,
          (const void*)main->cameraRig()._mainCamera, (const void*)main->cameraRig()._mainSea,
          (const void*)main->cameraRig()._subSea})
        EXPECT_NE(field, nullptr);
    EXPECT_EQ(main->_ballMeshObjects.size(), 12u);

    main->Start();
    EXPECT_EQ(main->ballMeshes().size(), 12u);
    EXPECT_EQ(LevelName(), "FlowA");
    EXPECT_EQ(main->_levelText->text, "关卡 1");
    EXPECT_FALSE(main->_messageText->gameObject()->activeSelf());
    // The gauge is hidden by Start, so it must not show on the first level.
    EXPECT_FALSE(main->_powerGauge->gameObject()->activeSelf());
    EXPECT_TRUE(RenderSettings::fog);
    Frames(10);
}

// A page draws this before the first frame, which then builds the level as without it.
TEST_F(MainTest, TheStartScreenShowsTheSavedLevelsLabelAndCreatesNothing) {
    platform::RegisterUiComponents();
    tumblix::RegisterGameFlowComponents();
    // Index 2 is the third entry, so the label reads 3 and the level loaded later is FlowC.
    saveData->level = 2;
    GameObject* sceneRoot = Prefab::Instantiate("Prefabs/GameScene", nullptr, &scene);
    ASSERT_NE(sceneRoot, nullptr);
    main = sceneRoot->GetComponentInChildren<Main>();
    ASSERT_NE(main, nullptr);
    // Ids are handed out one after another. If "After" gets the very next id, ShowStartScreen
    // created no object in between.
    const int before = scene.CreateObject("Before")->id();
    main->ShowStartScreen();
    EXPECT_EQ(scene.CreateObject("After")->id(), before + 1);
    EXPECT_EQ(main->_levelText->text, "关卡 3");
    EXPECT_EQ(main->levelObject(), nullptr);
    // These depend on a running game and stay hidden until then, while the level label is already
    // visible.
    for (GameObject* g : {main->_powerGauge->gameObject(), main->_infinityModeButton,
                          main->_vibrationToggle->gameObject(), main->_nextDebugButton->gameObject()})
        EXPECT_FALSE(g->activeSelf()) << g->name;
    EXPECT_TRUE(main->_levelText->gameObject()->activeInHierarchy());

    // Starting after the start screen must give the same level and label as starting directly.
    main->Start();
    EXPECT_EQ(LevelName(), "FlowC");
    EXPECT_EQ(main->_levelText->text, "关卡 3");
}
