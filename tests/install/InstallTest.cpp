/*
 * Installs the built game into a temporary prefix, and separately builds a Debian package, then
 * checks the files laid out and plays headless from them. Commands go through Shell, which hands
 * back the exit code and stdout and leaves stderr in a log file for Slurp to read into failure
 * messages. The Installed tests share one installation and one temporary folder, so they must
 * leave the installed tree unchanged; the package test has a folder of its own.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// The code stays -1 when the command could not be started or did not exit normally, for instance
// when a signal ended it, so comparing with 0 covers those cases too.
struct Result {
    int code = -1;
    std::string out;
};

// Wraps a string in single quotes, where the shell expands nothing. A single quote inside has to
// close the quoting, add an escaped quote and open it again: it's becomes 'it'\''s'. Paths with
// spaces or brackets stay one argument this way.
std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs a shell command line; stdout is returned, stderr goes to the log file.
Result Shell(const std::string& cmd, const fs::path& log) {
    Result r;
    // The redirection belongs to the last command of the line: in "cd x && game" it is the game's
    // stderr that is logged. It also empties the log first, so a log path used again holds the
    // latest command's messages.
    FILE* p = popen((cmd + " 2>" + Quote(log.string())).c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    // Output is read to its end before pclose, as a child writing more than the pipe holds would
    // otherwise block or be cut off.
    for (size_t n; (n = fread(buf.data(), 1, buf.size(), p)) > 0;) r.out.append(buf.data(), n);
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// A file that can't be opened gives an empty string, so this can be used in failure messages
// without a check.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The number of cleared levels in a headless run's summary; -1 when there is none.
int LevelsCleared(const std::string& out) {
    // Text printed ahead of the first brace is skipped. From there the rest of the output must be
    // one JSON document: parsing is told not to throw, and text after the closing brace gives a
    // discarded value, which is no object and so ends in -1.
    const size_t brace = out.find('{');
    if (brace == std::string::npos) return -1;
    nlohmann::json summary = nlohmann::json::parse(out.substr(brace), nullptr, false);
    // Indexing a missing key in this non-const object adds a null, which is not an array, so a
    // summary without the key also returns -1.
    if (!summary.is_object() || !summary["levelsCleared"].is_array()) return -1;
    return int(summary["levelsCleared"].size());
}

// The name goes into the command unquoted, so it has to be a plain word. "command -v" is part of
// the shell and finds a tool without running it.
bool HaveTool(const std::string& name) {
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// The environment a player's shell has: none of the build's overrides, a home of its own.
std::string PlayerEnv(const fs::path& home, const std::string& xdg = "") {
    // The result is a command prefix and ends in a space, so the program's path can be appended
    // directly. env handles its -u options before the assignments, which is why XDG_DATA_HOME can
    // be unset here and still be given a value below.
    std::string env =
        "env -u TUMBLIX_ASSETS -u TUMBLIX_GENERATED_ASSETS -u TUMBLIX_DATA_DIR "
        "-u XDG_DATA_HOME HOME=" +
        Quote(home.string()) + " SDL_AUDIODRIVER=dummy ";
    if (!xdg.empty()) env += "XDG_DATA_HOME=" + Quote(xdg) + " ";
    return env;
}

class Installed : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. An assertion is not made here; the exit code
    // and the log are kept instead, and SetUp checks them so that each test fails with the
    // install's own messages.
    static void SetUpTestSuite() {
        dir = new testsupport::TempDir("tumblix-install");
        Result r = Shell(std::string(Quote(TUMBLIX_CMAKE)) + " --install " +
                             Quote(TUMBLIX_BUILD_DIR) + " --prefix " + Quote(Prefix().string()),
                         dir->path() / "install.log");
        installCode = r.code;
        installLog = r.out + Slurp(dir->path() / "install.log");
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    void SetUp() override { ASSERT_EQ(installCode, 0) << installLog; }

    // Needs dir, so it may be called only between the suite's set-up and tear-down.
    static fs::path Prefix() { return dir->path() / "stage" / "usr"; }
    static fs::path Binary(const fs::path& prefix) {
        return prefix / TUMBLIX_INSTALL_BINDIR / "tumblix";
    }

    // Plays from a working folder of its own, as a launcher would start it.
    static Result Play(const fs::path& prefix, const std::string& args, const std::string& env,
                       const fs::path& cwd, const fs::path& err) {
        // The folder must exist first: a failing cd would stop the command line at && and the game
        // would not start.
        fs::create_directories(cwd);
        return Shell("cd " + Quote(cwd.string()) + " && " + env + Quote(Binary(prefix).string()) +
                         " " + args,
                     err);
    }

    static inline testsupport::TempDir* dir = nullptr;
    static inline int installCode = -1;
    static inline std::string installLog;
};

TEST_F(Installed, LaysOutTheGameAsADebianGame) {
    // Relative to the prefix, like the other entries of the list, so that it can be joined to
    // Prefix() below.
    const std::string data = TUMBLIX_INSTALL_DATADIR;
    std::vector<std::string> files = {
        std::string(TUMBLIX_INSTALL_BINDIR) + "/tumblix",
        data + "/Prefabs/GameScene.json",
        data + "/LevelTables/orig.json",
        data + "/Sounds/Bgm/bgm_main.wav",
        "share/applications/org.tumblix.Tumblix.desktop",
        "share/metainfo/org.tumblix.Tumblix.metainfo.xml",
        "share/man/man6/tumblix.6.gz",
        "share/doc/tumblix/copyright",
        "share/doc/tumblix/changelog.gz",
        "share/icons/hicolor/scalable/apps/tumblix.svg",
    };
    // Each size adds one path; 16 gives share/icons/hicolor/16x16/apps/tumblix.png.
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512})
        files.push_back("share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) +
                        "/apps/tumblix.png");
    for (const std::string& f : files) EXPECT_TRUE(fs::is_regular_file(Prefix() / f)) << f;
    EXPECT_FALSE(fs::exists(Prefix() / data / "Sounds" / ".generated"));

    // The manual page is the program's own help.
    Result man = Shell("gzip -dc " + Quote((Prefix() / "share/man/man6/tumblix.6.gz").string()),
                       dir->path() / "man.log");
    EXPECT_EQ(man.code, 0);
    // The page is searched as source, not as rendered text, so the hyphen of data-dir is looked
    // for in its escaped form, with a backslash before it.
    for (const char* option : {"headless", "autoplay", "data\\-dir", "TUMBLIX_ASSETS"})
        EXPECT_NE(man.out.find(option), std::string::npos) << option;

    // A missing tool fails the test instead of skipping it, so the metadata can't go unchecked
    // unnoticed.
    ASSERT_TRUE(HaveTool("appstreamcli") && HaveTool("desktop-file-validate"))
        << "scripts/setup installs appstream and desktop-file-utils";
    const fs::path log = dir->path() / "validate.log";
    Result meta =
        Shell("appstreamcli validate --no-net " +
                  Quote((Prefix() / "share/metainfo/org.tumblix.Tumblix.metainfo.xml").string()),
              log);
    EXPECT_EQ(meta.code, 0) << meta.out << Slurp(log);
    Result desktop =
        Shell("desktop-file-validate " +
                  Quote((Prefix() / "share/applications/org.tumblix.Tumblix.desktop").string()),
              log);
    EXPECT_EQ(desktop.code, 0) << desktop.out << Slurp(log);
}

TEST_F(Installed, PlaysALevelFromItsOwnFoldersAndWritesOnlyItsDataFolder) {
    const fs::path cwd = dir->path() / "elsewhere";
    const fs::path data = dir->path() / "data";
    const fs::path err = dir->path() / "play.log";
    // With --data-dir given, nothing may appear in the working folder or in HOME. The home folder
    // is deliberately not created, so its mere existence afterwards is a failure. The next test
    // creates that same folder, so this one has to run before it.
    Result r = Play(Prefix(), "--headless --autoplay --levels 1 --data-dir " + Quote(data.string()),
                    PlayerEnv(dir->path() / "home"), cwd, err);
    const std::string log = Slurp(err);
    ASSERT_EQ(r.code, 0) << log;
    EXPECT_EQ(LevelsCleared(r.out), 1) << r.out;
    // The exit code alone would not show a missing asset, so the log is searched for the messages
    // as well.
    EXPECT_EQ(log.find("can't load asset"), std::string::npos) << log;
    EXPECT_EQ(log.find("Asset not found"), std::string::npos) << log;
    EXPECT_TRUE(fs::is_regular_file(data / "savedata.bin"));
    EXPECT_TRUE(fs::is_empty(cwd));
    EXPECT_FALSE(fs::exists(dir->path() / "home"));
}

TEST_F(Installed, KeepsItsDataInTheXdgDataFolder) {
    struct Case {
        const char* name;
        std::string xdg;       // XDG_DATA_HOME, unset when empty
        std::string expected;  // below the test folder
    } cases[] = {
        {"XDG_DATA_HOME set", (dir->path() / "xdg").string(), "xdg/tumblix"},
        {"XDG_DATA_HOME unset", "", "home/.local/share/tumblix"},
    };
    for (const Case& c : cases) {
        const fs::path home = dir->path() / "home";
        // Starting from an empty home means that a save file found there was written by this
        // case's run and not by an earlier one.
        fs::remove_all(home);
        fs::create_directories(home);
        // No --data-dir here: the game has to work out the folder from the environment alone.
        Result r = Play(Prefix(), "--headless --autoplay --frames 30", PlayerEnv(home, c.xdg),
                        dir->path() / "cwd", dir->path() / "xdg.log");
        ASSERT_EQ(r.code, 0) << c.name << Slurp(dir->path() / "xdg.log");
        EXPECT_TRUE(fs::is_regular_file(dir->path() / c.expected / "savedata.bin")) << c.name;
    }
}

// A moved tree still plays from its own assets and sounds, never the build tree's: with
// one of its files taken away it says that file is missing.
TEST_F(Installed, AMovedTreeUsesItsOwnAssetsAndSounds) {
    struct Case {
        const char* removed;   // below the data folder
        const char* reported;  // in the log
    } cases[] = {
        {"Prefabs/Levels/Level1.json", "Prefabs/Levels/Level1"},
        {"Sounds/ForNative/Pop (4).wav", "ForNative/Pop (4)"},
    };
    for (const Case& c : cases) {
        const fs::path moved = dir->path() / "moved" / "usr";
        // Each case starts from a fresh copy, so the file removed by the case before is back and
        // exactly one is missing. The parent folder is made by hand because fs::copy creates only
        // the last folder of its target.
        fs::remove_all(moved.parent_path());
        fs::create_directories(moved.parent_path());
        fs::copy(Prefix(), moved, fs::copy_options::recursive);
        const fs::path victim = moved / TUMBLIX_INSTALL_DATADIR / c.removed;
        // fs::remove returns false for a file that isn't there, so this also proves that the
        // install had it.
        ASSERT_TRUE(fs::remove(victim)) << victim;
        const fs::path err = dir->path() / "moved.log";
        Result r = Play(moved,
                        "--headless --autoplay --frames 60 --data-dir " +
                            Quote((dir->path() / "moved-data").string()),
                        PlayerEnv(dir->path() / "home"), dir->path() / "cwd", err);
        // A missing file is reported but doesn't end the game: the run still has to finish its 60
        // frames and exit with 0.
        EXPECT_EQ(r.code, 0) << c.removed;
        EXPECT_NE(Slurp(err).find(c.reported), std::string::npos) << c.removed << "\n"
                                                                  << Slurp(err);
    }
}

TEST(Package, IsADebWithFoundDependenciesThatLintianPasses) {
    ASSERT_TRUE(HaveTool("dpkg-shlibdeps") && HaveTool("lintian"))
        << "scripts/setup installs dpkg-dev and lintian";
    testsupport::TempDir dir("tumblix-package");
    const fs::path log = dir.path() / "cpack.log";
    // -B puts the package into the temporary folder, where the loop below looks for it, instead of
    // the build tree.
    Result pack = Shell(std::string(Quote(TUMBLIX_CPACK)) + " --config " +
                            Quote(std::string(TUMBLIX_BUILD_DIR) + "/CPackConfig.cmake") +
                            " -G DEB -B " + Quote(dir.path().string()),
                        log);
    ASSERT_EQ(pack.code, 0) << pack.out << Slurp(log);
    fs::path deb;
    for (const auto& e : fs::directory_iterator(dir.path()))
        if (e.path().extension() == ".deb") deb = e.path();
    ASSERT_FALSE(deb.empty()) << pack.out;

    // Prints just the Depends field. The names below are matched as substrings, so libbullet also
    // matches a package name that continues with a version.
    Result depends = Shell("dpkg-deb -f " + Quote(deb.string()) + " Depends", log);
    ASSERT_EQ(depends.code, 0) << Slurp(log);
    // The libraries come from the shlibs tools; the font is opened at run time.
    for (const char* dep :
         {"libc6", "libsdl2-2.0-0", "libbullet", "libsqlite3-0", "fonts-wqy-microhei"})
        EXPECT_NE(depends.out.find(dep), std::string::npos) << dep << " in " << depends.out;
    Result contents = Shell("dpkg-deb -c " + Quote(deb.string()), log);
    EXPECT_NE(contents.out.find("./usr/games/tumblix"), std::string::npos) << contents.out;
    EXPECT_NE(contents.out.find("./usr/share/games/tumblix/Sounds/"), std::string::npos);

    // What the package unpacks to plays, stripped and under /usr.
    const fs::path root = dir.path() / "root";
    // -x only unpacks the files: nothing is installed on the system and no package scripts run.
    ASSERT_EQ(Shell("dpkg-deb -x " + Quote(deb.string()) + " " + Quote(root.string()), log).code, 0)
        << Slurp(log);
    const fs::path err = dir.path() / "play.log";
    fs::create_directories(dir.path() / "cwd");
    Result play = Shell(
        "cd " + Quote((dir.path() / "cwd").string()) + " && " + PlayerEnv(dir.path() / "home") +
            Quote((root / "usr/games/tumblix").string()) +
            " --headless --autoplay --levels 1 --data-dir " + Quote((dir.path() / "data").string()),
        err);
    ASSERT_EQ(play.code, 0) << Slurp(err);
    EXPECT_EQ(LevelsCleared(play.out), 1) << play.out;
    EXPECT_EQ(Slurp(err).find("can't load asset"), std::string::npos) << Slurp(err);

    // Lintian exits non-zero on an error; warnings and notes are shown but allowed.
    Result lint =
        Shell("lintian --display-info " + Quote(deb.string()), dir.path() / "lintian.log");
    EXPECT_EQ(lint.code, 0) << lint.out << Slurp(dir.path() / "lintian.log");
    // Two searches are needed to find an error at the start of a line: this one sees every line
    // but the first, and the rfind below, limited to position 0, sees the first.
    EXPECT_EQ(lint.out.find("\nE: "), std::string::npos) << lint.out;
    EXPECT_NE(lint.out.rfind("E: ", 0), 0u) << lint.out;
}

}  // namespace
