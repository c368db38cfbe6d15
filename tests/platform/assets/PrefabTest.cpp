/*
 * Writes small JSON prefabs into a temporary asset folder, has them built into object trees and
 * checks the objects, field values, references and error texts that come out. Three test
 * components stand for the kinds of fields a prefab can fill, and their Reflect methods tie JSON
 * keys to members. The fixture registers them, points the asset root at the folder and clears the
 * cache before each test, and a test must write its files before it builds from them. Bad input
 * goes through a table of cases, while caching and nesting depth have tests of their own.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "platform/assets/Assets.h"
#include "platform/assets/ComponentRegistry.h"
#include "platform/assets/Prefab.h"
#include "platform/core/FieldJson.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "support/DeepJson.h"
#include "support/TempDir.h"

using namespace platform;

namespace {

// Covers the plain field kinds: numbers, text, a vector and a list. A key missing from the file
// leaves the member's default, which is why a partial override can be told from a full one.
class Ball : public ComponentT<Ball> {
public:
    static constexpr const char* kTypeName = "TestBall";
    int number = 2;
    float radius = 0.5f;
    std::string label;
    Vec3 offset;
    std::vector<int> path;
    // Left out of Reflect, so a prefab cannot set it and a true value proves that Awake ran.
    bool woke = false;
    void Reflect(FieldVisitor& v) override {
        v("number", number);
        v("radius", radius);
        v("label", label);
        v("offset", offset);
        v("path", path);
    }
    void Awake() override { woke = true; }
};

// Covers references, which a file writes as "@" texts. They become pointers to objects or
// components, singly or in a list, and the type after "#" can be left out, as kLevel does for
// balls.
class Manager : public ComponentT<Manager> {
public:
    static constexpr const char* kTypeName = "TestManager";
    Ball* first = nullptr;
    GameObject* road = nullptr;
    std::vector<Ball*> balls;
    bool refsSeenInAwake = false;
    void Reflect(FieldVisitor& v) override {
        v("first", first);
        v("road", road);
        v("balls", balls);
    }
    // Records what Awake could see, since checking the pointers after the build would not show
    // whether they were filled in before or after it.
    void Awake() override { refsSeenInAwake = first != nullptr && road != nullptr; }
};

// Fields beyond the plain kinds: a wide integer, an enum, a type with a JSON form of its
// own, and a resource path the component loads from.
class Tuned : public ComponentT<Tuned> {
public:
    static constexpr const char* kTypeName = "TestTuned";
    enum class Kind { Plain, Striped, Glowing };
    struct Curve {
        float from = 0, to = 1;
    };
    std::int64_t id = 0;
    Kind kind = Kind::Plain;
    Curve curve;
    std::string loaded;  // what the path "loaded"
    int loads = 0;
    void Reflect(FieldVisitor& v) override {
        v("id", id);
        v("kind", kind);
        // The reader returns nullptr when it accepts the value, or the words that follow
        // "expected" in the error. It may also throw: value() does so when a key is present with
        // the wrong type, and the build must turn that into an error (case ownFormThrows).
        v.Value("curve", &curve, [](const FieldSource& source, void* field) -> const char* {
            const nlohmann::json& j = source.json;
            if (!j.is_object()) return "an object with from and to";
            auto& c = *static_cast<Curve*>(field);
            // Passing the current member as the default keeps it when the key is absent.
            c.from = j.value("from", c.from);
            c.to = j.value("to", c.to);
            return nullptr;
        });
        // The path is handed to a callback instead of being stored, so loads counts how often the
        // component was really asked to load.
        v.AssetPath("asset", [this](const std::string& path) {
            loaded = "loaded " + path;
            ++loads;
        });
    }
};

class PrefabTest : public ::testing::Test {
protected:
    void SetUp() override {
        ComponentRegistry::Register<Ball>();
        ComponentRegistry::Register<Manager>();
        ComponentRegistry::Register<Tuned>();
        Assets::SetRoot(dir.path());
        // The tests reuse names such as Prefabs/Ball4 in folders of their own; a copy cached by an
        // earlier test would otherwise be served in place of the new file.
        Assets::ClearCache();
        // Many tests provoke errors on purpose, so the log echo is off for the length of a test
        // and TearDown turns it back on.
        Log::SetEcho(false);
    }
    void TearDown() override { Log::SetEcho(true); }
    testsupport::TempDir dir;
    Scene scene;
};

// Root and child both carry a TestBall, with numbers 4 and 0, so an override that lands on the
// wrong object shows up.
const char* kBall = R"({
  "name": "Ball4",
  "components": [ { "type": "TestBall", "number": 4, "label": "four" } ],
  "children": [ { "name": "Number", "transform": { "position": [0, 0, -0.51] },
                  "components": [ { "type": "TestBall", "number": 0 } ] } ]
})";

// B1 is a plain instance of the ball and B2 the same prefab with overrides, which lets the tests
// compare the two. The manager sits on the root and refers to objects further down the file.
const char* kLevel = R"({
  "name": "Level",
  "components": [ { "type": "TestManager", "first": "@B1#TestBall", "road": "@Road",
                    "balls": ["@B1", "@B2"] } ],
  "children": [
    { "name": "Road", "transform": { "position": [0, -1, 0], "rotation": [0, 90, 0], "scale": 2 } },
    { "prefab": "Prefabs/Ball4", "name": "B1", "transform": { "position": [1.5, 1, 40] } },
    { "prefab": "Prefabs/Ball4", "name": "B2",
      "overrides": { "": { "components": { "TestBall": { "number": 8, "path": [1, 2] } } },
                     "Number": { "active": false, "tag": "Label" } } }
  ]
})";

TEST_F(PrefabTest, NestedPrefabsOverridesAndReferences) {
    dir.Write("Prefabs/Ball4.json", kBall);
    dir.Write("Prefabs/Level.json", kLevel);
    GameObject* level = Prefab::Instantiate("Prefabs/Level", nullptr, &scene);
    ASSERT_NE(level, nullptr);
    GameObject* b1 = level->Find("B1");
    GameObject* b2 = level->Find("B2");
    ASSERT_TRUE(b1 && b2);
    EXPECT_EQ(b1->transform().localPosition(), (Vec3{1.5f, 1, 40}));
    EXPECT_EQ(b1->GetComponent<Ball>()->number, 4);
    EXPECT_EQ(b1->GetComponent<Ball>()->label, "four");
    EXPECT_TRUE(b1->GetComponent<Ball>()->woke);
    // Overrides reach the instance root and a child of it, nothing else.
    EXPECT_EQ(b2->GetComponent<Ball>()->number, 8);
    // The override names number and path only, so the label from Ball4.json has to survive it.
    EXPECT_EQ(b2->GetComponent<Ball>()->label, "four");
    EXPECT_EQ(b2->GetComponent<Ball>()->path, (std::vector<int>{1, 2}));
    EXPECT_FALSE(b2->Find("Number")->activeSelf());
    EXPECT_EQ(b2->Find("Number")->tag, "Label");
    EXPECT_TRUE(b1->Find("Number")->activeSelf());

    auto* m = level->GetComponent<Manager>();
    EXPECT_EQ(m->first, b1->GetComponent<Ball>());
    EXPECT_EQ(m->road, level->Find("Road"));
    EXPECT_TRUE(m->refsSeenInAwake);
    ASSERT_EQ(m->balls.size(), 2u);
    EXPECT_EQ(m->balls[1], b2->GetComponent<Ball>());
    // A single number as scale applies to all three axes.
    EXPECT_EQ(level->Find("Road")->transform().localScale(), (Vec3{2, 2, 2}));

    // A second instance is independent of the first.
    GameObject* again = Prefab::Instantiate("Prefabs/Level", nullptr, &scene);
    ASSERT_NE(again, nullptr);
    // Both levels live in one scene and each has a B1, so a reference must be resolved inside its
    // own instance and not across the scene.
    EXPECT_EQ(again->GetComponent<Manager>()->first, again->Find("B1")->GetComponent<Ball>());
}

// The id is 2^53 + 1, which a double cannot hold: read through one it would come out as
// 9007199254740992. The child's asset is a number instead of a text, and that must neither fail
// the build nor reach the callback.
TEST_F(PrefabTest, WideEnumOwnFormAndPathFieldsAreReadOnceAndClonedAsValues) {
    dir.Write("Prefabs/Tuned.json", R"({ "components": [
        { "type": "TestTuned", "id": 9007199254740993, "kind": 2,
          "curve": { "from": 0.25, "to": 4 }, "asset": "Meshes/Ball" } ],
      "children": [ { "components": [ { "type": "TestTuned", "asset": 7 } ] } ] })");
    GameObject* g = Prefab::Instantiate("Prefabs/Tuned", nullptr, &scene);
    ASSERT_NE(g, nullptr);
    auto* t = g->GetComponent<Tuned>();
    EXPECT_EQ(t->id, 9007199254740993);
    EXPECT_EQ(t->kind, Tuned::Kind::Glowing);
    EXPECT_EQ(t->curve.from, 0.25f);
    EXPECT_EQ(t->curve.to, 4.0f);
    EXPECT_EQ(t->loaded, "loaded Meshes/Ball");
    // A path that is not a text is passed over, as before paths were checked at load.
    auto* child = g->children()[0]->GetComponent<Tuned>();
    EXPECT_EQ(child->loads, 0);

    // A clone copies the values; it reads nothing again.
    GameObject* copy = scene.Clone(*g);
    ASSERT_NE(copy, nullptr);
    auto* c = copy->GetComponent<Tuned>();
    EXPECT_EQ(c->id, t->id);
    EXPECT_EQ(c->kind, Tuned::Kind::Glowing);
    EXPECT_EQ(c->curve.to, 4.0f);
    // The clone takes over the count of 1 along with the other values; reading the path again on
    // top of that would make it 2.
    EXPECT_EQ(c->loads, 1);
}

// The name becomes part of the test's name, so it must be unique and use only letters, digits and
// underscores. The json is written as Prefabs/Bad, and expectInError need only occur somewhere in
// the message.
struct BadCase {
    const char* name;
    const char* json;
    const char* expectInError;
};

class BadPrefabTest : public PrefabTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadPrefabTest, ErrorNamesFileAndPointerAndGivesNoAsset) {
    const BadCase c = GetParam();
    // Both helper files are written for every case, though only overrideMissingPath and
    // selfNesting refer to them.
    dir.Write("Prefabs/Ball4.json", kBall);
    dir.Write("Prefabs/Self.json", R"({ "children": [ { "prefab": "Prefabs/Self" } ] })");
    dir.Write(std::string("Prefabs/Bad.json"), c.json);
    std::string error;
    auto tree = Prefab::Build("Prefabs/Bad", &error);
    EXPECT_EQ(tree, nullptr);
    EXPECT_NE(error.find(c.expectInError), std::string::npos) << error;
    // Instantiating must fail as well and leave no half-built objects behind in the scene.
    EXPECT_EQ(Prefab::Instantiate("Prefabs/Bad", nullptr, &scene), nullptr);
    EXPECT_TRUE(scene.roots().empty());
}

// The expected texts are mostly JSON pointers to the faulty value: /children/0/components/0/number
// is the number field of the first component of the first child. In refOfWrongType the reference
// does find a component, but a TestManager cannot go into a Ball pointer.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadPrefabTest,
    ::testing::Values(
        BadCase{"syntax", "{ \"name\": ", "Prefabs/Bad"},
        BadCase{"unknownType", R"({ "components": [ { "type": "Nope" } ] })",
                "Prefabs/Bad:/components/0/type"},
        BadCase{
            "wrongFieldType",
            R"({ "children": [ { "components": [ { "type": "TestBall", "number": "x" } ] } ] })",
            "Prefabs/Bad:/children/0/components/0/number"},
        BadCase{"badVector", R"({ "transform": { "position": [1, 2] } })", "/transform"},
        BadCase{"ownFormRejects",
                R"({ "components": [ { "type": "TestTuned", "curve": [0, 1] } ] })",
                "/components/0/curve: expected an object with from and to"},
        BadCase{"ownFormThrows",
                R"({ "components": [ { "type": "TestTuned", "curve": { "to": "far" } } ] })",
                "/components/0/curve: expected a value of the field's type"},
        BadCase{"listNotArray",
                R"({ "components": [ { "type": "TestManager", "balls": "@B1" } ] })",
                "/components/0/balls: expected an array"},
        BadCase{"missingRef",
                R"({ "components": [ { "type": "TestManager", "road": "@Nowhere" } ] })",
                "/components/0/road"},
        BadCase{"refOfWrongType",
                R"({ "components": [ { "type": "TestManager", "first": "@#TestManager" } ] })",
                "not the type"},
        BadCase{"missingNested", R"({ "children": [ { "prefab": "Prefabs/Missing" } ] })",
                "/children/0/prefab"},
        BadCase{"selfNesting", R"({ "children": [ { "prefab": "Prefabs/Self" } ] })",
                "contains itself"},
        BadCase{
            "overrideMissingPath",
            R"({ "children": [ { "prefab": "Prefabs/Ball4", "overrides": { "Nope": { "active": false } } } ] })",
            "/children/0/overrides/Nope"},
        BadCase{"notAnObject", "[1, 2, 3]", "Prefabs/Bad"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrefabTest, ResourcePathsStayInsideTheAssetFolder) {
    dir.Write("Prefabs/Ball4.json", kBall);
    dir.Write("secret.txt", "x");
    EXPECT_TRUE(Assets::Resolve("Prefabs/Ball4").has_value());
    EXPECT_FALSE(Assets::Resolve("../secret").has_value());
    EXPECT_FALSE(Assets::Resolve("/etc/passwd").has_value());
    EXPECT_FALSE(Assets::LoadText("Prefabs/../../x", true).has_value());
    // Listed names carry the folder but no extension, the same form that Resolve and Prefab take.
    EXPECT_EQ(Assets::List("Prefabs"), (std::vector<std::string>{"Prefabs/Ball4"}));
}

}  // namespace

// A forgotten prefab is read from its file again; the prefabs it instances stay cached.
TEST_F(PrefabTest, ForgetDropsOnlyThatPrefabsCachedCopy) {
    dir.Write("Prefabs/Ball4.json", kBall);
    dir.Write("Prefabs/Level.json", kLevel);
    // This first build caches the level and also the Ball4 prefab it instances.
    auto first = Prefab::Build("Prefabs/Level");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->name, "Level");

    std::string renamed = kLevel;
    // The 7 characters are the word with its two quotes, and the first match is the level's own
    // name field.
    renamed.replace(renamed.find("\"Level\""), 7, "\"Level2\"");
    dir.Write("Prefabs/Level.json", renamed);
    std::string ball = kBall;
    ball.replace(ball.find("\"four\""), 6, "\"vier\"");
    dir.Write("Prefabs/Ball4.json", ball);
    EXPECT_EQ(Prefab::Build("Prefabs/Level")->name, "Level");  // still the cached copy

    Prefab::Forget("Prefabs/Level");
    auto again = Prefab::Build("Prefabs/Level");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->name, "Level2");
    // The file already says "vier"; the old label shows that Ball4 still came from the cache.
    EXPECT_EQ(again->Find("B1")->GetComponent<Ball>()->label, "four");

    Prefab::Forget("Prefabs/Missing");  // nothing cached: no effect
    dir.Write("Prefabs/Level.json", "{ broken");
    // Without this the build would return the cached Level2 and never read the broken text.
    Prefab::Forget("Prefabs/Level");
    std::string error;
    EXPECT_FALSE(Prefab::Build("Prefabs/Level", &error));
    EXPECT_NE(error.find("Prefabs/Level"), std::string::npos) << error;
}

// Files nested far deeper than any real content: a clear error naming the file, no crash.
TEST_F(PrefabTest, DeeplyNestedFilesAreRefusedNamingTheFile) {
    // Ten objects deep per file, each file's innermost object instancing the next file.
    auto chainLink = [](int next) {
        // Opens ten objects, puts the next file's instance in the innermost one and closes them
        // all; a negative next leaves that one without children. Each file is only 21 brackets
        // deep, so the limit of 128 on the text cannot catch the chain.
        std::string text;
        for (int i = 0; i < 10; ++i) text += R"({"name": "c", "children": [)";
        if (next >= 0) text += R"({"prefab": "Prefabs/Chain)" + std::to_string(next) + "\"}";
        for (int i = 0; i < 10; ++i) text += "]}";
        return text;
    };
    // Eight files of ten objects make 80 levels. Chain6 holds levels 61 to 70, so the limit of 64
    // is crossed there, while a start at Chain3 reaches only 50.
    for (int i = 0; i < 8; ++i)
        dir.Write("Prefabs/Chain" + std::to_string(i) + ".json", chainLink(i + 1 < 8 ? i + 1 : -1));
    dir.Write("Prefabs/Fine.json", testsupport::NestedChildren(60));
    dir.Write("Prefabs/DeepChildren.json", testsupport::NestedChildren(10000));
    // The text before the arrays is 45 characters long and opens three levels. The 126th array is
    // therefore level 129, at column 45 + 126 = 171, and any change to this prefix moves the
    // column expected below.
    dir.Write("Prefabs/DeepField.json", R"({"components": [{"type": "TestBall", "path": )" +
                                            testsupport::NestedArrays(10000) + "}]}");
    struct Case {
        const char* path;
        const char* expectInError;
    };
    // The text is refused as it is read (and logged); nesting across files, as it is built.
    const Case cases[] = {
        {"Prefabs/DeepChildren",
         "Asset Prefabs/DeepChildren is not valid JSON: arrays and "
         "objects nested more than 128 deep at line 1, column "},
        {"Prefabs/DeepField",
         "Asset Prefabs/DeepField is not valid JSON: arrays and objects "
         "nested more than 128 deep at line 1, column 171"},
        {"Prefabs/Chain0", "Prefabs/Chain6: objects nested more than 64 deep"},
    };
    for (const Case& c : cases) {
        std::string logged;
        // Instantiate has no error argument, so its messages are collected from the log.
        const int id = Log::Subscribe(
            [&](const std::string& m, const std::string&, LogType) { logged += m + "\n"; });
        EXPECT_EQ(Prefab::Instantiate(c.path, nullptr, &scene), nullptr) << c.path;
        // The subscriber holds a reference to logged, which dies with this pass of the loop, so it
        // must be removed first. The check before it is an EXPECT, which lets the loop get here
        // even when it fails.
        Log::Unsubscribe(id);
        EXPECT_NE(logged.find(c.expectInError), std::string::npos) << logged;
        EXPECT_NE(logged.find("Prefab " + std::string(c.path) + " could not be instanced"),
                  std::string::npos)
            << logged;
    }
    EXPECT_TRUE(scene.roots().empty());
    EXPECT_NE(Prefab::Build("Prefabs/Fine"), nullptr) << "a deep but sane tree still builds";
    EXPECT_NE(Prefab::Build("Prefabs/Chain3"), nullptr) << "five files of ten stay inside";

    // A tree handed over already parsed is bounded the same way.
    nlohmann::json tree = {{"name", "leaf"}};
    // Grows the tree from the leaf outwards. Moving it into the new parent avoids copying the
    // whole tree on each of the 10000 rounds.
    for (int i = 0; i < 10000; ++i) {
        nlohmann::json parent = {{"name", "c"}};
        parent["children"] = nlohmann::json::array();
        parent["children"].push_back(std::move(tree));
        tree = std::move(parent);
    }
    std::string error;
    // No text is parsed here, so only the limit of 64 objects applies; the name passed in takes
    // the place of a file name in the error.
    EXPECT_EQ(Prefab::BuildFromJson(tree, "memory", &error), nullptr);
    EXPECT_NE(error.find("memory: objects nested more than 64 deep"), std::string::npos) << error;
}
