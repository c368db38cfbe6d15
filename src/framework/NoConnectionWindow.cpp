/*
 * Counts frames with and without a connection and shows an overlay when the offline share exceeds
 * a tolerated percentage. Init sets that percentage, ManualUpdate counts a frame and moves the
 * fade, and TryShow decides from the counts. Show and Hide set the goal of the fade, and
 * ApplyAnimation draws its current state and switches the parts off once it has faded out. Two
 * static helpers split version texts into numbers.
 */
#include "framework/NoConnectionWindow.h"

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/services/DeviceInfo.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"

namespace vantu {

void NoConnectionWindow::Reflect(platform::FieldVisitor& v) {
    v("blackScreen", blackScreen);
    v("icon", icon);
    v("frameRoot", frameRoot);
    v("text", text);
}

void NoConnectionWindow::Init(int torrelancePercent) {
    animCurrent = 0;
    torrelance = torrelancePercent;
    ApplyAnimation();
}

void NoConnectionWindow::ManualUpdate() {
    // Covers a share of the remaining distance, so the fade slows towards its goal: at 1/60 s per
    // frame about 27 percent of the rest.
    animCurrent += (animGoal - animCurrent) * platform::Time::deltaTime() * 16.0f;
    ApplyAnimation();
    if (platform::DeviceInfo::IsReachable()) {
        // A connection that returns fades the window out without a call to Hide.
        animGoal = 0;
        ++connectedFrames;
    } else {
        ++disConnectedFrames;
    }
}

bool NoConnectionWindow::TryShow() {
    if (platform::DeviceInfo::IsReachable()) return false;
    // Compares shares without dividing, so having no counted frames gives 0 > 0 and shows nothing.
    // With a tolerance of 20, 3 offline frames out of 10 give 300 > 200 and show the window; 2 out
    // of 10 give 200 > 200 and do not. The 64-bit products keep long counts from overflowing.
    const long long a = static_cast<long long>(disConnectedFrames) * 100;
    const long long b = static_cast<long long>(connectedFrames + disConnectedFrames) * torrelance;
    platform::Log::Info("CheckConnection : " + std::to_string(a) + " <> " + std::to_string(b));
    if (a > b) {
        Show();
        return true;
    }
    return false;
}

bool NoConnectionWindow::visible() const { return frameRoot && frameRoot->activeSelf(); }

void NoConnectionWindow::Show() {
    if (blackScreen) blackScreen->SetEnabled(true);
    if (frameRoot) frameRoot->SetActive(true);
    animGoal = 1;
    // The label is optional; without it the window still shows.
    if (!text) return;
    switch (platform::DeviceInfo::SystemLanguage()) {
        case platform::DeviceInfo::Language::Chinese:
        case platform::DeviceInfo::Language::ChineseSimplified:
            text->text = "读取数据失败\n请检查您的网络连接状态";
            break;
        case platform::DeviceInfo::Language::Japanese:
            text->text = "データを読み込めません\n接続を確認してください";
            break;
        default:
            text->text = "Can't load data\nCheck your connection";
            break;
    }
}

void NoConnectionWindow::ApplyAnimation() {
    if (blackScreen) blackScreen->color = {0, 0, 0, 0.5f * animCurrent};
    if (frameRoot)
        frameRoot->transform().SetLocalScale({0.75f * animCurrent, 0.75f * animCurrent, 1});
    if (icon) {
        const float pulse = 0.2f * (std::sin(3.14159265f * platform::Time::unscaledTime()) + 1);
        icon->color = {pulse, 0, 0, 1};
    }
    // The fade only approaches 0, so a small limit ends it. The goal is tested too, because a
    // window that has just been shown also starts near 0 and must stay on.
    if (animGoal == 0 && animCurrent < 1.0f / 512.0f) {
        if (blackScreen) blackScreen->SetEnabled(false);
        if (frameRoot) frameRoot->SetActive(false);
    }
}

int NoConnectionWindow::ExtractNumber(std::optional<int>& number, const std::string& text,
                                      int start) {
    number.reset();
    int i = start < 0 ? 0 : start;
    const int n = static_cast<int>(text.size());
    while (i < n && !(text[i] >= '0' && text[i] <= '9')) ++i;
    long long value = 0;
    bool any = false;
    while (i < n && text[i] >= '0' && text[i] <= '9') {
        value = value * 10 + (text[i] - '0');
        // Capped after each digit, so a long run of digits stays at the int maximum and value
        // cannot overflow.
        if (value > 2147483647) value = 2147483647;
        any = true;
        ++i;
    }
    if (any) number = static_cast<int>(value);
    if (i < n) ++i;  // the separator after the run
    // The count is relative to start, so the caller can add it to its position. For "1.12.3" the
    // calls start at 0, 2 and 5 and read 1, 12 and 3; for "1.12" the third finds no digit and
    // leaves its number none.
    return i - (start < 0 ? 0 : start);
}

void NoConnectionWindow::ExtractVersionNumber(std::optional<int>& major, std::optional<int>& minor,
                                              std::optional<int>& patch, const std::string& text) {
    int at = 0;
    at += ExtractNumber(major, text, at);
    at += ExtractNumber(minor, text, at);
    ExtractNumber(patch, text, at);
}

}  // namespace vantu
