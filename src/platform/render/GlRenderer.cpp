/*
 * Draws a scene into the window with OpenGL: a shadow map seen from the light, the opaque and
 * transparent objects, then a flat overlay. Draw runs the frame: Collect gathers and sorts what
 * the camera sees, FitShadowBox and SizeShadowMap lay out the light's view, MakeBatches groups
 * what can be instanced, and the result reaches the window directly or through an off-screen
 * target. Meshes and textures are uploaded when first needed and again when their version changes;
 * Purge frees those whose owners are gone. Init must have succeeded, and the GL context must be
 * current in each call.
 */
#include "platform/render/GlRenderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/MemoryTrim.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/render/Camera.h"
#include "platform/render/Font.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Meshes.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/Screen.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextAtlas.h"
#include "platform/render/TextMesh.h"

namespace platform {

namespace {

constexpr int kQuadFloats = 12;  // position 3, normal 3, uv 2, colour 4
// Four vertices a quad make 64000, which stays within the 65536 that a 16-bit index can name.
constexpr int kMaxQuadsPerDraw = 16000;
// A mesh needs at least this many triangles before a coarser form or an impostor may stand in for
// it.
constexpr int kLodTriangles = 200;
// Meshes above this are split into parts of at most kChunkTriangles for culling. A road's
// part is then a few units long: small enough that only the parts under a ball need the
// shadow look-up, large enough that the parts cost little to test.
constexpr size_t kChunkAbove = 2048;
constexpr size_t kChunkTriangles = 64;
// A caster whose radius covers fewer shadow-map texels than these casts from a coarser form.
constexpr float kShadowLod2Texels = 12;
constexpr float kShadowLod1Texels = 40;
// A mesh whose vertices lie this close to one sphere (as a share of its radius), with normals
// pointing out from its centre, may be drawn as a sphere impostor.
constexpr float kSphereTolerance = 0.02f;
// Texels the still-caster cache reaches past the shadow box on each side, at least.
constexpr int kStillCasterMargin = 16;
// How much larger than the shadow box its map may stay before it is sized again.
constexpr int kShadowMapSlack = 128;
// Copying this many shadow-map texels costs software GL about as much as setting up one
// triangle (measured on the level benchmark and the game).
constexpr long kTexelsPerStillTriangle = 256;

// One source, compiled per feature set (see Variant): software GL runs both sides of a
// branch, so features a draw does not use are left out rather than switched off.
const char* kMainVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform mat4 uModel;
uniform mat4 uNormalMat;
uniform mat4 uViewProj;
uniform mat4 uLightVP;
#ifdef IMPOSTOR
// A quad facing the eye that covers the sphere's outline; the pixel finds the sphere itself.
layout(location = 8) in vec3 aCenter;
layout(location = 9) in vec3 aRadius;
uniform vec3 uEye;
uniform vec3 uCamUp;
out vec3 vWorld;
flat out vec4 vSphere;
#elif defined(INSTANCED)
layout(location = 4) in mat4 aModel;
layout(location = 8) in mat3 aNormalMat;
#endif
#if defined(LIT) && !defined(IMPOSTOR)
out vec3 vNormal;
#endif
#ifdef TEX
out vec2 vUv;
#endif
#ifdef FOG
uniform vec2 uFog;
#ifndef IMPOSTOR
uniform vec3 uEye;
#endif
out float vFog;
#endif
#if defined(SHADOW) && !defined(IMPOSTOR)
out vec3 vShadow;
#endif
#ifdef VCOLOR
out vec4 vColor;
#endif
void main() {
#ifdef IMPOSTOR
    float r = aRadius.x;
    vec3 toEye = uEye - aCenter;
    float d = max(length(toEye), r * 1.01);
    vec3 f = toEye / d;
    vec3 right = normalize(cross(uCamUp, f));
    vec3 up = cross(f, right);
    // The cone from the eye touching the sphere meets the quad's plane in this radius.
    float outline = r * d / sqrt(d * d - r * r);
    vec4 w = vec4(aCenter + (right * aPos.x + up * aPos.y) * outline, 1.0);
    vWorld = w.xyz;
    vSphere = vec4(aCenter, r);
#elif defined(INSTANCED)
    vec4 w = aModel * vec4(aPos, 1.0);
#else
    vec4 w = uModel * vec4(aPos, 1.0);
#endif
#if defined(LIT) && !defined(IMPOSTOR)
#ifdef INSTANCED
    vNormal = aNormalMat * aNormal;
#else
    vNormal = mat3(uNormalMat) * aNormal;
#endif
#endif
#ifdef TEX
    vUv = aUv;
#endif
#if defined(SHADOW) && !defined(IMPOSTOR)
    // The light's projection is orthographic: no divide, and the texture-space offset is
    // affine, so it is exact per vertex.
    vShadow = (uLightVP * w).xyz * 0.5 + 0.5;
#endif
#ifdef VCOLOR
    vColor = aColor;
#endif
    gl_Position = uViewProj * w;
#ifdef FOG
    // The distance is taken per vertex and only clamped per pixel. Between vertices it reads
    // a little far, never near, so what the fog culls is fully fogged.
    vFog = (uFog.y - length(w.xyz - uEye)) / max(uFog.y - uFog.x, 0.0001);
#endif
}
)";

// Compiled with the same defines as kMainVs, so that inputs and outputs match. For an impostor the
// eye's ray is cut with the sphere: h is the discriminant, negative for a miss. With the eye 5
// from the centre of a sphere of radius 1 and looking straight at it, b is -5, h is 1 and the hit
// lies at distance 4. Fog is mixed in last, so it covers light and emission alike.
const char* kMainFs = R"(
#ifdef IMPOSTOR
in vec3 vWorld;
flat in vec4 vSphere;
uniform vec3 uEye;
uniform mat4 uLightVP;
uniform mat4 uViewProj;
#elif defined(LIT)
in vec3 vNormal;
#endif
#ifdef TEX
in vec2 vUv;
#endif
#ifdef FOG
in float vFog;
#endif
#if defined(SHADOW) && !defined(IMPOSTOR)
in vec3 vShadow;
#endif
#ifdef VCOLOR
in vec4 vColor;
#endif
uniform vec4 uColor;
uniform vec4 uEmission;
uniform sampler2D uTex;
uniform sampler2DShadow uShadow;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform float uShadowStrength;
uniform vec2 uShadowMax;
uniform vec4 uFogColor;
out vec4 fragColor;
void main() {
#ifdef IMPOSTOR
    // Where the eye's ray through this pixel meets the sphere; past its outline, nothing.
    vec3 ray = normalize(vWorld - uEye);
    vec3 oc = uEye - vSphere.xyz;
    float b = dot(oc, ray);
    float h = b * b - dot(oc, oc) + vSphere.w * vSphere.w;
    if (h < 0.0) discard;
    vec3 hit = uEye + ray * (-b - sqrt(h));
    // The sphere's own depth, so it meets the road and walls where the mesh would.
    vec4 clip = uViewProj * vec4(hit, 1.0);
    gl_FragDepth = clip.z / clip.w * 0.5 + 0.5;
#endif
    vec4 c = uColor;
#ifdef TEX
    c *= texture(uTex, vUv);
#endif
#ifdef VCOLOR
    c *= vColor;
#endif
    vec3 rgb = c.rgb;
#ifdef LIT
#ifdef IMPOSTOR
    vec3 n = (hit - vSphere.xyz) / vSphere.w;
#else
    vec3 n = normalize(vNormal);
#endif
    float nd = max(dot(n, -uLightDir), 0.0);
    float lightAmount = 1.0;
#ifdef SHADOW
#ifdef IMPOSTOR
    vec3 p = (uLightVP * vec4(hit, 1.0)).xyz * 0.5 + 0.5;
#else
    vec3 p = vShadow;
#endif
    // Facing away from the light (nd == 0) the shadow term is multiplied away anyway.
    if (p.x > 0.0 && p.x < uShadowMax.x && p.y > 0.0 && p.y < uShadowMax.y && p.z < 1.0) {
        float bias = max(0.003 * (1.0 - nd), 0.0008);
        // One linear tap is already a 2x2 comparison: software GL pays for every tap on every
        // lit pixel, and a second one softened the edge by less than a texel.
        // An explicit level spares the driver working out one per pixel (the map has one).
        float s = textureLod(uShadow, vec3(p.xy, p.z - bias), 0.0);
        lightAmount = mix(1.0 - uShadowStrength, 1.0, s);
    }
#endif
    rgb = c.rgb * (uAmbient + uLightColor * nd * lightAmount) + uEmission.rgb;
#endif
#ifdef FOG
    rgb = mix(uFogColor.rgb, rgb, clamp(vFog, 0.0, 1.0));
#endif
    fragColor = vec4(rgb, c.a);
}
)";

// The vertex stage for depth, with a matrix per draw, a matrix per instance or a disc per sphere.
// Its attribute locations are those of kMainVs, so DrawInstanced can feed both. For the disc the
// helper axis changes from y to z when the light is almost vertical, where a cross product with y
// would vanish.
const char* kDepthVs = R"(
layout(location = 0) in vec3 aPos;
uniform mat4 uModel;
uniform mat4 uViewProj;
#ifdef IMPOSTOR
// Seen from the light (an orthographic view), a sphere's shadow is a disc of its radius.
layout(location = 8) in vec3 aCenter;
layout(location = 9) in vec3 aRadius;
uniform vec3 uLightDir;
out vec2 vQuad;
void main() {
    vec3 f = -uLightDir;
    vec3 right = normalize(cross(abs(f.y) > 0.99 ? vec3(0.0, 0.0, 1.0) : vec3(0.0, 1.0, 0.0), f));
    vec3 up = cross(f, right);
    vQuad = aPos.xy;
    gl_Position = uViewProj * vec4(aCenter + (right * aPos.x + up * aPos.y) * aRadius.x, 1.0);
}
#elif defined(INSTANCED)
layout(location = 4) in mat4 aModel;
void main() { gl_Position = uViewProj * aModel * vec4(aPos, 1.0); }
#else
void main() { gl_Position = uViewProj * uModel * vec4(aPos, 1.0); }
#endif
)";

// Per instance: the model matrix (4 columns) and the normal matrix (3 columns).
constexpr int kInstanceFloats = 16 + 9;

const char* kDepthFs = R"(
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

// vQuad runs from -1 to 1 across the quad; what lies outside the unit circle is dropped, which
// leaves a disc in the depth map.
const char* kDiscFs = R"(
in vec2 vQuad;
out vec4 fragColor;
void main() {
    if (dot(vQuad, vQuad) > 1.0) discard;
    fragColor = vec4(1.0);
}
)";

// Marks objects whose shader did not build. In the shadow pass, where there is no colour buffer,
// the same program writes just depth.
const char* kErrorFs = R"(
out vec4 fragColor;
void main() { fragColor = vec4(1.0, 0.0, 1.0, 1.0); }
)";

// One triangle covers the window without a vertex buffer: ids 0, 1 and 2 give p (0,0), (2,0) and
// (0,2), so the clip corners are (-1,-1), (3,-1) and (-1,3). What reaches outside is clipped, and
// vUv runs from 0 to 1 over the part that is seen.
const char* kPostVs = R"(
out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// uPost 0 copies the scene, 1 adds saturation, contrast and darker corners, and 2 copies with the
// source's alpha, which ReadTextureScaled uses. The first two write alpha 1.
const char* kPostFs = R"(
in vec2 vUv;
uniform sampler2D uScene;
uniform int uPost;
out vec4 fragColor;
void main() {
    vec4 src = texture(uScene, vUv);
    vec3 c = src.rgb;
    if (uPost == 1) {
        float luma = dot(c, vec3(0.299, 0.587, 0.114));
        c = mix(vec3(luma), c, 1.15);
        c = (c - 0.5) * 1.06 + 0.5;
        float d = distance(vUv, vec2(0.5));
        c *= 1.0 - 0.3 * smoothstep(0.45, 0.9, d);
    }
    fragColor = vec4(clamp(c, 0.0, 1.0), uPost == 2 ? src.a : 1.0);
}
)";

// The version line has to come first in a shader, so this is put before the feature defines. GL ES
// has no default precision for floats in a fragment shader or for shadow samplers, hence the two
// extra lines there.
std::string Header() {
    if (epoxy_is_desktop_gl()) return "#version 330 core\n";
    return "#version 300 es\nprecision highp float;\nprecision highp sampler2DShadow;\n";
}

// Returns the shader's name, or 0 after logging the driver's message with the label. The failed
// object is deleted here, so the caller has nothing to clean up for it.
unsigned Compile(GLenum type, const std::string& src, const std::string& label) {
    unsigned s = glCreateShader(type);
    const char* p = src.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {0};
        glGetShaderInfoLog(s, sizeof log - 1, nullptr, log);
        Log::Error("Shader " + label + " does not compile: " + log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

using Plane = GlRenderer::Plane;

// Reads the six planes off the matrix. A point is inside when -w <= x <= w, and w + x >= 0 is row
// 3 plus row 0 applied to the point; y and z go the same way. Normals point inwards and get length
// 1, so a plane's value is a distance that can be compared with a radius. It holds for the light's
// orthographic matrix as well as for the camera's.
void FrustumPlanes(const Mat4& vp, Plane out[6]) {
    auto row = [&](int r) { return Vec4{vp.at(r, 0), vp.at(r, 1), vp.at(r, 2), vp.at(r, 3)}; };
    Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    Vec4 p[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (int i = 0; i < 6; ++i) {
        float len = Length(p[i].xyz());
        out[i] = {p[i].xyz() / (len > 0 ? len : 1), p[i].w / (len > 0 ? len : 1)};
    }
}

// Errs towards visible: a sphere that touches the volume is never rejected, while one just outside
// a corner may pass. A centre 2 behind a plane with radius 3 passes, as -2 is not below -3.
bool SphereVisible(const Plane planes[6], Vec3 c, float r) {
    for (int i = 0; i < 6; ++i)
        if (Dot(planes[i].n, c) + planes[i].d < -r) return false;
    return true;
}

// The columns are the images of the three axes, and the longest tells how much a bounding radius
// must grow: scales of 1, 2 and 3 turn a radius of 1 into 3, which still covers the stretched
// shape.
float MaxScale(const Mat4& m) {
    float sx = Length(Vec3{m.at(0, 0), m.at(1, 0), m.at(2, 0)});
    float sy = Length(Vec3{m.at(0, 1), m.at(1, 1), m.at(2, 1)});
    float sz = Length(Vec3{m.at(0, 2), m.at(1, 2), m.at(2, 2)});
    return std::max(sx, std::max(sy, sz));
}

Vec3 MinOf(Vec3 a, Vec3 b) { return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)}; }
Vec3 MaxOf(Vec3 a, Vec3 b) { return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}; }

// The order must match the attribute offsets set up in Init: position at float 0, normal at 3, uv
// at 6 and colour at 8.
void PushVertex(std::vector<float>& v, Vec3 p, Vec2 uv, Color c) {
    v.insert(v.end(), {p.x, p.y, p.z, 0, 0, -1, uv.x, uv.y, c.x, c.y, c.z, c.w});
}

// Corners go round the quad, starting where uvMin belongs. The shared index list splits it along
// the line from corner 0 to corner 2, so another order would fold it.
void PushQuad(std::vector<float>& v, const Vec3 corners[4], Vec2 uvMin, Vec2 uvMax, Color c) {
    PushVertex(v, corners[0], uvMin, c);
    PushVertex(v, corners[1], {uvMax.x, uvMin.y}, c);
    PushVertex(v, corners[2], uvMax, c);
    PushVertex(v, corners[3], {uvMin.x, uvMax.y}, c);
}

// The radius of the sphere about center that every vertex lies on, its normals pointing out
// from it; 0 for any other shape.
float SphereRadius(const MeshData& m, const std::vector<Vec3>& normals, Vec3 center) {
    if (m.positions.size() < 12) return 0;
    float lo = 1e30f, hi = 0;
    for (size_t i = 0; i < m.positions.size(); ++i) {
        Vec3 d = m.positions[i] - center;
        float r = Length(d);
        // A cosine test without a division: the normal may lean about 11 degrees from the line out
        // of the centre. One vertex that fails is enough to refuse the mesh, and a vertex at the
        // centre itself fails too.
        if (r <= 0 || Dot(d, normals[i]) < (1 - kSphereTolerance) * r * Length(normals[i]))
            return 0;
        lo = std::min(lo, r);
        hi = std::max(hi, r);
    }
    // Radii from 0.99 to 1 differ by 1 percent and give 1; from 0.97 to 1 they differ by 3 percent
    // and give 0.
    return hi - lo <= kSphereTolerance * hi ? hi : 0;
}

// The largest over the smallest scale of the matrix's axes.
float ScaleSpread(const Mat4& m) {
    float a = Length(m.MultiplyVector({1, 0, 0})), b = Length(m.MultiplyVector({0, 1, 0})),
          c = Length(m.MultiplyVector({0, 0, 1}));
    float lo = std::min({a, b, c});
    // An axis squashed to nothing gives a huge spread, so a flattened mesh does not count as
    // evenly scaled.
    return lo > 0 ? std::max({a, b, c}) / lo : 1e30f;
}

}  // namespace

// One thing to draw this frame: either a mesh with its matrix and material, or, when mesh is null,
// quads already in world space. Collect fills the lists anew for each frame with a camera; the
// passes in Draw keep plain pointers to the opaque items, so that list must not grow or be sorted
// again until they are done.
struct GlRenderer::Item {
    GpuMesh* mesh = nullptr;
    // The mesh as loaded, which keeps the coarser forms; mesh may be one of them.
    GpuMesh* full = nullptr;
    bool allowLod = false;
    Vec3 center{};
    float radius = 0;
    // Lit, asks for shadows and its bounds touch the shadow box: only then does it sample.
    bool shadowed = false;
    // Reaches past the fog's start: nearer than that the fog leaves every pixel as it is.
    bool fogged = true;
    int lodLevel = 0;  // 0 the mesh itself, 1 and 2 its coarser forms
    // Above 0 when it may be drawn as a sphere impostor about center (mesh is then the
    // impostor's quad where it is): a sphere with a plain opaque material, evenly scaled.
    float sphereRadius = 0;
    Mat4 model;
    const Material* material = nullptr;
    // Keeps the material alive for as long as the plain pointer above is used, both for drawing
    // and as a batch key.
    std::shared_ptr<Material> materialHold;
    bool castShadows = true, receiveShadows = true;
    float distance = 0;
    // Quads (text, sprites, particles): vertices in world space.
    std::vector<float> quads;
    std::shared_ptr<Texture> texture;
};

GlRenderer::GlRenderer() = default;

// The context must still be current. Variants that failed to build share _errorProgram, so the
// loop passes over it and it is deleted once with the others. GL ignores the name 0, so targets
// that were never made need no test.
GlRenderer::~GlRenderer() {
    for (auto& [k, m] : _meshes) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    for (auto& [k, t] : _textures) glDeleteTextures(1, &t.id);
    for (auto& [bits, prog] : _variants)
        if (prog.id && prog.id != _errorProgram) glDeleteProgram(prog.id);
    glDeleteBuffers(1, &_instanceVbo);
    unsigned progs[] = {_postProgram, _errorProgram, _depthInstancedProgram, _depthDiscProgram};
    for (unsigned p : progs)
        if (p) glDeleteProgram(p);
    glDeleteVertexArrays(1, &_quadVao);
    glDeleteBuffers(1, &_quadVbo);
    glDeleteVertexArrays(1, &_fsVao);
    glDeleteFramebuffers(1, &_shadowFbo);
    glDeleteTextures(1, &_shadowTex);
    glDeleteFramebuffers(1, &_casterFbo);
    glDeleteTextures(1, &_casterTex);
    glDeleteFramebuffers(1, &_msFbo);
    glDeleteRenderbuffers(1, &_msColor);
    glDeleteRenderbuffers(1, &_msDepth);
    glDeleteFramebuffers(1, &_sceneFbo);
    glDeleteTextures(1, &_sceneTex);
    glDeleteRenderbuffers(1, &_sceneDepth);
}

unsigned GlRenderer::CompileProgram(const std::string& vsBody, const std::string& fsBody,
                                    const std::string& label) {
    std::string h = Header();
    unsigned vs = Compile(GL_VERTEX_SHADER, h + vsBody, label + " (vertex)");
    unsigned fs = Compile(GL_FRAGMENT_SHADER, h + fsBody, label + " (fragment)");
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return 0;
    }
    unsigned p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // Shaders attached to a program are only marked here; GL frees them when the program goes.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {0};
        glGetProgramInfoLog(p, sizeof log - 1, nullptr, log);
        Log::Error("Shader " + label + " does not link: " + log);
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// Builds what later frames share: programs, the quad buffers, the impostor's quad and the names
// for the shadow map. False means that a program or mesh that drawing cannot do without is absent.
// The instanced depth and disc programs may fail without that, as Draw checks for them, and a
// failed main shader only turns on the fallback.
bool GlRenderer::Init() {
    _errorProgram = CompileProgram(kDepthVs, kErrorFs, "Error");
    _postProgram = CompileProgram(kPostVs, kPostFs, "Post");
    unsigned depth = CompileProgram(kDepthVs, kDepthFs, "Depth");
    if (depth) glDeleteProgram(depth);  // the error program serves the depth pass too
    _depthInstancedProgram =
        CompileProgram(std::string("#define INSTANCED\n") + kDepthVs, kErrorFs, "Depth instanced");
    _depthDiscProgram =
        CompileProgram(std::string("#define IMPOSTOR\n") + kDepthVs, kDiscFs, "Depth disc");
    glGenBuffers(1, &_instanceVbo);
    if (!_errorProgram || !_postProgram) return false;
    // The fullest set: when it does not build, everything draws magenta rather than nothing.
    _fallback = UseVariant(kTex | kLit | kShadow | kFog | kVColor).id == _errorProgram;
    // The full-screen triangle reads no attributes, but a core profile still wants a vertex array
    // bound to draw.
    glGenVertexArrays(1, &_fsVao);
    glGenVertexArrays(1, &_quadVao);
    glGenBuffers(1, &_quadVbo);
    glBindVertexArray(_quadVao);
    glBindBuffer(GL_ARRAY_BUFFER, _quadVbo);
    const GLsizei stride = kQuadFloats * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(6 * sizeof(float)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(8 * sizeof(float)));
    unsigned ibo = 0;
    glGenBuffers(1, &ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    std::vector<uint16_t> idx;
    idx.reserve(kMaxQuadsPerDraw * 6);
    // The index pattern is the same for every batch of quads, so it is uploaded once: quad 0 gets
    // 0, 1, 2, 0, 2, 3 and quad 1 gets 4, 5, 6, 4, 6, 7.
    for (int q = 0; q < kMaxQuadsPerDraw; ++q) {
        uint16_t b = static_cast<uint16_t>(q * 4);
        idx.insert(idx.end(), {b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2), b,
                               static_cast<uint16_t>(b + 2), static_cast<uint16_t>(b + 3)});
    }
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, idx.size() * 2, idx.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
    glDeleteBuffers(1, &ibo);  // kept alive by the VAO

    // The impostors' quad: corners at -1 and 1, counter-clockwise seen from the eye; uploaded
    // like any mesh and kept alive here.
    _impostorQuad = std::make_shared<MeshData>();
    _impostorQuad->name = "Impostor";
    _impostorQuad->positions = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    _impostorQuad->indices = {0, 1, 2, 0, 2, 3};
    _impostor = MeshFor(_impostorQuad);
    if (!_impostor) return false;

    glGenFramebuffers(1, &_shadowFbo);
    glGenTextures(1, &_shadowTex);
    // Asks whether the window itself has a usable depth buffer. With fewer than 16 bits, or an
    // error from the query, Draw goes through its own target instead of straight to the window.
    GLint depthBits = 0;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH,
                                          GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &depthBits);
    _windowHasDepth = glGetError() == GL_NO_ERROR && depthBits >= 16;
    return true;
}

// Looks up a uniform of the program UseVariant bound last, so it must not be called between
// BeginPass, which clears _current, and the next UseVariant. A name the variant was compiled
// without gives -1, which is remembered too; GL ignores values set at -1.
int GlRenderer::U(const char* name) {
    auto it = _current->uniforms.find(name);
    if (it != _current->uniforms.end()) return it->second;
    int loc = glGetUniformLocation(_current->id, name);
    _current->uniforms[name] = loc;
    return loc;
}

// Binds the program for a set of features, building it on first use, and hands it the pass's
// values once per pass. Uniforms stay with a program, so passStamp is enough to tell whether this
// one has already had those of the current pass.
GlRenderer::Program& GlRenderer::UseVariant(int bits) {
    if (_fallback) bits = -1;  // magenta for everything
    auto [it, fresh] = _variants.try_emplace(bits);
    Program& p = it->second;
    // In fallback each request ends up at the one entry -1, which borrows the error program
    // instead of compiling anything.
    if (fresh && bits < 0) {
        p.id = _errorProgram;
    } else if (fresh) {
        std::string defines;
        // Bit i of the set switches on names[i], so this order has to agree with the feature
        // constants: 3, for example, defines TEX and LIT.
        const char* names[] = {"TEX", "LIT", "SHADOW", "FOG", "VCOLOR", "INSTANCED", "IMPOSTOR"};
        for (int i = 0; i < 7; ++i)
            if (bits & (1 << i)) defines += std::string("#define ") + names[i] + "\n";
        p.id = CompileProgram(defines + kMainVs, defines + kMainFs,
                              "Standard " + std::to_string(bits));
        // The entry keeps the error program after a failure, so the variant is not compiled and
        // logged again at each draw.
        if (!p.id) p.id = _errorProgram;
        // The driver's compiler leaves its working memory with the allocator.
        MemoryTrim::Request();
    }
    if (_current != &p) {
        glUseProgram(p.id);
        _current = &p;
    }
    if (p.passStamp != _passStamp) {
        p.passStamp = _passStamp;
        glUniformMatrix4fv(U("uViewProj"), 1, GL_FALSE, _pass.viewProj.m);
        glUniformMatrix4fv(U("uLightVP"), 1, GL_FALSE, _pass.lightVP.m);
        glUniform3f(U("uEye"), _pass.eye.x, _pass.eye.y, _pass.eye.z);
        glUniform3f(U("uCamUp"), _pass.camUp.x, _pass.camUp.y, _pass.camUp.z);
        glUniform3f(U("uLightDir"), _pass.lightDir.x, _pass.lightDir.y, _pass.lightDir.z);
        glUniform3f(U("uLightColor"), _pass.lightColor.x, _pass.lightColor.y, _pass.lightColor.z);
        glUniform3f(U("uAmbient"), _pass.ambient.x, _pass.ambient.y, _pass.ambient.z);
        glUniform1f(U("uShadowStrength"), _pass.shadowStrength);
        glUniform2f(U("uShadowMax"), _pass.shadowMax.x, _pass.shadowMax.y);
        glUniform4f(U("uFogColor"), _pass.fogColor.x, _pass.fogColor.y, _pass.fogColor.z,
                    _pass.fogColor.w);
        glUniform2f(U("uFog"), _pass.fog.x, _pass.fog.y);
        // Samplers name texture units: the material's texture sits on unit 0 and the shadow map on
        // unit 1, which is how Draw and SetMaterialUniforms bind them.
        glUniform1i(U("uTex"), 0);
        glUniform1i(U("uShadow"), 1);
    }
    return p;
}

// Raising the stamp makes each variant take the new values when it is next used, so a variant that
// is not used in the pass costs nothing. It must come before the first UseVariant of the pass.
void GlRenderer::BeginPass(const PassUniforms& pass) {
    _pass = pass;
    ++_passStamp;
    _current = nullptr;  // the depth pass may have changed the bound program
}

// Returns the GPU copy of a mesh, uploading it when it is new or its version changed, and null
// when there is no mesh or it cannot be drawn. Entries are found by address, and the weak source
// tells the same mesh from a new one that landed there. A broken mesh stays on record with its
// version, so it is checked and logged once until it changes.
GlRenderer::GpuMesh* GlRenderer::MeshFor(const std::shared_ptr<MeshData>& mesh) {
    if (!mesh) return nullptr;
    GpuMesh& g = _meshes[mesh.get()];
    g.frameUsed = _frame;
    if ((g.vao || g.broken) && g.version == mesh->version && !g.source.expired())
        return g.broken ? nullptr : &g;
    if (g.source.expired() && g.vao) g.lod1 = g.lod2 = nullptr;  // a new mesh at an old address
    g.source = mesh;
    g.version = mesh->version;
    // The still-caster cache compares this count, and so notices new contents behind an unchanged
    // pointer.
    ++g.uploads;
    // The coarser forms were made from the old contents; Collect and ShadowCasterMesh build them
    // again when they are next wanted.
    g.lod1 = g.lod2 = nullptr;
    const MeshData& m = *mesh;
    size_t n = m.positions.size();
    g.broken = false;
    if (n > MeshData::kMaxVertices) {
        Log::Error("Mesh " + m.name + " has " + std::to_string(n) +
                   " vertices, more than a 16-bit index reaches; not drawn");
        g.broken = true;
    }
    // An index past the last vertex would have the GPU read beyond the buffer, so a single one
    // bars the whole mesh.
    for (uint16_t i : m.indices)
        if (i >= n) {
            if (!g.broken)
                Log::Error("Mesh " + m.name + " has an index past its vertices; not drawn");
            g.broken = true;
            break;
        }
    if (g.broken) return nullptr;
    MeshData withNormals;
    const std::vector<Vec3>* normals = &m.normals;
    // Normals that do not match the vertices one for one are replaced by computed ones in a local
    // copy; the mesh itself is not altered.
    if (m.normals.size() != n) {
        withNormals.positions = m.positions;
        withNormals.indices = m.indices;
        withNormals.RecalculateNormals();
        normals = &withNormals.normals;
    }
    std::vector<float> v;
    v.reserve(n * 8);
    for (size_t i = 0; i < n; ++i) {
        Vec3 p = m.positions[i], nn = (*normals)[i];
        Vec2 uv = i < m.uv.size() ? m.uv[i] : Vec2{};
        v.insert(v.end(), {p.x, p.y, p.z, nn.x, nn.y, nn.z, uv.x, uv.y});
    }
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
    }
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, v.size() * sizeof(float), v.data(), GL_STATIC_DRAW);
    g.chunks.clear();
    const std::vector<uint16_t>* indices = &m.indices;
    MeshChunks parts;
    // The chunks count their first index in the list that Build returns, so that list goes into
    // the buffer in place of the mesh's own.
    if (m.TriangleCount() > kChunkAbove) {
        parts = MeshChunks::Build(m, kChunkTriangles);
        indices = &parts.indices;
        g.chunks = std::move(parts.chunks);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, indices->size() * 2, indices->data(), GL_STATIC_DRAW);
    const GLsizei stride = 8 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(6 * sizeof(float)));
    // Mesh vertices carry no colour; attribute 3 belongs to the quads.
    glDisableVertexAttribArray(3);
    glBindVertexArray(0);
    g.indexCount = static_cast<int>(indices->size());
    Vec3 lo, hi;
    g.sphereRadius = 0;
    // The bounds are a sphere around the box, which is wider than a ball inside it: a ball of
    // radius 1 has a box with sides of 2 and so a radius of 1.73. The impostor therefore needs the
    // ball's own radius, measured apart; it is 0 for other shapes.
    if (m.Bounds(lo, hi)) {
        g.center = (lo + hi) * 0.5f;
        g.radius = Length(hi - lo) * 0.5f;
        g.sphereRadius = SphereRadius(m, *normals, g.center);
    }
    return &g;
}

// Notes a weak owner under the texture's address, by which Purge learns that the GL texture can
// go. Without a texture plain white is used, so the shader's product is left to the tint.
unsigned GlRenderer::TextureFor(const std::shared_ptr<Texture>& tex) {
    if (!tex) return TextureFor(*Texture::White());
    _textureOwners[tex.get()] = tex;
    return TextureFor(*tex);
}

// Returns the GL name for a texture after bringing its contents and sampling up to date. When
// nothing changed it returns without binding, so callers bind the name themselves. An upload binds
// to whichever texture unit is active, so the unit has to be chosen before the call.
unsigned GlRenderer::TextureFor(Texture& tex) {
    GpuTexture& g = _textures[&tex];
    g.frameUsed = _frame;
    bool point = tex.filterMode == FilterMode::Point;
    if (g.id && g.version == tex.version() && g.point == point) return g.id;
    if (!g.id) glGenTextures(1, &g.id);
    glBindTexture(GL_TEXTURE_2D, g.id);
    // A part can be sent only into storage of the same size that already holds the rest, and only
    // while the changes are known to lie in one rectangle.
    bool partial = g.width == tex.width() && g.height == tex.height() && !tex._fullDirty &&
                   tex._dirtyW > 0 && g.version != 0;
    if (g.version != tex.version() && tex.isReadable() && partial) {
        // Only the rectangle that changed, so growing atlases do not resend whole pages.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, tex.width());
        // The first byte of the rectangle: on a page 256 wide, a rectangle at (8, 2) starts at
        // pixel 520, byte 2080. The row length set above makes GL step by whole page rows from
        // there, and it is set back to 0 so that other uploads are not skewed.
        const uint8_t* first = tex.pixels().data() +
                               (static_cast<size_t>(tex._dirtyY) * tex.width() + tex._dirtyX) * 4;
        glTexSubImage2D(GL_TEXTURE_2D, 0, tex._dirtyX, tex._dirtyY, tex._dirtyW, tex._dirtyH,
                        GL_RGBA, GL_UNSIGNED_BYTE, first);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        if (tex.mipmapCount() > 1) glGenerateMipmap(GL_TEXTURE_2D);
        tex._dirtyW = 0;
    } else if (g.version != tex.version() && tex.isReadable()) {
        tex._fullDirty = false;
        tex._dirtyW = 0;
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tex.width(), tex.height(), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, tex.pixels().data());
        if (tex.mipmapCount() > 1) glGenerateMipmap(GL_TEXTURE_2D);
        g.width = tex.width();
        g.height = tex.height();
        // GL has its copy now, so the pixels on the CPU side are given up; shrink_to_fit matters,
        // because clear alone keeps the memory reserved. The cached width and height stay valid
        // for the size tests.
        if (tex._dropAfterUpload) {
            tex._pixels.clear();
            tex._pixels.shrink_to_fit();
            tex._readable = false;
        }
    }
    // Sampling is set even without an upload, because a change of filterMode alone also leads
    // here.
    bool mips = tex.mipmapCount() > 1;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    point ? GL_NEAREST : (mips ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, point ? GL_NEAREST : GL_LINEAR);
    GLint wrap = tex.wrapRepeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    g.version = tex.version();
    g.point = point;
    return g.id;
}

// Gives tex fresh depth storage and makes it the only attachment of fbo, which stays bound. What
// tex held is lost. With sampled set, look-ups compare against a reference depth, as
// sampler2DShadow requires, and linear filtering then blends the results of neighbouring
// comparisons. The still-caster map is only copied from and needs neither.
void GlRenderer::DepthTarget(unsigned fbo, unsigned tex, int width, int height, bool sampled) {
    glBindTexture(GL_TEXTURE_2D, tex);
    // 16 bits resolve depth far finer than the shadow bias, at half the memory of 24
    // (stored as 32): 8 MB less for a 2048 map.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, width, height, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_SHORT, nullptr);
    GLint filter = sampled ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    if (sampled) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, tex, 0);
    // There is no colour attachment, so drawing and reading colour are turned off; desktop GL may
    // otherwise call the framebuffer incomplete.
    GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
}

// Brings the off-screen targets to the given size and the preset's sample count, limited to what
// the driver offers. It does nothing when size and samples are as before, so it can be called each
// frame. The shadow map is not allocated here; a new size only marks it for SizeShadowMap. It ends
// with the window's framebuffer bound.
void GlRenderer::EnsureTargets(int w, int h) {
    const RenderPreset& preset = QualitySettings::activePreset();
    int samples = preset.msaaSamples;
    GLint maxSamples = 1;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    if (samples > maxSamples) samples = maxSamples;
    int shadow = preset.shadowMapSize > 0 ? preset.shadowMapSize : 1;
    if (shadow != _shadowSize) {
        _shadowSize = shadow;
        _shadowMapW = _shadowMapH = 0;  // sized to the first box
    }
    if (w == _targetW && h == _targetH && samples == _requestedSamples) return;
    _targetW = w;
    _targetH = h;
    // The count asked for is kept apart from the one in use: should the multisampled target fail,
    // _targetSamples drops to 1, and the unchanged request stops a new attempt in every frame.
    _targetSamples = _requestedSamples = samples;
    if (!_sceneFbo) {
        glGenFramebuffers(1, &_sceneFbo);
        glGenTextures(1, &_sceneTex);
        glGenRenderbuffers(1, &_sceneDepth);
    }
    glBindTexture(GL_TEXTURE_2D, _sceneTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindRenderbuffer(GL_RENDERBUFFER, _sceneDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, _sceneFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _sceneTex, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _sceneDepth);
    // Fresh objects for every change: the driver keeps the old storage of a renderbuffer
    // that is given storage again while attached (16 MB at 540x960 each time the quality
    // watcher turned multisampling back on), and no multisampling needs none.
    if (_msFbo) {
        glDeleteFramebuffers(1, &_msFbo);
        glDeleteRenderbuffers(1, &_msColor);
        glDeleteRenderbuffers(1, &_msDepth);
        _msFbo = _msColor = _msDepth = 0;
    }
    if (samples > 1) {
        glGenFramebuffers(1, &_msFbo);
        glGenRenderbuffers(1, &_msColor);
        glGenRenderbuffers(1, &_msDepth);
        glBindRenderbuffer(GL_RENDERBUFFER, _msColor);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, _msDepth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, _msFbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _msColor);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _msDepth);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            Log::Warning("Renderer: multisampled target unavailable; drawing without MSAA");
            // From here Draw treats the frame as not multisampled and renders into _sceneFbo.
            _targetSamples = 1;
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Chooses the smallest variant that shows the material, binds it and sets tint, emission and
// texture; the matrices are left to the caller. The pass can overrule the item: without shadows
// this frame or fog in this pass, those features are left out whatever the arguments say.
void GlRenderer::SetMaterialUniforms(const Material& m, bool receiveShadows, int extraBits,
                                     bool fog) {
    int bits = extraBits;
    if (m.mainTexture) bits |= kTex;
    if (m.lit()) bits |= kLit;
    if (m.lit() && receiveShadows && _shadowsThisFrame) bits |= kShadow;
    if (_fogThisPass && fog) bits |= kFog;
    UseVariant(bits);
    Color c = m.tint();
    Color e = m.emission();
    glUniform4f(U("uColor"), c.x, c.y, c.z, c.w);
    glUniform4f(U("uEmission"), e.x, e.y, e.z, e.w);
    if (bits & kTex) {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, TextureFor(m.mainTexture));
    }
}

// Fills the opaque and transparent lists with what the camera can see, and leaves the view planes,
// the eye and the fog switch in members for DrawMesh and PartKey. Opaque items are sorted near to
// far, so that hidden pixels fail the depth test early; transparent ones far to near, as blending
// needs what lies behind to be there first.
void GlRenderer::Collect(Scene& scene, Camera& cam, Renderer& owner, Renderer::Stats& stats) {
    _opaque.clear();
    _transparent.clear();
    Vec3 eye = cam.transform().position();
    Quat camRot = cam.transform().rotation();
    Mat4 vp = cam.projectionMatrix() * cam.worldToCameraMatrix();
    Plane planes[6];
    FrustumPlanes(vp, planes);
    // Pixels covered by one world unit at distance 1. In a window 960 high at 60 degrees that is
    // 480 / 0.577, about 831, so a ball of radius 0.5 at distance 10 has a radius of some 42
    // pixels.
    float pxPerUnitAt1 = Screen::height() * 0.5f / std::tan(cam.fieldOfView * kDeg2Rad * 0.5f);
    bool fogCull = RenderSettings::fog && RenderSettings::cullFogged;
    std::copy(planes, planes + 6, _viewPlanes);
    _eye = eye;
    _fogCull = fogCull;
    auto visible = [&](Vec3 c, float r) {
        if (!SphereVisible(planes, c, r)) return false;
        // Measured to the nearest point of the sphere: with the fog ending at 100, a centre 110
        // away with radius 15 reaches in to 95 and is kept.
        if (fogCull && Distance(c, eye) - r > RenderSettings::fogEndDistance) return false;
        return true;
    };
    static auto error = Material::ErrorMaterial();
    Vec3 camRight = camRot * Vec3::Right(), camUp = camRot * Vec3::Up();

    for (auto& root : scene.roots()) {
        root->VisitTree(false, [&](const GameObject& go) {
            for (auto& comp : go.components()) {
                Component* c = comp.get();
                if (!c->enabled()) continue;
                if (auto* mr = dynamic_cast<MeshRenderer*>(c)) {
                    auto* mf = go.GetComponent<MeshFilter>();
                    if (!mf || !mf->mesh) continue;
                    GpuMesh* g = MeshFor(mf->mesh);
                    if (!g || g->indexCount == 0) continue;
                    Item it;
                    it.model = go.transform().localToWorldMatrix();
                    Vec3 wc = it.model.MultiplyPoint3x4(g->center);
                    float scale = MaxScale(it.model);
                    float wr = g->radius * scale;
                    if (!visible(wc, wr)) {
                        ++stats.culled;
                        continue;
                    }
                    it.distance = Distance(wc, eye);
                    if (!g->chunks.empty()) {
                        // A long mesh sorts by its nearest part in view, not its far-off centre,
                        // so it draws before what it hides (the sea under a road).
                        float nearest = it.distance;
                        for (const MeshChunks::Chunk& ch : g->chunks) {
                            Vec3 cc = it.model.MultiplyPoint3x4(ch.center);
                            if (SphereVisible(planes, cc, ch.radius * scale))
                                nearest = std::min(nearest, Distance(cc, eye));
                        }
                        it.distance = nearest;
                    }
                    it.mesh = it.full = g;
                    it.center = wc;
                    it.radius = wr;
                    // The component's own flag, a threshold above 0 and enough triangles must come
                    // together; otherwise the mesh is drawn as it is at each distance and in the
                    // shadow map.
                    it.allowLod = mr->allowLod && owner.lodPixels1 > 0 &&
                                  mf->mesh->TriangleCount() >= static_cast<size_t>(kLodTriangles);
                    it.materialHold = mr->material() ? mr->material() : error;
                    it.material = it.materialHold.get();
                    // An impostor has no texture coordinates and is round from every side, so
                    // texture, transparency and stretch rule it out: scales of 1, 1 and 1.5 give a
                    // spread of 1.5, well past the limit of 1.02. The fallback program cannot draw
                    // one either.
                    if (it.allowLod && g->sphereRadius > 0 && !_fallback &&
                        !it.material->mainTexture && !it.material->transparent &&
                        ScaleSpread(it.model) < 1 + kSphereTolerance) {
                        it.sphereRadius = g->sphereRadius * scale;
                    }
                    if (it.allowLod) {
                        // The projected radius in pixels. The lower limit on the distance avoids
                        // dividing by zero when the eye sits at the centre.
                        float px = wr / std::max(it.distance, 0.001f) * pxPerUnitAt1;
                        // With thresholds of 40 and 12, for example, a radius of 50 pixels keeps
                        // the full mesh, 30 takes the first coarser form and 10 the second. A
                        // sphere takes the impostor anywhere below 40.
                        if (px < owner.lodPixels1 && it.sphereRadius > 0) {
                            // Every pixel of the outline exact, for two triangles.
                            it.mesh = _impostor;
                            ++stats.lodDraws;
                            ++stats.impostorDraws;
                        } else if (px < owner.lodPixels2) {
                            // Built when first needed and kept with the full mesh's entry, so
                            // later frames and the shadow pass share it.
                            if (!g->lod2) g->lod2 = Meshes::Simplified(*mf->mesh, 3);
                            auto lod = g->lod2;
                            if (GpuMesh* l = MeshFor(lod))
                                it.mesh = l, it.lodLevel = 2, ++stats.lodDraws;
                            // Looked up again because MeshFor may have added an entry for the
                            // coarser form in between.
                            g = it.full = &_meshes[mf->mesh.get()];
                        } else if (px < owner.lodPixels1) {
                            if (!g->lod1) g->lod1 = Meshes::Simplified(*mf->mesh, 6);
                            auto lod = g->lod1;
                            if (GpuMesh* l = MeshFor(lod))
                                it.mesh = l, it.lodLevel = 1, ++stats.lodDraws;
                            g = it.full = &_meshes[mf->mesh.get()];
                        }
                    }
                    it.castShadows = mr->castShadows;
                    it.receiveShadows = mr->receiveShadows;
                    (it.material->transparent ? _transparent : _opaque).push_back(std::move(it));
                } else if (auto* tm = dynamic_cast<TextMesh*>(c)) {
                    if (tm->text.empty() || tm->color.w <= 0) continue;
                    Mat4 model = go.transform().localToWorldMatrix();
                    Vec3 pos = model.MultiplyPoint3x4({0, 0, 0});
                    float scale = MaxScale(model);
                    float dist = Distance(pos, eye);
                    float lineWorld = tm->characterSize * scale;
                    // The height of a line on screen in pixels; text below the limit is dropped
                    // before it takes up room in the atlas.
                    if (lineWorld / std::max(dist, 0.001f) * pxPerUnitAt1 < owner.minTextPixels)
                        continue;
                    // Rough bound before rasterising: a few characters per line.
                    if (!visible(pos, lineWorld * (1 + 0.6f * tm->text.size()))) {
                        ++stats.culled;
                        continue;
                    }
                    TextAtlas::Entry text;
                    if (!TextAtlas::Find(tm->text, tm->fontSize > 0 ? tm->fontSize : 64,
                                         tm->alignment, text))
                        continue;
                    float unit = tm->characterSize /
                                 static_cast<float>(tm->fontSize > 0 ? tm->fontSize : 64);
                    float w = text.width * unit, h = text.height * unit;
                    // The anchor counts columns within rows of three: value 5 is column 2, row 1,
                    // so the text ends at the origin (x from -w to 0) and is centred in height.
                    // Row 0 hangs the text below the origin and row 2 stands it on top.
                    int a = static_cast<int>(tm->anchor);
                    float x0 = (a % 3 == 0) ? 0 : (a % 3 == 1 ? -w * 0.5f : -w);
                    float y0 = (a / 3 == 0) ? -h : (a / 3 == 1 ? -h * 0.5f : 0);
                    Vec3 corners[4] = {model.MultiplyPoint3x4({x0, y0, 0}),
                                       model.MultiplyPoint3x4({x0 + w, y0, 0}),
                                       model.MultiplyPoint3x4({x0 + w, y0 + h, 0}),
                                       model.MultiplyPoint3x4({x0, y0 + h, 0})};
                    Item it;
                    it.texture = text.texture;
                    it.distance = dist;
                    PushQuad(it.quads, corners, text.uvMin, text.uvMax, tm->color);
                    _transparent.push_back(std::move(it));
                } else if (auto* sr = dynamic_cast<SpriteRenderer*>(c)) {
                    if (!sr->sprite || !sr->sprite->texture) continue;
                    const Sprite& s = *sr->sprite;
                    Mat4 model = go.transform().localToWorldMatrix();
                    float ppu = s.pixelsPerUnit > 0 ? s.pixelsPerUnit : 100;
                    float w = s.rect.z / ppu, h = s.rect.w / ppu;
                    // The pivot is a share of the sprite's size: (0.5, 0) puts the middle of its
                    // bottom edge on the object's origin.
                    float x0 = -s.pivot.x * w, y0 = -s.pivot.y * h;
                    Vec3 corners[4] = {model.MultiplyPoint3x4({x0, y0, 0}),
                                       model.MultiplyPoint3x4({x0 + w, y0, 0}),
                                       model.MultiplyPoint3x4({x0 + w, y0 + h, 0}),
                                       model.MultiplyPoint3x4({x0, y0 + h, 0})};
                    Vec3 center = (corners[0] + corners[2]) * 0.5f;
                    if (!visible(center, Distance(corners[0], corners[2]) * 0.5f)) {
                        ++stats.culled;
                        continue;
                    }
                    float tw = static_cast<float>(s.texture->width()),
                          th = static_cast<float>(s.texture->height());
                    Vec2 uv0{s.rect.x / tw, s.rect.y / th},
                        uv1{(s.rect.x + s.rect.z) / tw, (s.rect.y + s.rect.w) / th};
                    // Flipping swaps texture coordinates rather than corners, so the quad's place
                    // and bounds do not change.
                    if (sr->flipX) std::swap(uv0.x, uv1.x);
                    if (sr->flipY) std::swap(uv0.y, uv1.y);
                    Item it;
                    it.texture = s.texture;
                    it.distance = Distance(center, eye);
                    PushQuad(it.quads, corners, uv0, uv1, sr->color);
                    _transparent.push_back(std::move(it));
                } else if (auto* ps = dynamic_cast<ParticleSystem*>(c)) {
                    if (ps->particles().empty()) continue;
                    Item it;
                    // A system is one item, sorted as a whole by its object's position; its
                    // particles keep their own order among themselves. Their positions are used as
                    // world positions, without the object's matrix.
                    it.distance = Distance(go.transform().position(), eye);
                    for (const auto& p : ps->particles()) {
                        float hs = p.size * 0.5f;
                        Color col = p.color;
                        // Alpha falls in step with age: at 1.5 of a lifetime of 2, a quarter is
                        // left.
                        if (ps->fadeOut) col.w *= 1 - p.age / p.lifetime;
                        // Spanned by the camera's own axes, so each quad lies parallel to the
                        // screen however the object is turned.
                        Vec3 r = camRight * hs, u = camUp * hs;
                        Vec3 corners[4] = {p.position - r - u, p.position + r - u,
                                           p.position + r + u, p.position - r + u};
                        PushQuad(it.quads, corners, {0, 0}, {1, 1}, col);
                    }
                    _transparent.push_back(std::move(it));
                }
            }
            return true;
        });
    }
    std::sort(_opaque.begin(), _opaque.end(),
              [](const Item& a, const Item& b) { return a.distance < b.distance; });
    // Stable, so that items at equal distance keep the scene's order and do not swap from one
    // frame to the next, which would flicker where they overlap.
    std::stable_sort(_transparent.begin(), _transparent.end(),
                     [](const Item& a, const Item& b) { return a.distance > b.distance; });
}

// Works out the part of the light's view that the shadow map must cover, in light space, where z
// grows along the light. It reads the opaque list and _shadowSize, so Collect and EnsureTargets
// must have run in this frame. The matrices it sets assume a map of full size until SizeShadowMap
// corrects them.
GlRenderer::ShadowBox GlRenderer::FitShadowBox(const Camera& cam, Vec3 lightDir,
                                               float shadowDistance) const {
    // The box holds the part of the view nearer than the shadow distance (and the fog's end),
    // at the preset's texel size, so no texel goes to what the camera cannot see.
    float range = std::min(shadowDistance, cam.farClipPlane);
    if (RenderSettings::fog) range = std::min(range, RenderSettings::fogEndDistance);
    float nearZ = std::max(cam.nearClipPlane, 0.01f);
    range = std::max(range, nearZ + 0.01f);
    // The up vector must not run along the view direction, so a light that is almost vertical
    // takes another axis.
    Quat lr = LookRotation(lightDir, std::fabs(lightDir.y) > 0.99f ? Vec3::Forward() : Vec3::Up());
    Quat toLight = Conjugate(lr);
    const Transform& t = cam.transform();
    Vec3 eye = t.position(), fwd = t.forward(), right = t.right(), up = t.up();
    float tanY = std::tan(cam.fieldOfView * kDeg2Rad * 0.5f), tanX = tanY * cam.GetAspect();
    Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    // The eight corners of the view's slice between near and range. The slice is convex, so the
    // box around its corners in light space holds all of it.
    for (float z : {nearZ, range})
        for (float sx : {-1.0f, 1.0f})
            for (float sy : {-1.0f, 1.0f}) {
                Vec3 q = toLight * (eye + fwd * z + right * (sx * z * tanX) + up * (sy * z * tanY));
                lo = MinOf(lo, q);
                hi = MaxOf(hi, q);
            }
    // Casters in view may stand between the light and that part of the view.
    for (const Item& it : _opaque) {
        if (!it.castShadows) continue;
        Vec3 q = toLight * it.center;
        if (q.x + it.radius < lo.x || q.x - it.radius > hi.x || q.y + it.radius < lo.y ||
            q.y - it.radius > hi.y)
            continue;
        // Only the side towards the light moves out: the width and height stay those of the view,
        // and a caster that does not overlap them cannot throw a shadow into it.
        lo.z = std::min(lo.z, q.z - it.radius);
    }
    ShadowBox box;
    // Whole texels on a fixed grid, so shadow edges do not crawl as the camera moves; the
    // texel grows in steps only when the view is wider than the map at the preset's size.
    float texel = shadowDistance / _shadowSize;
    // A distance of 50 on a 1024 map gives texels of 0.049. A view 70 wide needs 0.068, so two
    // steps lead over 0.061 to 0.076. The one texel taken off the size leaves room for rounding
    // the left edge down to the grid.
    float wide = std::max(hi.x - lo.x, hi.y - lo.y) / (_shadowSize - 1);
    while (texel < wide) texel *= 1.25f;
    box.left = static_cast<int>(std::floor(lo.x / texel));
    box.bottom = static_cast<int>(std::floor(lo.y / texel));
    float left = box.left * texel, bottom = box.bottom * texel;
    box.width = std::clamp(static_cast<int>(std::ceil((hi.x - left) / texel)), 1, _shadowSize);
    box.height = std::clamp(static_cast<int>(std::ceil((hi.y - bottom) / texel)), 1, _shadowSize);
    // No translation: texels are counted from the world's origin, so boxes of different frames
    // share a grid as long as light and texel size stay the same. DrawStillCasters relies on that
    // to compare and copy by whole texels.
    box.view = Mat4::View({0, 0, 0}, lr);
    box.toLight = toLight;
    box.texel = texel;
    // The depth range the shader's bias was tuned for, longer only when the view needs it.
    float zn = lo.z - 1;
    // The far depth that is really needed, kept apart from the often longer zf, so that the
    // still-caster cache is not refused for range nobody uses.
    box.zNeed = hi.z + 1;
    box.SetDepthRange(zn, std::max(box.zNeed, zn + shadowDistance * 3), _shadowSize, _shadowSize);
    return box;
}

// Builds both matrices for a depth range and a map size. renderVP stretches the box over the
// viewport; sampleVP lets the same box start at the map's corner and spans the whole map. A box
// 600 texels wide in a map of 800 gives uvMax.x 0.75, past which the shader takes full light. It
// has to run again whenever the map or the range changes, or drawing and sampling would disagree.
void GlRenderer::ShadowBox::SetDepthRange(float nearZ, float farZ, int mapWidth, int mapHeight) {
    zn = nearZ;
    zf = farZ;
    float l = left * texel, b = bottom * texel;
    renderVP = Mat4::Ortho(l, l + width * texel, b, b + height * texel, zn, zf) * view;
    sampleVP = Mat4::Ortho(l, l + mapWidth * texel, b, b + mapHeight * texel, zn, zf) * view;
    uvMax = {static_cast<float>(width) / mapWidth, static_cast<float>(height) / mapHeight};
}

void GlRenderer::SizeShadowMap(ShadowBox& box) {
    // Software GL clears a whole target tile by tile for almost nothing, but a scissored
    // clear is drawn as a quad through every texel; a map the size of the box is cleared
    // whole. The box keeps its size while the camera's view does, so this rarely reallocates.
    int needW = std::min(box.width + 1, _shadowSize), needH = std::min(box.height + 1, _shadowSize);
    // A box 600 wide needs 601 texels and gets a map of 665, which is then kept while the need
    // stays between 537 and 665. The slack on both sides keeps a view that changes a little from
    // allocating each frame.
    auto roomy = [&](int have, int need) { return have >= need && have <= need + kShadowMapSlack; };
    if (!roomy(_shadowMapW, needW) || !roomy(_shadowMapH, needH)) {
        _shadowMapW = std::min(needW + kShadowMapSlack / 2, _shadowSize);
        _shadowMapH = std::min(needH + kShadowMapSlack / 2, _shadowSize);
        DepthTarget(_shadowFbo, _shadowTex, _shadowMapW, _shadowMapH, true);
    }
    box.SetDepthRange(box.zn, box.zf, _shadowMapW, _shadowMapH);
}

// Puts the depth of the still casters into the shadow map by copying it from a wider cached map,
// which is redrawn only when the casters, the light, the texel size or the box no longer fit.
// Returns false, having drawn nothing, when the box leaves no margin; the caller then clears the
// map and draws those casters itself. _errorProgram must be bound, as its uniforms are set here.
// On success the shadow framebuffer and the box's viewport are left set.
bool GlRenderer::DrawStillCasters(ShadowBox& box, const std::vector<const Item*>& still,
                                  int modelLoc, Renderer::Stats& stats) {
    CasterCache& c = _casterCache;
    std::vector<CasterCache::Entry> entries;
    for (const Item* it : still) entries.push_back({it->mesh, it->mesh->uploads, it->model});
    // Matrices are compared value by value, so the slightest movement counts as a change. The
    // upload count catches a mesh whose vertices changed in place.
    auto same = [](const CasterCache::Entry& a, const CasterCache::Entry& b) {
        return a.mesh == b.mesh && a.uploads == b.uploads &&
               std::equal(a.model.m, a.model.m + 16, b.model.m);
    };
    const ShadowBox& r = c.region;
    // Left and bottom count texels along the light's axes, so they mean the same only under an
    // equal light direction and texel size. The strict comparisons on the right and top leave the
    // one texel more that the copy takes.
    bool fits = c.valid && c.size == _shadowSize && r.texel == box.texel &&
                c.lightDir == _lightDir && box.left >= r.left && box.bottom >= r.bottom &&
                box.left + box.width < r.left + r.width &&
                box.bottom + box.height < r.bottom + r.height && box.zn >= r.zn &&
                box.zNeed <= r.zf && entries.size() == c.entries.size() &&
                std::equal(entries.begin(), entries.end(), c.entries.begin(), same);
    if (!fits) {
        // Room to move in every direction; without it the cache would be redrawn every frame.
        int marginX = (_shadowSize - box.width) / 2, marginY = (_shadowSize - box.height) / 2;
        // In a map of 1024, a box 1000 wide leaves 12 texels on each side, which is too few; one
        // 900 wide leaves 62.
        if (std::min(marginX, marginY) < kStillCasterMargin) {
            c.valid = false;
            return false;
        }
        if (!_casterFbo) {
            glGenFramebuffers(1, &_casterFbo);
            glGenTextures(1, &_casterTex);
        }
        // The cache's map has the preset's full size, so it gets new storage only when that
        // changes, not when the box does.
        if (c.size != _shadowSize) {
            DepthTarget(_casterFbo, _casterTex, _shadowSize, _shadowSize, false);
            c.size = _shadowSize;
        }
        // A tenth more depth range either side, so the box may rise and fall a little too.
        float pad = (box.zf - box.zn) * 0.1f;
        ShadowBox wide = box;
        // Moved by whole texels, so the wide region lies on the box's grid and the copy needs no
        // resampling.
        wide.left = box.left - marginX;
        wide.bottom = box.bottom - marginY;
        wide.width = box.width + 2 * marginX;
        wide.height = box.height + 2 * marginY;
        wide.SetDepthRange(box.zn - pad, box.zf + pad, _shadowSize, _shadowSize);
        glBindFramebuffer(GL_FRAMEBUFFER, _casterFbo);
        glViewport(0, 0, wide.width, wide.height);
        glClear(GL_DEPTH_BUFFER_BIT);
        glUniformMatrix4fv(glGetUniformLocation(_errorProgram, "uViewProj"), 1, GL_FALSE,
                           wide.renderVP.m);
        Plane planes[6];
        FrustumPlanes(wide.renderVP, planes);
        for (const Item* it : still) {
            glUniformMatrix4fv(modelLoc, 1, GL_FALSE, it->model.m);
            DrawMesh(*it->mesh, it->model, planes, false, stats, PartSelect{}, true);
        }
        c.valid = true;
        c.region = wide;
        c.lightDir = _lightDir;
        c.entries = std::move(entries);
        stats.stillCasterDraws = 1;
    }
    // The box's depths must mean what the cache's do.
    box.SetDepthRange(c.region.zn, c.region.zf, _shadowMapW, _shadowMapH);
    // The box and a texel more, as the clear would take: nothing of an older frame stays.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, _casterFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, _shadowFbo);
    // Where the box starts within the region: with box.left at 40 and the region's at -22, the
    // copy begins in column 62.
    int sx = box.left - c.region.left, sy = box.bottom - c.region.bottom;
    int w = std::min(box.width + 1, _shadowMapW), h = std::min(box.height + 1, _shadowMapH);
    // Depth can be copied only between equal formats and with nearest filtering; both maps get
    // theirs from DepthTarget.
    glBlitFramebuffer(sx, sy, sx + w, sy + h, 0, 0, w, h, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, _shadowFbo);
    glViewport(0, 0, box.width, box.height);
    return true;
}

// Sorts a part of a long mesh into one of four groups, by whether it needs the shadow look-up and
// whether it needs fog. DrawMeshItem finds the groups in use with it and DrawMesh picks their
// parts with it; both must pass the same bounds and flags, or a part would fall into no drawn
// group. The light's planes and the caster discs must be those of this frame.
int GlRenderer::PartKey(Vec3 center, float radius, bool shadowed, bool fogged) const {
    int key = 0;
    if (shadowed && SphereVisible(_lightPlanes, center, radius) &&
        (!_partsNeedDiscs || ShadowMayReach(center, radius)))
        key |= kPartShadowed;
    if (fogged && Distance(center, _eye) + radius > _fogFrom) key |= kPartFogged;
    return key;
}

bool GlRenderer::ShadowMayReach(Vec3 center, float radius) const {
    // A caster's shadow is the cylinder behind its sphere along the light.
    Vec3 q = _toLight * center;
    // An entry holds x, y, the depth of the caster's near side and its radius. A caster of radius
    // 1 at (0, 0), depth 10, is stored as (0, 0, 9, 1). For a part of radius 2 at (2.5, 0), depth
    // 20, 6.25 is within 9 and 9 lies before 22, so the shadow may reach it. A caster wholly
    // behind the part does not count.
    for (const Vec4& d : _casterDiscs) {
        float dx = d.x - q.x, dy = d.y - q.y, reach = d.w + radius;
        if (dx * dx + dy * dy <= reach * reach && d.z <= q.z + radius) return true;
    }
    return false;
}

// Draws one item without instancing. A negative shadowedParts draws every group, 0 just those that
// do not sample the shadow map and 1 just those that do, which lets Draw put off the sampling
// ones.
void GlRenderer::DrawMeshItem(const Item& it, Renderer::Stats& stats, int shadowedParts) {
    // A long mesh is drawn in up to four groups of its parts: each samples the shadow map
    // only if it touches the shadow box, and fogs only if it reaches past the fog's start.
    int keys = 1 << ((it.shadowed ? kPartShadowed : 0) | (it.fogged ? kPartFogged : 0));
    const bool split = !it.mesh->chunks.empty() && (it.shadowed || it.fogged);
    if (split) {
        // A set of groups, with bit k standing for group k, so that a group without parts costs no
        // change of program.
        keys = 0;
        float scale = MaxScale(it.model);
        for (const MeshChunks::Chunk& c : it.mesh->chunks)
            keys |= 1 << PartKey(it.model.MultiplyPoint3x4(c.center), c.radius * scale, it.shadowed,
                                 it.fogged);
    }
    // Normals need the inverse transpose to stay at right angles to a surface that is scaled
    // unevenly. Unlit materials do not read them, so the inversion is spared.
    Mat4 nm = it.material->lit() ? Inverse(it.model).Transposed() : Mat4::Identity();
    for (int key = 0; key < 4; ++key) {
        if (!(keys & (1 << key))) continue;
        if (shadowedParts >= 0 && ((key & kPartShadowed) != 0) != (shadowedParts == 1)) continue;
        SetMaterialUniforms(*it.material, key & kPartShadowed, 0, key & kPartFogged);
        glUniformMatrix4fv(U("uModel"), 1, GL_FALSE, it.model.m);
        if (it.material->lit()) glUniformMatrix4fv(U("uNormalMat"), 1, GL_FALSE, nm.m);
        // Key -1 tells DrawMesh to take the parts of any group.
        PartSelect select{split ? key : -1, it.shadowed, it.fogged};
        DrawMesh(*it.mesh, it.model, _viewPlanes, _fogCull, stats, select);
    }
}

GlRenderer::GpuMesh* GlRenderer::ShadowCasterMesh(const Item& it, float texel) {
    if (!it.allowLod || !it.full || texel <= 0) return it.mesh;
    float texels = it.radius / texel;
    if (it.sphereRadius > 0 && texels < kShadowLod1Texels) return _impostor;
    int level = texels < kShadowLod2Texels ? 2 : (texels < kShadowLod1Texels ? 1 : 0);
    // The form chosen for the view is already as coarse or coarser, and it is on the GPU. An
    // impostor is left out of this, as its quad faces the eye and not the light.
    if (it.mesh != _impostor && level <= it.lodLevel) return it.mesh;
    if (level == 0) return it.full;
    auto src = it.full->source.lock();
    if (!src) return it.mesh;
    std::shared_ptr<MeshData>& lod = level == 2 ? it.full->lod2 : it.full->lod1;
    if (!lod) lod = Meshes::Simplified(*src, level == 2 ? 3 : 6);
    std::shared_ptr<MeshData> hold = lod;
    GpuMesh* m = MeshFor(hold);
    return m ? m : it.mesh;
}

// Draws a mesh, part by part when it has chunks, and returns the number of triangles that passed.
// With countOnly it makes no GL call and leaves the statistics alone. For a mesh without chunks
// the planes and the selection are not looked at: the caller has culled it as a whole. Program,
// matrices and material must be set beforehand.
int GlRenderer::DrawMesh(const GpuMesh& mesh, const Mat4& model, const Plane planes[6],
                         bool fogCull, Renderer::Stats& stats, PartSelect select, bool shadowPass,
                         bool countOnly) {
    if (mesh.chunks.empty()) {
        if (countOnly) return mesh.indexCount / 3;
        glBindVertexArray(mesh.vao);
        glDrawElements(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_SHORT, nullptr);
        ++stats.drawCalls;
        stats.triangles += mesh.indexCount / 3;
        return mesh.indexCount / 3;
    }
    if (!countOnly) glBindVertexArray(mesh.vao);
    int drawn = 0;
    float scale = MaxScale(model);
    float fogEnd = RenderSettings::fogEndDistance;
    // Parts whose every face is seen from behind would be culled by GL after all their
    // vertices were shaded; they are skipped here instead. The test runs in mesh space, which
    // keeps angles only for an unmirrored, evenly scaled transform.
    Vec3 sx{model.at(0, 0), model.at(1, 0), model.at(2, 0)},
        sy{model.at(0, 1), model.at(1, 1), model.at(2, 1)},
        sz{model.at(0, 2), model.at(1, 2), model.at(2, 2)};
    float lx = Length(sx), ly = Length(sy), lz = Length(sz);
    bool facing = Dot(Cross(sx, sy), sz) > 0 && std::fabs(lx - ly) < 0.01f * lx &&
                  std::fabs(lx - lz) < 0.01f * lx;
    Vec3 localView{};
    if (facing) {
        Mat4 inv = Inverse(model);
        // Light rays are parallel, so the shadow pass tests the parts against a direction, while
        // the view tests them against the eye's position.
        localView = shadowPass ? inv.MultiplyVector(_lightDir) : inv.MultiplyPoint3x4(_eye);
    }
    // Runs of visible chunks that follow each other in the index list go out as one call.
    uint32_t runFirst = 0, runCount = 0;
    uint16_t runMin = 0, runMax = 0;
    auto flush = [&] {
        if (!runCount) return;
        drawn += static_cast<int>(runCount / 3);
        if (countOnly) {
            runCount = 0;
            return;
        }
        // The lowest and highest vertex let the driver confine its work to that range. The last
        // argument is an offset in bytes, two for each index.
        glDrawRangeElements(GL_TRIANGLES, runMin, runMax, static_cast<GLsizei>(runCount),
                            GL_UNSIGNED_SHORT,
                            reinterpret_cast<void*>(static_cast<uintptr_t>(runFirst) * 2));
        ++stats.drawCalls;
        stats.triangles += static_cast<int>(runCount / 3);
        runCount = 0;
    };
    for (const MeshChunks::Chunk& c : mesh.chunks) {
        Vec3 wc = model.MultiplyPoint3x4(c.center);
        float wr = c.radius * scale;
        bool seen = SphereVisible(planes, wc, wr) && !(fogCull && Distance(wc, _eye) - wr > fogEnd);
        if (seen && facing)
            seen = shadowPass ? !c.FacesAlong(localView) : !c.FacesAwayFrom(localView);
        if (seen && select.key >= 0)
            seen = PartKey(wc, wr, select.shadowed, select.fogged) == select.key;
        if (!seen) {
            flush();
            continue;
        }
        // Parts at index 0 and 192 with 192 indices each become one call of 384. If the next part
        // in view starts at 576, the run is sent first and a new one begins.
        if (runCount && runFirst + runCount == c.firstIndex) {
            runCount += c.indexCount;
            runMin = std::min(runMin, c.minVertex);
            runMax = std::max(runMax, c.maxVertex);
        } else {
            flush();
            runFirst = c.firstIndex;
            runCount = c.indexCount;
            runMin = c.minVertex;
            runMax = c.maxVertex;
        }
    }
    flush();
    return drawn;
}

// Draws one frame in a fixed order: targets, collection, shadow map, flags per item, opaque,
// transparent, presentation and overlay. Each stage uses what the earlier ones left in members, so
// they cannot be swapped freely. Without a camera the window is cleared to black and gets the
// overlay alone.
void GlRenderer::Draw(Scene& scene, Renderer& owner, Renderer::Stats& stats,
                      const std::vector<Renderer::ScreenQuad>& overlay) {
    ++_frame;
    int dw = Screen::width(), dh = Screen::height();
    const RenderPreset& preset = QualitySettings::activePreset();
    int tw = std::max(1, static_cast<int>(dw * preset.renderScale));
    int th = std::max(1, static_cast<int>(dh * preset.renderScale));
    EnsureTargets(tw, th);

    Camera* cam = Camera::main();
    Light* light = Light::main();
    bool direct = false;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // The front of a mesh is wound clockwise. The impostors' quad runs the other way, and the
    // quads of texts and sprites may be seen from behind, so culling is switched off for them.
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);

    if (cam) {
        Collect(scene, *cam, owner, stats);
        Mat4 vp = cam->projectionMatrix() * cam->worldToCameraMatrix();
        Mat4 lightVP, shadowVP;
        Vec2 shadowMax{1, 1};
        bool shadows = light && light->shadows && preset.shadowMapSize > 0 && !_fallback;
        Vec3 lightDir = light ? Normalize(light->direction()) : Vec3{0, -1, 0};
        _lightDir = lightDir;
        if (shadows) {
            ShadowBox box = FitShadowBox(*cam, lightDir, preset.shadowDistance);
            SizeShadowMap(box);
            float texel = box.texel;
            glEnable(GL_CULL_FACE);
            glEnable(GL_POLYGON_OFFSET_FILL);
            // Pushes the stored depth a little away from the light, more on slopes, so that a
            // surface does not shadow itself; the shader's bias adds to this.
            glPolygonOffset(1.5f, 2.0f);
            glUseProgram(_errorProgram);
            int modelLoc = glGetUniformLocation(_errorProgram, "uModel");
            // Long meshes (the road) stay put: their depth comes from the cache.
            std::vector<const Item*> still;
            if (owner.cacheStillShadows)
                for (const Item& it : _opaque)
                    if (it.castShadows && !it.mesh->chunks.empty()) still.push_back(&it);
            // The copy costs per texel, drawing per triangle: the cache pays only for dense
            // casters in a small box.
            if (!still.empty()) {
                // A counting run with the box's planes: it finds how many triangles would be
                // drawn, without drawing them.
                Plane bp[6];
                FrustumPlanes(box.renderVP, bp);
                long triangles = 0;
                for (const Item* it : still)
                    triangles +=
                        DrawMesh(*it->mesh, it->model, bp, false, stats, PartSelect{}, true, true);
                // 2000 triangles stand for 512000 texels, so a box of 700 x 700 uses the cache,
                // while for one of 800 x 800 the casters are drawn directly.
                if (triangles * kTexelsPerStillTriangle < static_cast<long>(box.width) * box.height)
                    still.clear();
            }
            // The cache's copy fills the box; a clear before it would make the copy wait for
            // the driver's threads.
            bool cached = !still.empty() && DrawStillCasters(box, still, modelLoc, stats);
            if (!cached) {
                // The whole map: the box and the texel past it, where filtering at the box's
                // edge must read full light rather than an older frame.
                glBindFramebuffer(GL_FRAMEBUFFER, _shadowFbo);
                glViewport(0, 0, box.width, box.height);
                glClear(GL_DEPTH_BUFFER_BIT);
            }
            lightVP = box.renderVP;
            shadowVP = box.sampleVP;
            shadowMax = box.uvMax;
            glUniformMatrix4fv(glGetUniformLocation(_errorProgram, "uViewProj"), 1, GL_FALSE,
                               lightVP.m);
            Plane lp[6];
            FrustumPlanes(lightVP, lp);
            // Casters by the mesh they cast with: a ball a few texels wide in the shadow map
            // casts the same shadow from its coarse form, for a fraction of the triangles.
            std::vector<const Item*> casters;
            for (const Item& it : _opaque) {
                // The copy already holds the long meshes, so what is left is drawn over it.
                if (!it.castShadows || (cached && !it.mesh->chunks.empty())) continue;
                // The bounds of the mesh as loaded: an impostor's quad says nothing of its sphere.
                if (!SphereVisible(lp, it.center, it.radius)) continue;
                casters.push_back(&it);
            }
            // When long meshes do not shadow each other, their parts need the look-up only where a
            // smaller caster's shadow can fall. The discs list those casters for ShadowMayReach.
            _partsNeedDiscs = !owner.longMeshesShadowEachOther;
            _toLight = box.toLight;
            _casterDiscs.clear();
            if (_partsNeedDiscs)
                for (const Item* it : casters) {
                    if (!it->mesh->chunks.empty()) continue;
                    Vec3 q = _toLight * it->center;
                    _casterDiscs.push_back({q.x, q.y, q.z - it->radius, it->radius});
                }
            auto casterMesh = [&](const Item& it) { return ShadowCasterMesh(it, texel); };
            // Depth does not depend on the material, so casters are grouped by mesh alone and more
            // of them share a call.
            for (const Batch& b : MakeBatches(casters, false, casterMesh)) {
                if (b.mesh == _impostor) {
                    if (!_depthDiscProgram) continue;
                    glUseProgram(_depthDiscProgram);
                    glUniformMatrix4fv(glGetUniformLocation(_depthDiscProgram, "uViewProj"), 1,
                                       GL_FALSE, lightVP.m);
                    glUniform3f(glGetUniformLocation(_depthDiscProgram, "uLightDir"), lightDir.x,
                                lightDir.y, lightDir.z);
                    // The discs' quad is not wound like the meshes, so culling would remove it.
                    // The error program and culling come back afterwards for the next batch, which
                    // counts on both.
                    glDisable(GL_CULL_FACE);
                    DrawInstanced(b, false, stats);
                    glEnable(GL_CULL_FACE);
                    glUseProgram(_errorProgram);
                    continue;
                }
                // A long mesh comes here as a batch of its own and is culled part by part against
                // the light's planes. Without the instanced program the other batches are drawn
                // one by one here too.
                if (b.items.size() == 1 || !_depthInstancedProgram) {
                    for (const Item* it : b.items) {
                        glUniformMatrix4fv(modelLoc, 1, GL_FALSE, it->model.m);
                        DrawMesh(*b.mesh, it->model, lp, false, stats, PartSelect{}, true);
                    }
                    continue;
                }
                glUseProgram(_depthInstancedProgram);
                glUniformMatrix4fv(glGetUniformLocation(_depthInstancedProgram, "uViewProj"), 1,
                                   GL_FALSE, lightVP.m);
                DrawInstanced(b, false, stats);
                glUseProgram(_errorProgram);
            }
            glDisable(GL_POLYGON_OFFSET_FILL);
            std::copy(lp, lp + 6, _lightPlanes);
        }
        // The fog factor is exactly 1 nearer than both its start and its end.
        _fogFrom = std::min(RenderSettings::fogStartDistance, RenderSettings::fogEndDistance);
        // Outside the shadow box the look-up finds full light, so whatever lies wholly
        // outside it is drawn without one: the same pixels, without the texture cost.
        for (auto* list : {&_opaque, &_transparent})
            for (Item& it : *list) {
                it.shadowed = shadows && it.mesh && it.receiveShadows && it.material->lit() &&
                              SphereVisible(_lightPlanes, it.center, it.radius);
                if (it.mesh)
                    it.fogged =
                        RenderSettings::fog && Distance(it.center, _eye) + it.radius > _fogFrom;
                // Impostors are few pixels each: one program for all of them costs less
                // memory than the look-ups it would save.
                if (it.mesh == _impostor) {
                    it.shadowed = shadows && it.receiveShadows && it.material->lit();
                    it.fogged = RenderSettings::fog;
                }
            }

        // Without post-processing, scaling or multisampling the scene goes straight to the
        // window: the copy through a texture costs a full-screen pass on software GL.
        direct =
            _windowHasDepth && _targetSamples <= 1 && tw == dw && th == dh && !cam->postProcessing;
        // With multisampling the scene goes to _msFbo first and is resolved after the transparent
        // pass; otherwise _sceneFbo, whose texture is presented, is drawn to at once.
        glBindFramebuffer(GL_FRAMEBUFFER, direct ? 0 : (_targetSamples > 1 ? _msFbo : _sceneFbo));
        glViewport(0, 0, tw, th);
        Color bg = cam->backgroundColor;
        glClearColor(bg.x, bg.y, bg.z, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // The window's alpha stays 1 so screenshots are opaque, as after the present pass.
        if (direct) glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
        PassUniforms pass;
        pass.viewProj = vp;
        pass.lightVP = shadowVP;
        pass.shadowMax = shadowMax;
        pass.eye = cam->transform().position();
        pass.camUp = cam->transform().up();
        pass.lightDir = lightDir;
        Color lc = light ? light->color * light->intensity : Color{0, 0, 0, 1};
        pass.lightColor = lc.xyz();
        pass.ambient = RenderSettings::ambientLight.xyz();
        pass.shadowStrength = light ? Clamp01(light->shadowStrength) : 0;
        pass.fogColor = RenderSettings::fogColor;
        pass.fog = {RenderSettings::fogStartDistance, RenderSettings::fogEndDistance};
        BeginPass(pass);
        _fogThisPass = RenderSettings::fog;
        // The shadow map stays on unit 1 for the whole pass; materials change unit 0 only.
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, _shadowTex);
        // SetMaterialUniforms reads this and _fogThisPass, so both must be set before the first
        // draw of the pass.
        _shadowsThisFrame = shadows;
        glEnable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
        std::vector<const Item*> opaque;
        for (const Item& it : _opaque) opaque.push_back(&it);
        // Software GL rasterises a pass only once it is flushed: handing over the opaque
        // pass in parts lets its threads fill the first while the next is set up.
        int sinceFlush = stats.triangles;
        // The first draw that samples the shadow map waits until the driver has drawn the
        // map: whatever does not sample it goes first and is set up in that time.
        auto draw = [&](const Batch& b, bool sampling) {
            if (b.mesh == _impostor) {
                SetMaterialUniforms(*b.items[0]->material, b.items[0]->shadowed,
                                    kInstanced | kImpostor, b.items[0]->fogged);
                glDisable(GL_CULL_FACE);
                DrawInstanced(b, false, stats);
                glEnable(GL_CULL_FACE);
            } else if (b.items.size() == 1 || _fallback) {  // the magenta program is not instanced
                // sampling becomes 0 or 1 for shadowedParts: a long mesh draws its plain parts in
                // the first round and the sampling ones in the second. Another mesh has one group,
                // which matches the round it was picked for.
                for (const Item* it : b.items) DrawMeshItem(*it, stats, sampling);
            } else {
                SetMaterialUniforms(*b.items[0]->material, b.items[0]->shadowed, kInstanced,
                                    b.items[0]->fogged);
                DrawInstanced(b, b.items[0]->material->lit(), stats);
            }
            if (owner.flushTriangles > 0 && stats.triangles - sinceFlush >= owner.flushTriangles) {
                glFlush();
                sinceFlush = stats.triangles;
            }
        };
        std::vector<Batch> batches = MakeBatches(opaque, true);
        for (bool sampling : {false, true})
            for (const Batch& b : batches) {
                // A long mesh's parts are sorted by DrawMeshItem; one outside the shadow box
                // has none that sample.
                bool chunked = !b.mesh->chunks.empty();
                bool shadowed = b.items[0]->shadowed;
                // A long mesh goes into the first round, and into the second as well if it touches
                // the shadow box. Any other batch is drawn once, in the round its shadow flag
                // names. The batch's first item can speak for the rest, since the flag is part of
                // the batch key.
                if (chunked ? !sampling || shadowed : shadowed == sampling) draw(b, sampling);
            }
        if (owner.flushTriangles > 0) glFlush();
        glEnable(GL_BLEND);
        // Alpha has factors of its own, so that covering something opaque leaves it opaque: 0.5
        // over 1 gives 0.5 + 1 * 0.5 = 1. With the colour's factors it would sink to 0.75.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // Transparent things are tested against the opaque depth but write none, so one does not
        // cut holes into another that is blended after it.
        glDepthMask(GL_FALSE);
        _quadVerts.clear();
        for (size_t i = 0; i < _transparent.size(); ++i) {
            const Item& it = _transparent[i];
            if (it.mesh) {
                glEnable(GL_CULL_FACE);
                DrawMeshItem(it, stats);
                continue;
            }
            // Quads that follow each other with one texture (texts from the atlas) go as one
            // draw; their back-to-front order is kept inside the batch.
            _quadVerts.insert(_quadVerts.end(), it.quads.begin(), it.quads.end());
            const Item* next = i + 1 < _transparent.size() ? &_transparent[i + 1] : nullptr;
            // Only direct neighbours are joined: a mesh or another texture in between ends the
            // batch, because the items are sorted from back to front.
            if (next && !next->mesh && next->texture == it.texture) continue;
            glDisable(GL_CULL_FACE);
            static const Material quadMaterial("Quad", "Unlit");
            // A copy takes the texture, so the shared material does not keep the last one alive.
            Material m = quadMaterial;
            m.mainTexture = it.texture;
            SetMaterialUniforms(m, false, kTex | kVColor);
            glUniformMatrix4fv(U("uModel"), 1, GL_FALSE, Mat4::Identity().m);
            FlushQuads(stats);
        }
        // glClear obeys both masks, so they are opened again here; otherwise the next frame's
        // clear would leave old depth or alpha behind.
        glDepthMask(GL_TRUE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // The present pass reads an ordinary texture, so the samples are first merged into the one
        // behind _sceneFbo. Source and target have to be equal in size for that.
        if (!direct && _targetSamples > 1) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, _msFbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, _sceneFbo);
            glBlitFramebuffer(0, 0, tw, th, 0, 0, tw, th, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
    } else {
        direct = true;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, dw, dh);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // Present the scene to the window at full size, post-processed when the camera asks.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, dw, dh);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    if (!direct) {
        glUseProgram(_postProgram);
        glUniform1i(glGetUniformLocation(_postProgram, "uScene"), 0);
        glUniform1i(glGetUniformLocation(_postProgram, "uPost"),
                    cam && cam->postProcessing ? 1 : 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, _sceneTex);
        glBindVertexArray(_fsVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats.drawCalls;
    }

    if (!overlay.empty()) {
        // Drawn after the scene was presented, so the overlay has the window's full resolution
        // whatever the render scale and is not touched by post-processing. One unit is one pixel,
        // counted from the bottom-left corner.
        PassUniforms pass;
        pass.viewProj = Mat4::Ortho(0, static_cast<float>(dw), 0, static_cast<float>(dh), -1, 1);
        BeginPass(pass);
        _fogThisPass = false;
        UseVariant(kTex | kVColor);
        glUniformMatrix4fv(U("uModel"), 1, GL_FALSE, Mat4::Identity().m);
        glUniform4f(U("uColor"), 1, 1, 1, 1);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        _quadVerts.clear();
        const Texture* current = nullptr;
        bool started = false;
        for (const auto& q : overlay) {
            const Texture* t = q.texture ? q.texture.get() : Texture::White().get();
            // The quads gathered so far belong to the texture still bound, so they go out before
            // another is bound. Their order is kept, which lets later quads cover earlier ones.
            if (started && t != current) FlushQuads(stats);
            if (!started || t != current) {
                glActiveTexture(GL_TEXTURE0);
                glBindTexture(GL_TEXTURE_2D, TextureFor(q.texture));
                current = t;
                started = true;
            }
            Vec3 c[4];
            for (int i = 0; i < 4; ++i) c[i] = {q.corners[i].x, q.corners[i].y, 0};
            PushQuad(_quadVerts, c, q.uvMin, q.uvMax, q.color);
        }
        FlushQuads(stats);
        glDisable(GL_BLEND);
    }
    glBindVertexArray(0);
    glUseProgram(0);
    // Runs at the end of a frame, when the pointers to meshes held by its items are no longer
    // followed. Dead meshes and textures may thus stay for up to 120 frames.
    if (_frame % 120 == 0) Purge();
}

// Groups items that one instanced call can draw: the same mesh and, with byMaterial, the same
// material and the same shadow and fog flags, since those select the variant. The flags become a
// number from 0 to 3, so shadowed without fog is 1 and both together 3. meshOf lets the shadow
// pass put another mesh in place of the item's own.
std::vector<GlRenderer::Batch> GlRenderer::MakeBatches(
    const std::vector<const Item*>& items, bool byMaterial,
    const std::function<const GpuMesh*(const Item&)>& meshOf) {
    // Groups keep the order of their first item, so near groups still draw first.
    std::vector<Batch> out;
    std::map<std::tuple<const GpuMesh*, const Material*, int>, size_t> index;
    for (const Item* it : items) {
        const GpuMesh* mesh = meshOf ? meshOf(*it) : it->mesh;
        if (!mesh->chunks.empty()) {  // culled part by part, never instanced
            out.push_back({mesh, {it}});
            continue;
        }
        auto key = byMaterial ? std::make_tuple(mesh, it->material, it->shadowed + 2 * it->fogged)
                              : std::make_tuple(mesh, nullptr, 0);
        auto [pos, fresh] = index.try_emplace(key, out.size());
        if (fresh) out.push_back({mesh, {}});
        out[pos->second].items.push_back(it);
    }
    return out;
}

// Draws a batch in one call, with 25 floats per instance. The program must be bound by the caller
// and compiled for instances or impostors. Without normals the normal matrix is filled with the
// identity, as depth does not use it.
void GlRenderer::DrawInstanced(const Batch& b, bool normals, Renderer::Stats& stats) {
    _instanceData.clear();
    for (const Item* it : b.items) {
        _instanceData.insert(_instanceData.end(), it->model.m, it->model.m + 16);
        if (b.mesh == _impostor) {  // the centre and radius where the normal matrix goes
            Vec3 c = it->center;
            float r = it->sphereRadius;
            // Lands in locations 8 and 9, where the impostor shaders read the centre and, as the
            // first value, the radius. The zeros fill the instance up to the common stride.
            _instanceData.insert(_instanceData.end(), {c.x, c.y, c.z, r, 0, 0, 0, 0, 0});
            continue;
        }
        Mat4 nm = normals ? Inverse(it->model).Transposed() : Mat4::Identity();
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r) _instanceData.push_back(nm.at(r, c));
    }
    const GpuMesh& mesh = *b.mesh;
    glBindVertexArray(mesh.vao);
    glBindBuffer(GL_ARRAY_BUFFER, _instanceVbo);
    // New storage on each call, so the driver need not wait for an earlier draw that still reads
    // the old data.
    glBufferData(GL_ARRAY_BUFFER, _instanceData.size() * sizeof(float), _instanceData.data(),
                 GL_STREAM_DRAW);
    const GLsizei stride = kInstanceFloats * sizeof(float);
    for (int i = 0; i < 7; ++i) {
        // Offsets in floats: locations 4 to 7 take the model matrix's columns at 0, 4, 8 and 12,
        // and 8 to 10 the normal matrix's at 16, 19 and 22.
        int offset = i < 4 ? i * 4 : 16 + (i - 4) * 3;
        glEnableVertexAttribArray(4 + i);
        glVertexAttribPointer(4 + i, i < 4 ? 4 : 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(static_cast<uintptr_t>(offset) * 4));
        glVertexAttribDivisor(4 + i, 1);
    }
    GLsizei n = static_cast<GLsizei>(b.items.size());
    glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_SHORT, nullptr, n);
    // These settings belong to the mesh's own vertex array, which plain draws use too, so they are
    // switched off again after the call.
    for (int i = 0; i < 7; ++i) glDisableVertexAttribArray(4 + i);
    ++stats.drawCalls;
    stats.triangles += mesh.indexCount / 3 * n;
}

// Draws the gathered quads with the program and texture bound by the caller, then empties the
// list. The index buffer covers kMaxQuadsPerDraw quads, so 40000 go out as 16000, 16000 and 8000.
// An empty list draws nothing.
void GlRenderer::FlushQuads(Renderer::Stats& stats) {
    size_t quads = _quadVerts.size() / (kQuadFloats * 4);
    if (!quads) return;
    glBindVertexArray(_quadVao);
    glBindBuffer(GL_ARRAY_BUFFER, _quadVbo);
    for (size_t first = 0; first < quads; first += kMaxQuadsPerDraw) {
        size_t n = std::min<size_t>(kMaxQuadsPerDraw, quads - first);
        glBufferData(GL_ARRAY_BUFFER, n * 4 * kQuadFloats * sizeof(float),
                     _quadVerts.data() + first * 4 * kQuadFloats, GL_STREAM_DRAW);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(n * 6), GL_UNSIGNED_SHORT, nullptr);
        ++stats.drawCalls;
        stats.triangles += static_cast<int>(n * 2);
    }
    _quadVerts.clear();
}

// Frees the GL objects of meshes and textures whose last holder has let go. The source is watched
// through weak pointers, so the renderer itself does not keep mesh or texture data alive, apart
// from the coarser forms it stores.
void GlRenderer::Purge() {
    for (auto it = _meshes.begin(); it != _meshes.end();) {
        if (it->second.source.expired()) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ibo);
            it = _meshes.erase(it);
            _casterCache.valid = false;  // its entries may name the freed mesh
        } else {
            ++it;
        }
    }
    // Textures are reached through their recorded owners; one that came in by reference alone has
    // no owner on record and stays.
    for (auto it = _textureOwners.begin(); it != _textureOwners.end();) {
        if (it->second.expired()) {
            if (auto t = _textures.find(it->first); t != _textures.end()) {
                glDeleteTextures(1, &t->second.id);
                _textures.erase(t);
            }
            it = _textureOwners.erase(it);
        } else {
            ++it;
        }
    }
}

// Reads the window's current contents, with the bottom row first, as RGBA or, without alpha, as
// RGB. The size is returned in w and h even on failure. It should follow Draw and come before the
// buffers are swapped, after which their contents are undefined. An error still pending from an
// earlier GL call makes it return false too.
bool GlRenderer::ReadPixels(std::vector<uint8_t>& out, int& w, int& h, bool withAlpha) {
    w = Screen::width();
    h = Screen::height();
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    if (glGetError() != GL_NO_ERROR) return false;
    if (withAlpha) {
        out = std::move(rgba);
        return true;
    }
    out.resize(static_cast<size_t>(w) * h * 3);
    // Drops each fourth byte: pixel 2 moves from bytes 8 to 10 to bytes 6 to 8.
    for (size_t i = 0, n = static_cast<size_t>(w) * h; i < n; ++i) {
        out[i * 3] = rgba[i * 4];
        out[i * 3 + 1] = rgba[i * 4 + 1];
        out[i * 3 + 2] = rgba[i * 4 + 2];
    }
    return true;
}

// Draws the texture into a temporary target of the wanted size and reads that back as RGBA, so it
// works even after the pixels were dropped on the CPU side. Point filtering takes values straight
// from the texture instead of blends. The old filter is put back at the end, and TextureFor runs
// once more so that the GL texture follows it.
bool GlRenderer::ReadTextureScaled(Texture& tex, int w, int h, std::vector<uint8_t>& out) {
    if (w <= 0 || h <= 0) return false;
    FilterMode before = tex.filterMode;
    tex.filterMode = FilterMode::Point;
    unsigned src = TextureFor(tex);
    unsigned fbo = 0, dst = 0;
    glGenFramebuffers(1, &fbo);
    glGenTextures(1, &dst);
    glBindTexture(GL_TEXTURE_2D, dst);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, dst, 0);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (ok) {
        glViewport(0, 0, w, h);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glUseProgram(_postProgram);
        glUniform1i(glGetUniformLocation(_postProgram, "uScene"), 0);
        glUniform1i(glGetUniformLocation(_postProgram, "uPost"), 2);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, src);
        glBindVertexArray(_fsVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        out.resize(static_cast<size_t>(w) * h * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        ok = glGetError() == GL_NO_ERROR;
    }
    // Unbound before it is deleted, so later drawing goes to the window. The viewport and the
    // switched-off tests are not put back; Draw sets its own in each frame.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &dst);
    glBindVertexArray(0);
    glUseProgram(0);
    tex.filterMode = before;
    TextureFor(tex);
    return ok;
}

}  // namespace platform
