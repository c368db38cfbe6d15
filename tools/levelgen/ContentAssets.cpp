#include "levelgen/ContentAssets.h"

#include <cmath>
#include <filesystem>
#include <fstream>

#include "geometry/GoalHoleMeshGenerator.h"
#include "geometry/MeshGenerator.h"

namespace levelgen {

using platform::Vec3;

namespace {

constexpr int kBallDivision = 3;

std::string NumberText(int logNumber) { return std::to_string(ContentSizes::NumberOf(logNumber)); }

Json Cube(const std::string& name, Vec3 position, Vec3 scale, const std::string& material,
          bool castShadows = true) {
    Json n = Node(name);
    n["transform"] = {{"position", Vec(position)}, {"scale", Vec(scale)}};
    Json renderer = Comp("MeshRenderer");
    renderer["material"] = material;
    if (!castShadows) renderer["castShadows"] = false;
    n["components"] =
        Json::array({Json{{"type", "MeshFilter"}, {"mesh", "Builtin/Cube"}}, renderer});
    return n;
}

Json Box(Vec3 size, Vec3 center = {}, bool trigger = false) {
    Json c = Comp("BoxCollider");
    c["size"] = Vec(size);
    if (center.x != 0 || center.y != 0 || center.z != 0) c["center"] = Vec(center);
    if (trigger) c["isTrigger"] = true;
    return c;
}

// A solid box that shows itself: collider and cube on one object.
Json SolidCube(const std::string& name, Vec3 position, Vec3 scale, const std::string& material) {
    Json n = Cube(name, position, scale, material);
    n["components"].push_back(Box({1, 1, 1}));
    return n;
}

// A trigger volume; `obstacle` names the component that says what entering it does.
Json Volume(const std::string& name, const std::string& tag, Vec3 position, Vec3 size,
            const std::string& obstacle = "") {
    Json n = Node(name);
    n["tag"] = tag;
    n["transform"] = Place(position);
    n["components"] = Json::array({Box(size, {}, true)});
    if (!obstacle.empty()) n["components"].push_back(Comp(obstacle));
    return n;
}

Json Text(const std::string& name, const std::string& text, Vec3 position, float size,
          platform::Quat rotation = {}) {
    Json n = Node(name);
    n["transform"] = Place(position);
    if (rotation.w != 1) n["transform"]["rotation"] = Rot(rotation);
    Json t = Comp("TextMesh");
    t["text"] = text;
    t["color"] = Json::array({1, 1, 1, 1});
    t["characterSize"] = Round(size);
    t["fontSize"] = 96;
    n["components"] = Json::array({t});
    return n;
}

float DigitsSize(const std::string& text) {
    switch (text.size()) {
        case 1:
            return 0.7f;
        case 2:
            return 0.58f;
        case 3:
            return 0.44f;
        default:
            return 0.34f;
    }
}

Json Burst(const std::string& name, int count, platform::Vec4 c1, platform::Vec4 c2, float speed) {
    Json n = Node(name);
    Json p = Comp("ParticleSystem");
    p["duration"] = 0.6;
    p["startLifetime"] = 0.7;
    p["startSpeed"] = speed;
    p["startSize"] = 0.35;
    p["startColor"] = Json::array({c1.x, c1.y, c1.z, c1.w});
    p["startColor2"] = Json::array({c2.x, c2.y, c2.z, c2.w});
    p["gravityModifier"] = 1.5;
    p["burstCount"] = count;
    p["coneAngle"] = 70;
    p["maxParticles"] = count * 2;
    n["components"] = Json::array({p});
    return n;
}

Json Ball(int logNumber) {
    std::string text = NumberText(logNumber);
    Json n = Node(text);
    n["tag"] = "Ball";
    n["transform"] = {{"scale", Round(ContentSizes::BallScale(logNumber))}};
    Json rb = Comp("RigidBody");
    rb["mass"] = 1;
    // Lying balls settle instead of creeping down slopes.
    rb["drag"] = 0.3;
    rb["angularDrag"] = 2;
    Json numbes = Comp("Numbes");
    numbes["_index"] = ContentSizes::NumberOf(logNumber);
    numbes["_assets"] = "Prefabs/Balls/Assets";
    numbes["_numberText"] = "@Number#TextMesh";
    n["components"] =
        Json::array({Json{{"type", "MeshFilter"}, {"mesh", "Meshes/Ball"}},
                     Json{{"type", "MeshRenderer"}, {"material", "Materials/24/" + text}},
                     Json{{"type", "SphereCollider"}, {"radius", 0.5}}, rb, numbes});
    // The look the mesh settings switch to: the root's renderer goes off and this child
    // comes on, its single child showing the mesh of the ball's number.
    Json look = Node("Ball");
    look["active"] = false;
    Json mesh = Node("Mesh");
    mesh["components"] =
        Json::array({Json{{"type", "MeshFilter"}, {"mesh", "Meshes/Ball"}},
                     Json{{"type", "MeshRenderer"}, {"material", "Materials/24/" + text}}});
    look["children"] = Json::array({mesh});
    n["children"] = Json::array({look, Text("Number", text, {0, 0.05f, -0.51f}, DigitsSize(text))});
    return n;
}

// What a level's ball looks like once the power gauge has raised it: no body, only the
// mesh with the number in front. The name ends in the number, which is how the level finds
// it; one child, so a merge of two lying balls recolours it too.
Json BallLook(int logNumber) {
    std::string text = NumberText(logNumber);
    Json n = Node("Ball" + text);
    Json mesh = Node("Mesh");
    mesh["components"] =
        Json::array({Json{{"type", "MeshFilter"}, {"mesh", "Meshes/Ball"}},
                     Json{{"type", "MeshRenderer"}, {"material", "Materials/24/" + text}}});
    // The 2048 look is turned half round in the world when it is put on, so its number
    // faces the other way here to end up in front.
    bool turned = logNumber == 11;
    mesh["children"] =
        Json::array({Text("Number", text, {0, 0.05f, turned ? 0.51f : -0.51f}, DigitsSize(text),
                          turned ? platform::Euler(0, 180, 0) : platform::Quat{})});
    n["children"] = Json::array({mesh});
    return n;
}

// No shared ball material: every look keeps the colour of its number.
Json StageSquareDoc() {
    Json looks = Json::array();
    for (int l = 1; l < ContentSizes::kMaxLog; ++l)
        looks.push_back(ContentAssets::BallLookPrefab(l));
    return Json{{"_Assets", "Prefabs/Balls/Assets"}, {"_BallObjects", looks}};
}

Json BallAssetsDoc() {
    Json materials = Json::array();
    for (int l = 1; l <= ContentSizes::kMaxLog; ++l)
        materials.push_back("Materials/24/" + NumberText(l));
    return Json{{"materials", materials},
                {"numSprites", Json::array()},
                {"numberTextPrefab", "Prefabs/Balls/NumberText"}};
}

Json InfinityBallAssetsDoc() {
    Json d = BallAssetsDoc();
    Json materials = Json::array();
    for (int l = 1; l <= ContentSizes::kMaxLog; ++l)
        materials.push_back("Materials/0/" + NumberText(l));
    d["materials"] = materials;
    return d;
}

// The player's visual of one number: the ball template with its number on three more
// sides, so one of them faces the camera while the ball rolls.
Json PlayerVisual(int logNumber) {
    std::string text = NumberText(logNumber);
    float size = DigitsSize(text);
    Json n{{"prefab", "Prefabs/Balls/Ball" + text}};
    n["children"] =
        Json::array({Text("Number2", text, {0, 0.51f, 0.05f}, size, platform::Euler(90, 0, 0)),
                     Text("Number3", text, {0, -0.05f, 0.51f}, size, platform::Euler(180, 0, 0)),
                     Text("Number4", text, {0, -0.51f, -0.05f}, size, platform::Euler(-90, 0, 0))});
    return n;
}

}  // namespace

float ContentSizes::BallScale(int logNumber) {
    int l = logNumber < 1 ? 1 : logNumber;
    return 1.4f + 0.1f * static_cast<float>(l - 1);
}

std::string ContentAssets::BallPrefab(int logNumber) {
    return "Prefabs/Balls/Ball" + NumberText(logNumber);
}

std::string ContentAssets::BallLookPrefab(int logNumber) {
    return "Prefabs/Balls/Looks/Ball" + NumberText(logNumber);
}

Json ContentAssets::MeshJson(const platform::MeshData& mesh) {
    Json positions = Json::array(), normals = Json::array(), uv = Json::array(),
         indices = Json::array();
    for (const Vec3& p : mesh.positions)
        for (float f : {p.x, p.y, p.z}) positions.push_back(Round(f, 1e5));
    for (const Vec3& p : mesh.normals)
        for (float f : {p.x, p.y, p.z}) normals.push_back(Round(f, 1e5));
    for (const platform::Vec2& p : mesh.uv)
        for (float f : {p.x, p.y}) uv.push_back(Round(f, 1e5));
    for (uint16_t i : mesh.indices) indices.push_back(i);
    return Json{{"positions", positions}, {"normals", normals}, {"uv", uv}, {"indices", indices}};
}

platform::MeshData ContentAssets::BallMesh() {
    std::vector<platform::Vec2> offsets(6, platform::Vec2{0, 0});
    std::vector<float> sizes(6, 1.0f);
    return vantu::MeshGenerator::GenerateCubeBasedSphere("Ball", offsets, sizes, kBallDivision);
}

platform::MeshData ContentAssets::GoalHoleMesh() {
    return vantu::GoalHoleMeshGenerator::Generate(
        "GoalHole", ContentSizes::kGoalUnit, ContentSizes::kGoalBlockHeight,
        ContentSizes::kGoalHoleRadius, ContentSizes::kGoalHoleRadius, 8, 4);
}

// A four-sided spike, base 1 x 1 on y = 0, tip at y = 1; clockwise front faces.
platform::MeshData ContentAssets::SpikeMesh() {
    platform::MeshData m;
    m.name = "Spike";
    Vec3 tip{0, 1, 0};
    Vec3 c[4] = {{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}};
    for (int i = 0; i < 4; ++i) {
        Vec3 a = c[i], b = c[(i + 1) % 4];
        Vec3 n = platform::Normalize(platform::Cross(tip - a, b - a));
        auto base = static_cast<uint16_t>(m.positions.size());
        for (Vec3 p : {a, tip, b}) {
            m.positions.push_back(p);
            m.normals.push_back(n);
            m.uv.push_back({0.5f, 0.5f});
        }
        m.indices.insert(m.indices.end(),
                         {base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2)});
    }
    return m;
}

namespace {

Json NumberTextTemplate() { return Text("Number", "", {0, 0.05f, -0.51f}, 0.3f); }

Json Player() {
    Json n = Node("Player");
    n["tag"] = "Player";
    Json rb = Comp("RigidBody");
    rb["mass"] = 1;
    rb["angularDrag"] = 0.05;
    rb["neverSleep"] = true;
    Json force = Comp("ConstantForce");
    // Extra weight keeps the ball on the road over crests at full speed.
    force["force"] = Vec(0, -20, 0);
    Json player = Comp("PlayerObj");
    player["forceSensitivity"] = 400;
    player["xDrag"] = 40;
    player["zDrag"] = 20;
    player["yDrag"] = 10;
    player["_speed"] = 26;
    Json prefs = Json::array();
    for (int l = 1; l <= ContentSizes::kMaxLog - 1; ++l)
        prefs.push_back("Prefabs/Player/Visual" + NumberText(l));
    player["_ballsPref"] = prefs;
    player["_rigidBody"] = "@#RigidBody";
    player["_constantForce"] = "@#ConstantForce";
    player["_bigNumber"] = "@BigNumber#Numbes";
    player["_getParticle"] = "@GetParticle#ParticleSystem";
    player["_goalParticle"] = "@GoalParticle#ParticleSystem";
    n["components"] = Json::array({rb, force, player});
    // Past 2048 the player shows this ball with the number as text. It has no body of its
    // own: its collider must join the player's body, or a big ball falls through the road.
    Json big = Ball(ContentSizes::kMaxLog);
    big["name"] = "BigNumber";
    big["active"] = false;
    Json kept = Json::array();
    for (Json c : big["components"]) {
        // References are paths from the prefab's root.
        if (c["type"] == "Numbes") {
            c["_numberText"] = "@BigNumber/Number#TextMesh";
            // While it is the player's look its contacts are the player's: an enabled number
            // ball here would take a lying ball of its number for itself.
            c["enabled"] = false;
        }
        if (c["type"] != "RigidBody") kept.push_back(c);
    }
    big["components"] = kept;
    n["children"] =
        Json::array({big, Burst("GetParticle", 24, {1, 1, 1, 1}, {1, 0.85f, 0.3f, 1}, 7),
                     Burst("GoalParticle", 80, {1, 0.85f, 0.25f, 1}, {0.4f, 0.9f, 1, 1}, 12)});
    return n;
}

constexpr float kWallWidth = 13, kWallHeight = 4, kWallDepth = 0.6f;

// The wall body: intact tile, its fragments (inactive until the burst) and the trigger.
Json WallBody() {
    Json body = Node("Body");
    Json children = Json::array();
    children.push_back(Cube("Tile", {0, kWallHeight / 2, 0}, {kWallWidth, kWallHeight, kWallDepth},
                            "Materials/Wall"));
    const int cols = 4, rows = 3;
    float w = kWallWidth / cols, h = kWallHeight / rows;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            Json piece = Cube("Piece" + std::to_string(r * cols + c),
                              {-kWallWidth / 2 + w * (c + 0.5f), h * (r + 0.5f), 0},
                              {w * 0.98f, h * 0.98f, kWallDepth}, "Materials/Wall");
            piece["active"] = false;
            Json rb = Comp("RigidBody");
            rb["mass"] = 0.2;
            rb["isKinematic"] = true;
            piece["components"].push_back(Box({1, 1, 1}));
            piece["components"].push_back(rb);
            children.push_back(piece);
        }
    body["children"] = children;
    return body;
}

// prefix: the path from the prefab root to the object holding Body, Trigger and Text.
Json WallComponent(const std::string& prefix = "") {
    Json wall = Comp("RoadPartNumberWall");
    wall["_wallText"] = "@" + prefix + "Text#TextMesh";
    wall["_tile"] = "@" + prefix + "Body/Tile";
    Json pieces = Json::array();
    for (int i = 0; i < 12; ++i)
        pieces.push_back("@" + prefix + "Body/Piece" + std::to_string(i) + "#RigidBody");
    wall["_tileRigidbodies"] = pieces;
    wall["_explosionRB"] = "@" + prefix + "Body/Piece5#RigidBody";
    wall["_wallCollider"] = "@" + prefix + "Trigger#BoxCollider";
    wall["_explosionForce"] = 100;
    wall["_explosionFactorForSpeed"] = 10;
    wall["_explosionRadius"] = 100;
    wall["_logNumber"] = 1;
    return wall;
}

Json WallChildren() {
    Json trigger =
        Volume("Trigger", "Wall", {0, kWallHeight / 2, 0}, {kWallWidth, kWallHeight + 4, 1});
    return Json::array(
        {WallBody(), trigger,
         Text("Text", "2", {0, kWallHeight * 0.5f, -kWallDepth * 0.5f - 0.05f}, 3.2f)});
}

Json Wall() {
    Json n = Node("Wall");
    Json wall = WallComponent();
    wall["roadLength"] = 0;
    n["components"] = Json::array({wall});
    n["children"] = WallChildren();
    return n;
}

Json Spikes() {
    Json n = Node("Spikes");
    n["tag"] = "Trap";
    n["components"] = Json::array({Comp("Trap"), Box({1.8f, 1.0f, 1.8f}, {0, 0.5f, 0})});
    Json kids = Json::array({Cube("Base", {0, 0.15f, 0}, {1.8f, 0.3f, 1.8f}, "Materials/Metal")});
    int i = 0;
    for (float x : {-0.45f, 0.45f})
        for (float z : {-0.45f, 0.45f}) {
            Json s = Node("Spike" + std::to_string(i++));
            s["transform"] = {{"position", Vec(x, 0.3f, z)}, {"scale", Vec(0.8f, 0.9f, 0.8f)}};
            s["components"] =
                Json::array({Json{{"type", "MeshFilter"}, {"mesh", "Meshes/Spike"}},
                             Json{{"type", "MeshRenderer"}, {"material", "Materials/Trap"}}});
            kids.push_back(s);
        }
    n["children"] = kids;
    return n;
}

Json BarPrefab() {
    Json n = Node("Bar");
    n["components"] = Json::array({Comp("Bar"), Box({1, 0.35f, 0.5f}, {0, 0.175f, 0})});
    n["children"] =
        Json::array({Cube("Beam", {0, 0.175f, 0}, {1, 0.35f, 0.5f}, "Materials/Metal")});
    return n;
}

// A trap volume; levels size it with an override of the collider.
Json TrapVolume() {
    Json n = Node("TrapVolume");
    n["tag"] = "Trap";
    n["components"] = Json::array({Box({100, 20, 100}, {}, true), Comp("Trap")});
    return n;
}

Json Sea() {
    Json n = Node("Sea");
    n["transform"] = {{"position", Vec(0, -3, 0)}, {"scale", Vec(60, 1, 60)}};
    n["components"] = Json::array(
        {Json{{"type", "MeshFilter"}, {"mesh", "Builtin/Plane"}},
         Json{{"type", "MeshRenderer"}, {"material", "Materials/Sea"}, {"castShadows", false}}});
    return n;
}

// The goal stage in its own frame: the goal line at z = -10, holes 2 ... 4096 from z = 0
// along +z one unit apart, block tops at y = kDeckLift, the road's end at y = 0.
constexpr float kBackWallDepth = 2.0f;
// Half the width the guides take in at the goal line: the widest road end and a bit.
constexpr float kFunnelMouth = 8.0f;
// How much higher than the road's end the deck lies, and how far the ball drops from the
// ramp onto it: both more than the distance at which the physics starts to see a contact.
constexpr float kDeckLift = 0.06f, kDeckDrop = 0.05f;
constexpr float kVolumeHeight = 5.3f, kBackWallHeight = 5.0f, kChannelPlay = 0.5f;

Json Goal() {
    const float u = ContentSizes::kGoalUnit, r = ContentSizes::kGoalHoleRadius;
    const float yh = ContentSizes::kGoalBlockHeight * 0.5f;
    // Half the width between the side walls: the largest ball is as wide as a cell, and a
    // ball the guides bring in that cannot fit hits the side wall's end head on, where the
    // forward push and its spin make it climb.
    const float w = u * 0.5f + kChannelPlay;
    // The stage's walls do not grip: a spinning ball pressed against a gripping wall climbs it.
    auto slippery = [](Json wall) {
        for (Json& c : wall["components"])
            if (c["type"] == "BoxCollider")
                c["material"] = {{"name", "GoalWall"},
                                 {"dynamicFriction", 0},
                                 {"staticFriction", 0},
                                 {"bounciness", 0}};
        return wall;
    };
    const int n = ContentSizes::kMaxLog;
    Json root = Node("Goal");
    Json goal = Comp("Goal");
    Json holes = Json::array();
    Json holeNodes = Json::array();
    for (int l = 1; l <= n; ++l) {
        std::string t = NumberText(l);
        std::string name = "Hole" + t;
        holes.push_back("@Holes/" + name + "#GoalHole");
        Json hole = Node(name);
        hole["transform"] = Place({0, kDeckLift - yh, u * static_cast<float>(l - 1)});
        Json gh = Comp("GoalHole");
        gh["number"] = ContentSizes::NumberOf(l);
        gh["bottomCollider"] = "@Holes/" + name + "/Floor#BoxCollider";
        gh["triggerCollider"] = "@Holes/" + name + "/Volume#BoxCollider";
        hole["components"] = Json::array({gh});
        Json block = Node("Block");
        block["components"] =
            Json::array({Json{{"type", "MeshFilter"}, {"mesh", "Meshes/GoalHole"}},
                         Json{{"type", "MeshRenderer"}, {"material", "Materials/24/" + t}}});
        // Every ball is wider than the opening, so it rolls over it: the deck is solid and
        // flat across the whole cell. A fast ball that dipped into the opening hit its far
        // lip and was thrown over the back wall.
        float side = (u - 2 * r) * 0.5f;
        Json deck = Node("Deck");
        deck["components"] = Json::array({Box({2 * w, 2 * yh, u})});
        Json floor = Node("Floor");
        floor["transform"] = Place({0, yh - r - 0.1f, 0});
        floor["components"] = Json::array({Box({2 * r, 0.2f, 2 * r})});
        floor["children"] =
            Json::array({Cube("Cap", {}, {2 * r, 0.2f, 2 * r}, "Materials/Goal/Block")});
        Json volume = Node("Volume");
        volume["tag"] = "Clear";
        volume["transform"] = Place({0, yh, 0});
        Json gc = Comp("GoalCollider");
        gc["index"] = ContentSizes::NumberOf(l);
        // Up well above the deck, so a ball that hops over the seams between the cells
        // still counts in the slot it is over. The object stays at the deck's height: the
        // floor of a filled hole comes up to it.
        volume["components"] = Json::array(
            {Box({2 * w, kVolumeHeight, u - 0.1f}, {0, kVolumeHeight * 0.5f - 0.3f, 0}, true), gc});
        Json label = Text("Label", t, {0, yh + 0.02f, r + side * 0.5f}, t.size() > 3 ? 0.5f : 0.6f,
                          platform::Euler(90, 0, 0));
        hole["children"] = Json::array({block, deck, floor, volume, label});
        holeNodes.push_back(hole);
    }
    goal["holes"] = holes;
    goal["wallTransform"] = "@BackWall";
    goal["unitSize"] = u;
    goal["over2048Render"] = "@Over2048/Ball#MeshRenderer";
    goal["over2048Parent"] = "@Over2048";
    goal["over2048Text"] = "@Over2048/Text#TextMesh";
    root["components"] = Json::array({goal});
    float length = u * static_cast<float>(n);
    Json holesNode = Node("Holes");
    holesNode["children"] = holeNodes;
    Json line = Volume("GoalLine", "Goal", {0, 3, -10}, {30, 12, 1}, "GoalLine");
    line["children"] = Json::array(
        {Cube("Stripe", {0, -2.97f, 0}, {14, 0.05f, 1.2f}, "Materials/Goal/Line", false)});
    Json backWall = Node("BackWall");
    backWall["transform"] = Place({0, kDeckLift, 0});
    // The ball stops against the panel about over its own hole. Thick, so that the fastest
    // ball (over 80 units per second) cannot pass it within one physics step.
    backWall["children"] = Json::array({slippery(
        SolidCube("Panel", {0, kBackWallHeight * 0.5f, 1 + kBackWallDepth * 0.5f},
                  {2 * w + 0.6f, kBackWallHeight, kBackWallDepth}, "Materials/Goal/BackWall"))});
    Json over = Node("Over2048");
    over["active"] = false;
    over["transform"] = Place({0, 4, length + 3});
    Json overBall = Node("Ball");
    overBall["transform"] = {{"scale", 3}};
    overBall["components"] =
        Json::array({Json{{"type", "MeshFilter"}, {"mesh", "Meshes/Ball"}},
                     Json{{"type", "MeshRenderer"}, {"material", "Materials/24/4096"}}});
    over["children"] = Json::array({overBall, Text("Text", "4096", {0, 0, -1.6f}, 1.0f)});
    Json sides = Json::array();
    // Edges kick a fast ball up when it rolls from one solid onto the next, and the road's
    // end and the deck's front are such edges. So the ball leaves the road before its end,
    // up a ramp too flat to notice whose low end lies below the road, and drops from the
    // ramp's end a little onto the deck, clear of both edges.
    const float rampRun = 8, rampBuried = 4, rampLength = rampRun + rampBuried;
    const float rampEnd = kDeckLift + kDeckDrop;
    const float rampThickness = 0.2f, rampAngle = std::atan(rampEnd / rampRun);
    const float along = std::cos(rampAngle), up = std::sin(rampAngle);
    // Top centre of the ramp, half its length before its end at the deck's front edge.
    const Vec3 top{0, rampEnd - rampLength * 0.5f * up, -u * 0.5f - rampLength * 0.5f * along};
    Json ramp = Node("Ramp");
    ramp["transform"] = {
        {"position", Vec(top - Vec3{0, rampThickness * 0.5f * along, -rampThickness * 0.5f * up})},
        {"rotation", Rot(platform::Euler(-rampAngle * 57.2957795f, 0, 0))}};
    ramp["components"] = Json::array({Box({2 * kFunnelMouth, rampThickness, rampLength})});
    sides.push_back(ramp);
    // Side walls and guides reach above the centre of the largest ball, whose top edge would
    // lift it, and keep in a ball that hops when a guide turns it.
    const float wallTop = 4, wallBottom = -0.5f;
    const float wallY = (wallTop + wallBottom) * 0.5f, wallHeight = wallTop - wallBottom;
    // They cast no shadow: from the side, a wall's shadow would split every slot lengthwise
    // with an edge as coarse as a shadow texel seen from up close.
    for (float sx : {-1.0f, 1.0f}) {
        Json side = slippery(SolidCube(sx < 0 ? "SideLeft" : "SideRight",
                                       {sx * (w + 0.3f), wallY, length * 0.5f - u * 0.5f},
                                       {0.6f, wallHeight, length}, "Materials/Road/Side"));
        for (Json& c : side["components"])
            if (c["type"] == "MeshRenderer") c["castShadows"] = false;
        sides.push_back(side);
    }
    // The road is far wider than the stage and the pull toward the middle is gentle: guides
    // from the goal line lead a ball that crosses it off the middle into the stage, instead of
    // letting it hit the end of a side wall or roll off beside the stage.
    const Vec3 mouth{kFunnelMouth, 0, -10}, throat{w, 0, -u * 0.5f};
    const Vec3 run = throat - mouth;
    const float guideLength = platform::Length(run);
    const float yaw = std::atan2(run.x, run.z) * 57.2957795f;
    for (float sx : {-1.0f, 1.0f}) {
        // Set back by half its thickness, so its inner face meets the side wall's.
        Vec3 outward = platform::Normalize(Vec3{run.z, 0, -run.x});
        Vec3 c = (mouth + throat) * 0.5f + outward * 0.3f;
        Json guide = slippery(SolidCube(sx < 0 ? "GuideLeft" : "GuideRight", {sx * c.x, wallY, c.z},
                                        {0.6f, wallHeight, guideLength}, "Materials/Road/Side"));
        guide["transform"]["rotation"] = Rot(platform::Euler(0, sx * yaw, 0));
        sides.push_back(guide);
    }
    // Thick and tall, so a fast ball that bounces on the blocks still cannot pass it.
    Json endWall = SolidCube("EndWall", {0, 3.5f, length - u * 0.5f + 1.3f},
                             {2 * w + 1.2f, 8, 2.0f}, "Materials/Goal/BackWall");
    // Whatever leaves the stage past the goal line lands here, and a trap touched after the
    // goal line clears the level: no ball rolls on forever.
    Json catchVolume = Volume("Catch", "Trap", {0, 10, length + 40}, {80, 60, 76}, "Trap");
    root["children"] = Json::array({line, holesNode, backWall, over, endWall, catchVolume});
    for (auto& side : sides) root["children"].push_back(side);
    return root;
}

// ---- Endless road pieces: straight, along +z, centred on their origin, top at y = 5 ----

struct PieceBall {
    float x, z;
    int log;
};
struct PieceSpec {
    std::string name;
    int type;  // RoadType
    float length;
    std::vector<PieceBall> balls;
    std::vector<platform::Vec2> spikes;  // (x, z)
    std::vector<float> bars;             // z
};

constexpr float kY = ContentSizes::kInfinityRoadY;

float PoleX(int type) { return type == 1 ? -4.5f : type == 3 ? 4.5f : 0.0f; }

Json PieceGround(int type, float length, float zCentre = 0) {
    Json kids = Json::array();
    const float w = ContentSizes::kInfinityRoadWidth;
    // The road never moves once placed: the renderer keeps its shadow.
    auto still = [](Json n) {
        n["components"][1]["still"] = true;
        return n;
    };
    if (type == 0) {
        kids.push_back(still(
            SolidCube("Floor", {0, kY - 1, zCentre}, {w, 2, length}, "Materials/Road/Floor")));
        for (float sx : {-1.0f, 1.0f})
            kids.push_back(still(SolidCube(sx < 0 ? "RailLeft" : "RailRight",
                                           {sx * (w * 0.5f - 0.25f), kY + 0.25f, zCentre},
                                           {0.5f, 0.5f, length}, "Materials/Road/Side")));
    } else {
        // A pole is road to roll on: the floor's colour, which stands out from the sea.
        kids.push_back(still(SolidCube("Pole", {PoleX(type), kY - 1, zCentre}, {3.5f, 2, length},
                                       "Materials/Road/Floor")));
    }
    kids.push_back(Volume("EndLine", "EndLine", {0, kY + 5, zCentre + length * 0.5f - 2},
                          {60, 30, 1}, "EndLine"));
    kids.push_back(Volume("SeaTrap", "Trap", {0, -8, zCentre}, {200, 14, length}, "Trap"));
    return kids;
}

Json Piece(const PieceSpec& p) {
    Json n = Node(p.name);
    Json part = Comp("RoadPart");
    part["roadLength"] = p.length;
    part["roadType"] = p.type;
    n["components"] = Json::array({part});
    Json kids = PieceGround(p.type, p.length);
    int i = 0;
    for (const PieceBall& b : p.balls) {
        Json ball{{"prefab", ContentAssets::BallPrefab(b.log)},
                  {"name", "B" + std::to_string(i++)}};
        ball["transform"] = Place({b.x, kY + 1.4f, b.z});
        kids.push_back(ball);
    }
    i = 0;
    for (platform::Vec2 s : p.spikes) {
        Json t{{"prefab", "Prefabs/Traps/Spikes"}, {"name", "T" + std::to_string(i++)}};
        t["transform"] = Place({s.x, kY, s.y});
        kids.push_back(t);
    }
    i = 0;
    for (float z : p.bars) {
        Json b{{"prefab", "Prefabs/Bar"}, {"name", "Bar" + std::to_string(i++)}};
        b["transform"] = {{"position", Vec(0, kY, z)}, {"scale", Vec(12.4f, 1, 1)}};
        kids.push_back(b);
    }
    n["children"] = kids;
    return n;
}

std::vector<PieceSpec> PieceSpecs() {
    return {
        {"Ladder", 0, 48, {{0, -14, 1}, {0, 0, 2}, {0, 14, 3}}, {}, {}},
        {"TwoLanes", 0, 48, {{-3.5f, -12, 1}, {-3.5f, 4, 2}, {3.5f, -12, 1}, {3.5f, 4, 1}}, {}, {}},
        {"Row", 0, 40, {{-4, -8, 2}, {0, -8, 1}, {4, -8, 2}, {0, 8, 2}}, {}, {}},
        {"Zigzag", 0, 56, {{-4, -18, 1}, {4, -6, 2}, {-4, 6, 3}, {4, 18, 4}}, {}, {}},
        {"Cluster",
         0,
         48,
         {{-1.5f, -10, 1}, {1.5f, -10, 1}, {-1.5f, -6, 1}, {1.5f, -6, 1}, {0, 12, 3}},
         {},
         {}},
        {"Spikes", 0, 48, {{0, -14, 1}, {0, 14, 2}}, {{-3.5f, 0}, {3.5f, 0}}, {}},
        {"SpikeGate", 0, 48, {{-4, -14, 1}, {4, 12, 2}}, {{-1, -2}, {1, -2}, {-4.5f, 4}}, {}},
        {"Bars", 0, 40, {{0, -10, 1}, {0, 12, 2}}, {}, {2}},
        {"Long", 0, 64, {{-3, -24, 1}, {3, -12, 1}, {0, 0, 2}, {-3, 12, 2}, {3, 24, 3}}, {}, {}},
        {"PoleLeft", 1, 40, {{-4.5f, -8, 1}, {-4.5f, 8, 2}}, {}, {}},
        {"PoleCenter", 2, 40, {{0, -10, 1}, {0, 2, 2}, {0, 14, 3}}, {}, {}},
        {"PoleRight", 3, 40, {{4.5f, -8, 1}, {4.5f, 8, 2}}, {}, {}},
        {"PoleLeftLong", 1, 56, {{-4.5f, -16, 1}, {-4.5f, 0, 1}, {-4.5f, 16, 2}}, {}, {}},
    };
}

Json WallPart() {
    const float length = 40;
    Json n = Node("WallPart");
    Json wall = WallComponent("Wall/");
    wall["roadLength"] = length;
    wall["roadType"] = 0;
    n["components"] = Json::array({wall});
    Json kids = PieceGround(0, length);
    Json group = Node("Wall");
    group["transform"] = Place({0, kY, 0});
    group["children"] = WallChildren();
    kids.push_back(group);
    n["children"] = kids;
    return n;
}

Json InfinityLevel() {
    Json n = Node("InfinityLevel");
    Json m = Comp("InfinityLevelManager");
    m["_infinityModeAssets"] = "Prefabs/Balls/InfinityAssets";
    Json parts = Json::array();
    // The templates lie inactive in the level; the manager lays active copies.
    Json templates = Node("Templates");
    templates["active"] = false;
    Json kids = Json::array();
    for (const PieceSpec& p : PieceSpecs()) {
        parts.push_back("@Templates/" + p.name + "#RoadPart");
        kids.push_back(Json{{"prefab", "Prefabs/Infinity/" + p.name}});
    }
    kids.push_back(Json{{"prefab", "Prefabs/Infinity/WallPart"}});
    templates["children"] = kids;
    m["_roadParts"] = parts;
    m["_wallParts"] = "@Templates/WallPart#RoadPartNumberWall";
    m["_initRoadCount"] = 8;
    m["_needRoadCount"] = 10;
    n["components"] = Json::array({m});
    Json player{{"prefab", "Prefabs/Player"}};
    player["transform"] = Place({0, kY + 0.8f, -22});
    Json start = Node("Start");
    start["children"] = PieceGround(0, 30, -15);
    // The start stretch has no end line of its own: the pieces lay the road.
    start["children"].erase(2);
    n["children"] = Json::array({templates, start, player});
    return n;
}

}  // namespace

std::map<std::string, Json> ContentAssets::Build() {
    std::map<std::string, Json> out;
    out["Meshes/Ball"] = MeshJson(BallMesh());
    out["Meshes/GoalHole"] = MeshJson(GoalHoleMesh());
    out["Meshes/Spike"] = MeshJson(SpikeMesh());
    for (int l = 1; l <= ContentSizes::kMaxLog; ++l) out[BallPrefab(l)] = Ball(l);
    for (int l = 1; l < ContentSizes::kMaxLog; ++l)
        out["Prefabs/Player/Visual" + NumberText(l)] = PlayerVisual(l);
    for (int l = 1; l < ContentSizes::kMaxLog; ++l) out[BallLookPrefab(l)] = BallLook(l);
    out[kStageSquare] = StageSquareDoc();
    out["Prefabs/Balls/Assets"] = BallAssetsDoc();
    out["Prefabs/Balls/InfinityAssets"] = InfinityBallAssetsDoc();
    out["Prefabs/Balls/NumberText"] = NumberTextTemplate();
    out["Prefabs/Player"] = Player();
    out["Prefabs/Wall"] = Wall();
    out["Prefabs/Traps/Spikes"] = Spikes();
    out["Prefabs/Traps/TrapVolume"] = TrapVolume();
    out["Prefabs/Bar"] = BarPrefab();
    out["Prefabs/Goal"] = Goal();
    out["Prefabs/Sea"] = Sea();
    for (const PieceSpec& p : PieceSpecs()) out["Prefabs/Infinity/" + p.name] = Piece(p);
    out["Prefabs/Infinity/WallPart"] = WallPart();
    out["Prefabs/Levels/InfinityLevel"] = InfinityLevel();
    return out;
}

bool WriteJsonFile(const std::string& folder, const std::string& path, const Json& doc,
                   std::string* error) {
    namespace fs = std::filesystem;
    fs::path file = fs::path(folder) / (path + ".json");
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (ec) {
        if (error) *error = "cannot create " + file.parent_path().string() + ": " + ec.message();
        return false;
    }
    // Meshes are one line; prefabs are indented for review.
    bool compact = path.rfind("Meshes/", 0) == 0;
    std::string text = compact ? doc.dump() : doc.dump(1);
    fs::path tmp = file;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << text << "\n";
        if (!out) {
            if (error) *error = "cannot write " + tmp.string();
            return false;
        }
    }
    fs::rename(tmp, file, ec);
    if (ec) {
        if (error) *error = "cannot replace " + file.string() + ": " + ec.message();
        return false;
    }
    return true;
}

bool ContentAssets::Write(const std::string& assetFolder, std::string* error) {
    for (const auto& [path, doc] : Build())
        if (!WriteJsonFile(assetFolder, path, doc, error)) return false;
    return true;
}

}  // namespace levelgen
