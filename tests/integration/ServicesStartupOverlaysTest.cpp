// The service screens drawn over the hub as a player sees them (offscreen GL). Set
// TUMBLIX_SHOTS to a folder to keep the pictures.
#include <gtest/gtest.h>

#include "framework/DebugMenuBase.h"
#include "framework/GdprDialog.h"
#include "framework/NoConnectionWindow.h"
#include "game/CoreServicesFixture.h"
#include "platform/render/GlTestContext.h"
#include "platform/services/StoreReviewPrompt.h"
#include "platform/ui/Button.h"
#include "platform/ui/Toggle.h"

using platform::AdNetwork;
using platform::Color;
using testing_gl::Frame;
using testing_gl::GlTestContext;

namespace {

// Each test steps frames, draws the scene and measures rectangles of the picture, given as
// fractions of its size with y counted up from the bottom edge. The limits are shares of pixels
// and mean brightness rather than exact pixels, so a band needs to hold the right kind of content,
// not a certain glyph or edge.
class ServicesStartupOverlays : public CoreServicesFixture {
protected:
    static void SetUpTestSuite() { GlTestContext::Get(); }
    // GTEST_SKIP returns from SetUp, so without a renderer neither the base fixture's set-up nor
    // the test body runs.
    void SetUp() override {
        if (!GlTestContext::Get().renderer()) GTEST_SKIP() << "no GL context";
        CoreServicesFixture::SetUp();
    }
    // Draws the scene as it stands and advances no time, so a test must run frames first for a
    // change to show.
    Frame Draw(const std::string& name) {
        GlTestContext::Get().renderer()->Render(frames->scene);
        GlTestContext::Get().Save(name);
        return GlTestContext::Get().Capture();
    }
    static float Grey(Color c) { return (c.x + c.y + c.z) / 3; }
    // Share of pixels in a band brighter than `level` (text glyphs on a dark panel).
    static float BrightShare(const Frame& f, float x0, float y0, float x1, float y1,
                             int level = 200) {
        int bright = 0, n = 0;
        // The bounds truncate to whole pixels and the upper one is left out: on a picture 1000
        // high, 0.25 to 0.5 covers rows 250 to 499. All three channels must pass the level, so a
        // strongly coloured pixel does not count as text.
        for (int y = static_cast<int>(y0 * f.h); y < static_cast<int>(y1 * f.h); ++y)
            for (int x = static_cast<int>(x0 * f.w); x < static_cast<int>(x1 * f.w); ++x, ++n)
                bright += f.At(x, y)[0] > level && f.At(x, y)[1] > level && f.At(x, y)[2] > level;
        // A band that truncates to no pixels at all gives 0 instead of a division by zero.
        return n ? static_cast<float>(bright) / n : 0;
    }
    // A pixel is green when its green byte is above 120 and its red byte below 80. The red limit
    // keeps white and light grey text out; blue is not looked at.
    static float GreenShare(const Frame& f, float x0, float y0, float x1, float y1) {
        int green = 0, n = 0;
        for (int y = static_cast<int>(y0 * f.h); y < static_cast<int>(y1 * f.h); ++y)
            for (int x = static_cast<int>(x0 * f.w); x < static_cast<int>(x1 * f.w); ++x, ++n)
                green += f.At(x, y)[1] > 120 && f.At(x, y)[0] < 80;
        return n ? static_cast<float>(green) / n : 0;
    }
    vantu::SystemService* System() { return hub->SystemService(); }
};

TEST_F(ServicesStartupOverlays, BannerAndPlaceholderAd) {
    frames->RunFor(3.5f);
    ASSERT_NE(AdNetwork::Get().banner(), nullptr);
    Frame f = Draw("banner");
    const float strip = Grey(f.Mean(0.1f, 0.01f, 0.9f, 0.07f));
    const float above = Grey(f.Mean(0.1f, 0.12f, 0.9f, 0.2f));
    // The strip is judged against the band just above it, so the test does not depend on how
    // bright the game behind happens to be.
    EXPECT_GT(strip, above + 0.3f) << "a light strip along the bottom";

    ASSERT_TRUE(System()->InterstitialReady());
    auto run = platform::Sequences::Start(System()->CoShowInterstitial("normal"));
    frames->RunFor(1.0f);
    f = Draw("placeholder_ad");
    EXPECT_LT(Grey(f.Mean(0.1f, 0.1f, 0.9f, 0.4f)), 0.15f) << "the ad covers the game";
    EXPECT_GT(BrightShare(f, 0.1f, 0.55f, 0.9f, 0.65f), 0.02f) << "\"Advertisement\"";
    EXPECT_GT(BrightShare(f, 0.4f, 0.42f, 0.6f, 0.5f, 150), 0.01f) << "the countdown";
    // The same rectangle is measured twice: dark 1 s into the ad, lighter at 5.5 s once the close
    // button is there.
    EXPECT_LT(Grey(f.Mean(0.82f, 0.91f, 0.95f, 0.95f)), 0.15f) << "no close button yet";

    frames->RunFor(4.5f);
    f = Draw("placeholder_ad_close");
    EXPECT_GT(Grey(f.Mean(0.82f, 0.91f, 0.95f, 0.95f)), 0.2f) << "the close button";
    AdNetwork::Get().CloseShowingAd();
    frames->Run(2);
    // The sequence waits for the ad, so it must still be held in run here and finish within two
    // frames of the close.
    EXPECT_FALSE(run.running());
}

TEST_F(ServicesStartupOverlays, ReviewDialog) {
    frames->RunFor(2.5f);
    // The saved play time has to be raised before the sequence starts; the same interstitial call
    // then leaves a review dialog open.
    System()->saveData()->totalPlayTime = 2400;
    auto run = platform::Sequences::Start(System()->CoShowInterstitial("normal"));
    frames->Run(3);
    ASSERT_NE(platform::StoreReviewPrompt::dialog(), nullptr);
    Frame f = Draw("review_dialog");
    EXPECT_GT(Grey(f.Mean(0.15f, 0.4f, 0.85f, 0.45f)), 0.6f) << "a light dialog in the middle";
    EXPECT_LT(Grey(f.Mean(0.15f, 0.75f, 0.85f, 0.85f)),
              Grey(f.Mean(0.15f, 0.4f, 0.85f, 0.45f)) - 0.3f)
        << "the game behind is shaded";
    // Gold stars on the white frame.
    const Color stars = f.Mean(0.1f, 0.47f, 0.9f, 0.52f);
    // White has equal red and blue and adds nothing to this difference, so only the gold of the
    // stars can lift the mean of the band.
    EXPECT_GT(stars.x - stars.z, 0.05f);
    platform::StoreReviewPrompt::Answer(0);
    frames->Run(2);
    EXPECT_FALSE(run.running());
}

TEST_F(ServicesStartupOverlays, NoConnectionWindow) {
    frames->RunFor(0.5f);
    platform::ServiceSettings::Get().reachable = false;
    frames->Run(5);
    ASSERT_NE(hub->noConnectionWindow, nullptr);
    ASSERT_TRUE(hub->noConnectionWindow->TryShow());
    frames->RunFor(1.0f);
    Frame f = Draw("no_connection");
    EXPECT_TRUE(hub->noConnectionWindow->visible());
    EXPECT_GT(BrightShare(f, 0.1f, 0.3f, 0.9f, 0.7f, 100), 0.005f) << "the message";
}

TEST_F(ServicesStartupOverlays, DebugMenuWithFrameRateAndMediationDebugger) {
    frames->RunFor(1.0f);
    System()->ShowDebugMenu();
    ASSERT_NE(System()->debugMenu(), nullptr);
    frames->Run(1);
    Frame f = Draw("debug_menu");
    EXPECT_GT(BrightShare(f, 0.1f, 0.78f, 0.9f, 0.87f, 150), 0.01f) << "version lines";
    EXPECT_GT(BrightShare(f, 0.1f, 0.5f, 0.9f, 0.65f, 150), 0.003f) << "test groups";

    // The toggle is set while the menu is open and the menu then closed, so the picture shows that
    // the frame rate outlasts the menu.
    System()->debugMenu()->fpsToggle->SetIsOn(true);
    System()->debugMenu()->OnClickClose();
    frames->RunFor(0.5f);
    f = Draw("fps_view");
    // Green text in the top-left corner, clear of the screen's edges.
    EXPECT_GT(GreenShare(f, 0.0f, 0.85f, 0.6f, 1.0f), 0.01f);
    // Not one green pixel may fall in the leftmost or topmost 1% of the screen, which is what
    // proves the margin.
    EXPECT_EQ(GreenShare(f, 0.0f, 0.85f, 0.01f, 1.0f), 0.0f);
    EXPECT_EQ(GreenShare(f, 0.0f, 0.99f, 0.6f, 1.0f), 0.0f);

    System()->debugMenu()->Show();
    System()->debugMenu()->OnClickMediationDebugger();
    frames->Run(1);
    f = Draw("mediation_debugger");
    EXPECT_GT(BrightShare(f, 0.1f, 0.5f, 0.9f, 0.65f), 0.01f) << "the unit list";
}

TEST_F(ServicesStartupOverlays, ConsentDialog) {
    frames->RunFor(1.0f);
    auto run = platform::Sequences::Start(System()->CoShowGdprDialog());
    frames->Run(2);
    auto dialogs = frames->scene.FindObjectsOfType<vantu::GdprDialog>(true);
    ASSERT_EQ(dialogs.size(), 1u);
    Frame f = Draw("consent_dialog");
    EXPECT_GT(Grey(f.Mean(0.15f, 0.55f, 0.85f, 0.65f)), 0.6f) << "a light dialog";
    // The accept button is green.
    const Color accept = f.Mean(0.3f, 0.33f, 0.7f, 0.36f);
    EXPECT_GT(accept.y, accept.x + 0.1f);
    // The handler is invoked directly, without a touch going through the UI; the consent sequence
    // must then end within two frames.
    dialogs[0]->acceptButton->onClick.Invoke();
    frames->Run(2);
    EXPECT_FALSE(run.running());
}

}  // namespace
