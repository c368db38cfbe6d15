#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "progress/Progress.h"

namespace {

using progress::Progress;

TEST(Progress, LinesShowTheShareDoneAndTheTimeLeft) {
    struct Case {
        int done, total;
        double elapsed;
        bool terminal;
        const char* want;
    };
    const Case cases[] = {
        {0, 40, 0, false, "0/40 runs (0%)"},
        // Ten of forty in 30 s: thirty more at the same rate.
        {10, 40, 30, false, "10/40 runs (25%), about 1 min 30 s left"},
        {40, 40, 3725, false, "40/40 runs (100%), took 1 h 02 min"},
        {10, 40, 30, true, "[######------------------] 10/40 runs (25%), about 1 min 30 s left"},
        // More done than planned is shown as all of it, never past the bar's end.
        {50, 40, 8, true, "[########################] 40/40 runs (100%), took 8 s"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Progress::Line("runs", c.done, c.total, c.elapsed, c.terminal, ""), c.want);
    EXPECT_EQ(Progress::Line("runs", 1, 2, 1, false, "Level3"), "1/2 runs (50%), about 1 s left: Level3");
}

std::string Read(std::FILE* f) {
    std::rewind(f);
    std::string text;
    for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
    return text;
}

TEST(Progress, PlainOutputGivesALineATenthAndTheTerminalRedrawsOneLine) {
    std::FILE* plain = std::tmpfile();
    ASSERT_NE(plain, nullptr);
    Progress p("levels", 100, plain);
    p.SetTerminal(false);
    for (int i = 1; i <= 100; ++i) p.Update(i);
    p.Finish();
    std::string text = Read(plain);
    int lines = 0;
    for (char c : text) lines += c == '\n';
    // The first step gives the first estimate; then a line each tenth.
    EXPECT_EQ(lines, 11) << text;
    EXPECT_EQ(text.find('\r'), std::string::npos);
    std::fclose(plain);

    std::FILE* tty = std::tmpfile();
    ASSERT_NE(tty, nullptr);
    Progress t("levels", 3, tty);
    t.SetTerminal(true);
    t.Update(1);
    t.Print("memory: 80 MB");
    t.Update(2);
    t.Finish();
    text = Read(tty);
    // One line kept for the note, one for the bar at its end.
    lines = 0;
    for (char c : text) lines += c == '\n';
    EXPECT_EQ(lines, 2) << text;
    EXPECT_NE(text.find("\r\033[Kmemory: 80 MB\n[########"), std::string::npos) << text;
    std::fclose(tty);
}

}  // namespace
