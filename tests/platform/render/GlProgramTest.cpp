/*
 * Builds shader programs on a real GL context and checks both outcomes: a usable id with working
 * uniform lookup, or 0 with one logged error. The tests ask GlTestContext for its renderer first,
 * since that first call creates the window and renderer the GL calls depend on. ErrorsOf wraps
 * each build to collect what it logs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/render/GlTestContext.h"
#include "platform/render/gl/GlProgram.h"

using namespace platform;
using testing_gl::GlTestContext;

namespace {

const char* kVs = R"(
layout(location = 0) in vec3 aPos;
uniform mat4 uModel;
void main() { gl_Position = uModel * vec4(aPos, 1.0); }
)";
const char* kFs = R"(
uniform vec4 uColor;
out vec4 fragColor;
void main() { fragColor = uColor; }
)";
// Each compiles, but they disagree on the type of what passes between them.
const char* kShadeVs = R"(
layout(location = 0) in vec3 aPos;
out vec3 vShade;
void main() { vShade = aPos; gl_Position = vec4(aPos, 1.0); }
)";
const char* kShadeFs = R"(
in vec4 vShade;
out vec4 fragColor;
void main() { fragColor = vShade; }
)";

// Errors logged while f runs.
template <class F>
std::vector<std::string> ErrorsOf(F f) {
    std::vector<std::string> errors;
    int id = Log::Subscribe([&](const std::string& message, const std::string&, LogType type) {
        if (type == LogType::Error) errors.push_back(message);
    });
    f();
    // Must come before the return, as the callback refers to the local list.
    Log::Unsubscribe(id);
    return errors;
}

TEST(GlProgram, BuildsAndLooksUpUniforms) {
    ASSERT_NE(GlTestContext::Get().renderer(), nullptr);
    unsigned id = 0;
    auto errors = ErrorsOf([&] { id = GlProgram::Build(kVs, kFs, "Plain"); });
    EXPECT_TRUE(errors.empty());
    ASSERT_NE(id, 0u);
    GlProgram p(id);
    int color = p.Uniform("uColor");
    EXPECT_GE(color, 0);
    // Asking again must give the same location.
    EXPECT_EQ(p.Uniform("uColor"), color);
    EXPECT_GE(p.Uniform("uModel"), 0);
    EXPECT_NE(p.Uniform("uModel"), color);
    EXPECT_EQ(p.Uniform("uNoSuchThing"), -1);
    p.Delete();
    EXPECT_EQ(p.id(), 0u);
    // A name found earlier must not be answered from memory once the program is deleted.
    EXPECT_EQ(p.Uniform("uColor"), -1);
}

TEST(GlProgram, FailuresGiveZeroAndOneErrorNamingTheStage) {
    ASSERT_NE(GlTestContext::Get().renderer(), nullptr);
    struct Case {
        const char* vs;
        const char* fs;
        const char* expected;
    } cases[] = {
        {"void main() { gl_Position = nothing; }", kFs,
         "Shader Broken (vertex) does not compile: "},
        {kVs, "void main() { fragColor = 1; }", "Shader Broken (fragment) does not compile: "},
        {kShadeVs, kShadeFs, "Shader Broken does not link: "},
    };
    for (const Case& c : cases) {
        // Starts at 1 so that the 0 checked below can only come from Build.
        unsigned id = 1;
        auto errors = ErrorsOf([&] { id = GlProgram::Build(c.vs, c.fs, "Broken"); });
        EXPECT_EQ(id, 0u) << c.expected;
        // Stops here on a mismatch, because errors[0] is read next.
        ASSERT_EQ(errors.size(), 1u) << c.expected;
        // rfind from position 0 gives 0 only if the message starts with the expected text.
        EXPECT_EQ(errors[0].rfind(c.expected, 0), 0u) << errors[0];
        // The driver's own message follows.
        EXPECT_GT(errors[0].size(), std::string(c.expected).size()) << errors[0];
    }
}

}  // namespace
