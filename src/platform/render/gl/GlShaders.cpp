/*
 * GLSL text for the shadow map's depth, the lit scene, the sky and the final copy to the target.
 * The depth shaders fill the map that the main fragment shader later reads through uShadow, and
 * the post shader reads a finished image through uScene. Stages meet by name: an input a fragment
 * shader reads must be written by its vertex shader, so both main stages need the same defines.
 * The attribute locations are a contract with the vertex set-up; per-instance data starts at 4, or
 * at 8 for impostors.
 */
#include "platform/render/gl/GlShaders.h"

namespace platform::glsl {

// One source, compiled per feature set (see GlShaderVariants): software GL runs both sides of a
// branch, so features a draw does not use are left out rather than switched off.
const char* const kMainVs = R"(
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
#if defined(LIT) && defined(VLIGHT)
uniform vec3 uLightDir;
out float vNd;
#elif defined(LIT) && !defined(IMPOSTOR)
out vec3 vNormal;
#endif
#if defined(TEX) || defined(MARKS)
out vec2 vUv;
#endif
#ifdef WAVES
out vec2 vGround;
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
#ifdef PROJECTED
uniform vec4 uPlane;  // the receiver's plane: dot(uPlane.xyz, p) == uPlane.w
#ifndef VLIGHT
uniform vec3 uLightDir;
#endif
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
#ifdef PROJECTED
    // Along the light onto the plane, and lit as the plane is.
    w.xyz -= uLightDir * ((dot(uPlane.xyz, w.xyz) - uPlane.w) / dot(uPlane.xyz, uLightDir));
#endif
#if defined(LIT) && !defined(IMPOSTOR)
#ifdef PROJECTED
    vec3 normal = uPlane.xyz;
#elif defined(INSTANCED)
    vec3 normal = aNormalMat * aNormal;
#else
    vec3 normal = mat3(uNormalMat) * aNormal;
#endif
#ifdef VLIGHT
    vNd = max(dot(normalize(normal), -uLightDir), 0.0);
#else
    vNormal = normal;
#endif
#endif
#if defined(TEX) || defined(MARKS)
    vUv = aUv;
#endif
#ifdef WAVES
    vGround = w.xz;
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

// The order matters: base colour, light, pattern, then fog, so that fog also hides the pattern;
// alpha passes through untouched. uLightDir points away from the light, hence the minus signs. An
// impostor's normal needs no normalize, since hit minus centre over the radius has unit length.
// The shadow bias grows as the surface turns from the light: nd 0.5 gives 0.0015, and from about
// 0.73 up the floor of 0.0008 holds. Swell first wraps its angle to half a turn either way: a
// quarter turn gives x 0.25, y 1 and a result of 1.
const char* const kMainFs = R"(
#ifdef IMPOSTOR
in vec3 vWorld;
flat in vec4 vSphere;
uniform vec3 uEye;
uniform mat4 uLightVP;
uniform mat4 uViewProj;
#elif defined(LIT) && defined(VLIGHT)
in float vNd;
#elif defined(LIT)
in vec3 vNormal;
#endif
#if defined(TEX) || defined(MARKS)
in vec2 vUv;
#endif
#ifdef MARKS
uniform vec3 uMarks;  // spacing, strength, line width
#endif
#ifdef WAVES
in vec2 vGround;
uniform vec3 uWaves;  // scale, speed, strength
uniform float uTime;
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
#ifdef WAVES
// sin(a) within 0.001: software GL's own sine costs several times these few operations, on
// every pixel of the sea.
float Swell(float a) {
    float x = a * 0.15915494;
    x -= floor(x + 0.5);
    float y = x * (8.0 - 16.0 * abs(x));
    return y + 0.225 * y * (abs(y) - 1.0);
}
#endif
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
    float shade = 1.0;
#ifdef MARKS
    // Bands across and a dashed line along, in the surface's own coordinates (u across, v
    // along), so they stay on it and pass under a moving eye. Where a band shrinks below a
    // pixel it fades out instead of shimmering.
    float along = vUv.y / uMarks.x;
    float tri = abs(fract(along) - 0.5) * 2.0;
    float fade = clamp(1.5 - fwidth(along) * 3.0, 0.0, 1.0);
    float band = smoothstep(0.55, 0.8, tri);
    float line = step(0.5, fract(along)) * (1.0 - smoothstep(uMarks.z * 0.7, uMarks.z, abs(vUv.x)));
    shade *= 1.0 - uMarks.y * fade * max(band, line);
#endif
#ifdef WAVES
    // Two swells running in different directions at different speeds: enough to see the sea
    // move, two sines a pixel. (A product of sines looked like a chequerboard.)
    vec2 q = vGround * uWaves.x;
    float t = uTime * uWaves.y;
    float swell = Swell(dot(q, vec2(0.45, 0.9)) - t) * 0.6 + Swell(dot(q, vec2(1.3, -0.5)) - t * 1.4) * 0.4;
    shade *= 1.0 + uWaves.z * swell;
#endif
    vec3 rgb = c.rgb;
#ifdef LIT
#ifdef IMPOSTOR
    float nd = max(dot((hit - vSphere.xyz) / vSphere.w, -uLightDir), 0.0);
#elif defined(VLIGHT)
    float nd = vNd;
#else
    float nd = max(dot(normalize(vNormal), -uLightDir), 0.0);
#endif
    float lightAmount = 1.0;
#ifdef PROJECTED
    lightAmount = 1.0 - uShadowStrength;
#endif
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
#if defined(MARKS) || defined(WAVES)
    // On the lit colour: a surface lit past white still shows its pattern.
    rgb = min(rgb, vec3(1.0)) * shade;
#endif
#ifdef FOG
    rgb = mix(uFogColor.rgb, rgb, clamp(vFog, 0.0, 1.0));
#endif
    fragColor = vec4(rgb, c.a);
}
)";

// IMPOSTOR is tested first, so it wins if INSTANCED is defined too; only the plain form reads
// uModel. The disc is built across the light, and uLightDir must have unit length or up, and so
// the disc, is stretched. The helper axis changes for a nearly vertical light because a cross
// product of parallel vectors is zero and cannot be normalised: straight down, f is (0,1,0), and
// the z axis gives right (-1,0,0) and up (0,0,1). The whole disc lies at the depth of the sphere's
// centre.
const char* const kDepthVs = R"(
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

// Depth comes from gl_Position alone, so the colour is of no account. Another fragment shader that
// neither discards nor writes gl_FragDepth fills the map alike, which is why the instanced depth
// program can use kErrorFs.
const char* const kDepthFs = R"(
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

// Cuts the quad to a circle; a discarded pixel writes no depth either, so the corners cast
// nothing. Comparing squares avoids a root: (0.5, 0.5) gives 0.5 and stays, (1, 1) gives 2 and
// goes. It needs the IMPOSTOR form of kDepthVs, which writes vQuad.
const char* const kDiscFs = R"(
in vec2 vQuad;
out vec4 fragColor;
void main() {
    if (dot(vQuad, vQuad) > 1.0) discard;
    fragColor = vec4(1.0);
}
)";

// Reads no inputs and no uniforms, so it can link behind vertex shaders with differing outputs.
const char* const kErrorFs = R"(
out vec4 fragColor;
void main() { fragColor = vec4(1.0, 0.0, 1.0, 1.0); }
)";

// Needs no vertex buffer: vertices 0, 1 and 2 become (-1,-1), (3,-1) and (-1,3), one triangle that
// covers the screen without a diagonal seam. With z equal to w the depth is exactly 1, so a strict
// less-than test against a cleared depth of 1 would reject it. uInvViewProj must undo the eye's
// translation too, since uEye is subtracted afterwards.
const char* const kSkyVs = R"(
uniform mat4 uInvViewProj;
uniform vec3 uEye;
out vec3 vRay;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    // Points of the far plane: their depth is the same, so the ray to them is linear on
    // the screen and the pixel only has to normalise it.
    vec4 w = uInvViewProj * vec4(p, 1.0, 1.0);
    vRay = w.xyz / w.w - uEye;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The ray's length varies over the screen, so it is divided out here; up is then the sine of the
// elevation. At or below the horizon the colour stays uHorizon, and from uTop upwards it is
// uZenith: with uTop 0.5, an up of 0.25 mixes them equally. uTop must be above 0, as smoothstep is
// undefined for equal or reversed edges.
const char* const kSkyFs = R"(
in vec3 vRay;
uniform vec3 uHorizon;
uniform vec3 uZenith;
uniform float uTop;  // how high the ray reaches at the top of the view
out vec4 fragColor;
void main() {
    float up = vRay.y / length(vRay);
    fragColor = vec4(mix(uHorizon, uZenith, smoothstep(0.0, uTop, up)), 1.0);
}
)";

// vUv runs from 0 to 2 along the triangle, but the screen's edge falls halfway, so visible pixels
// get 0 to 1. The triangle lies in the middle of the depth range, so nearer depths could hide it
// if the depth test were on.
const char* const kPostVs = R"(
out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Mode 1 grades the picture, mode 2 keeps the source's alpha, and other values copy the colour
// with alpha 1. The clamp comes last because the grading overshoots: pure red has luma 0.299, and
// the 1.15 mix takes red to about 1.105 and green to about -0.045. Contrast pivots on 0.5, which
// stays put. The darkening is measured in texture coordinates, so it follows the picture's shape:
// a corner, 0.707 from the centre, keeps about 82 percent.
const char* const kPostFs = R"(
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

}  // namespace platform::glsl
