/*
 * Supplies small value types for vectors, rotations and matrices, with free functions that work on
 * them. Rotations are built by AngleAxis or Euler from degrees, chained with the quaternion
 * product and applied by multiplying a vector. The inline functions keep no state and return new
 * values. Normalising a vector or quaternion, and inverting a quaternion, answer degenerate input
 * with a fixed value instead of dividing by zero.
 */
#pragma once
// Shared single-precision math: y-up world, left-handed like the game's assets
// (x right, y up, z forward), quaternions as (x, y, z, w).
#include <cmath>
#include <cstdint>
#include <limits>

namespace platform {

// The "missing" marker for roots, parameters, distances and a living ball's DeadTimer.
inline constexpr float kMissing = -3.4028235e38f;
inline constexpr float kPi = 3.14159265358979f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;
// Vectors not longer than this normalise to zero.
inline constexpr float kNormalizeEpsilon = 1e-5f;

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
    Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
    Vec2& operator*=(float s) { x *= s; y *= s; return *this; }
    constexpr bool operator==(const Vec2&) const = default;
    // Any index other than 0 selects y, so callers keep i to 0 or 1.
    float& operator[](int i) { return i == 0 ? x : y; }
    float operator[](int i) const { return i == 0 ? x : y; }
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vec3& operator+=(Vec3 o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vec3& operator-=(Vec3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    Vec3& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
    constexpr bool operator==(const Vec3&) const = default;
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    static constexpr Vec3 Zero() { return {0, 0, 0}; }
    static constexpr Vec3 One() { return {1, 1, 1}; }
    static constexpr Vec3 Up() { return {0, 1, 0}; }
    static constexpr Vec3 Right() { return {1, 0, 0}; }
    static constexpr Vec3 Forward() { return {0, 0, 1}; }
};
constexpr Vec3 operator*(float s, Vec3 v) { return v * s; }

struct Vec4 {
    float x = 0, y = 0, z = 0, w = 0;
    constexpr Vec4() = default;
    constexpr Vec4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    constexpr Vec4(Vec3 v, float w_) : x(v.x), y(v.y), z(v.z), w(w_) {}
    constexpr Vec4 operator+(Vec4 o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
    constexpr Vec4 operator-(Vec4 o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
    constexpr Vec4 operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
    constexpr bool operator==(const Vec4&) const = default;
    constexpr Vec3 xyz() const { return {x, y, z}; }
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
};

// Colours are RGBA in 0..1.
using Color = Vec4;

inline float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
inline float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float Dot(Vec4 a, Vec4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
// Swapping the arguments flips the sign. Up x forward is (0,1,0) x (0,0,1) = (1,0,0), the right
// direction, which RightOf relies on.
inline Vec3 Cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Length(Vec2 v) { return std::sqrt(Dot(v, v)); }
inline float Length(Vec3 v) { return std::sqrt(Dot(v, v)); }
// Saves the square root, so compare it with a squared distance: within 5 units means at most 25.
inline float SqrLength(Vec3 v) { return Dot(v, v); }
inline float Distance(Vec3 a, Vec3 b) { return Length(a - b); }
inline float Distance(Vec2 a, Vec2 b) { return Length(a - b); }
inline Vec3 Scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

inline Vec2 Normalize(Vec2 v) {
    float len = Length(v);
    return len > kNormalizeEpsilon ? v / len : Vec2{};
}
// The > test also sends a NaN length to the zero vector. (3, 0, 4) has length 5 and gives (0.6, 0,
// 0.8).
inline Vec3 Normalize(Vec3 v) {
    float len = Length(v);
    return len > kNormalizeEpsilon ? v / len : Vec3{};
}
// The right of a forward direction in the y-up world.
inline Vec3 RightOf(Vec3 forward) { return Normalize(Cross(Vec3::Up(), forward)); }

inline Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
inline Vec4 Lerp(Vec4 a, Vec4 b, float t) { return a + (b - a) * t; }
// t is not clamped, so values outside 0..1 run past the ends: Lerp(2, 4, 1.5) gives 5. Pass t
// through Clamp01 to stay between a and b.
inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }
// Expects lo <= hi. A NaN fails both comparisons and comes back unchanged.
inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
// Dividing by the squared length of n means n need not be a unit vector. With v = (1, 2, 3) and n
// = (0, 2, 0), the dot product and sq are both 4, so (0, 2, 0) comes off and (1, 0, 3) remains.
inline Vec3 ProjectOnPlane(Vec3 v, Vec3 n) {
    float sq = Dot(n, n);
    // So short a normal defines no plane; v passes through unchanged.
    if (sq < std::numeric_limits<float>::epsilon()) return v;
    return v - n * (Dot(v, n) / sq);
}
// kMissing is itself a finite float and passes, so a missing value needs its own comparison.
inline bool IsFinite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Starts as the identity, not as all zeros. Multiplying a vector is a pure rotation only while the
// quaternion has unit length.
struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
    constexpr Quat() = default;
    constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    static constexpr Quat Identity() { return {0, 0, 0, 1}; }
    constexpr bool operator==(const Quat&) const = default;

    // The right-hand factor acts first: for unit quaternions (a * b) * v equals a * (b * v).
    Quat operator*(const Quat& q) const {
        return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y + y * q.w + z * q.x - x * q.z,
                w * q.z + z * q.w + x * q.y - y * q.x, w * q.w - x * q.x - y * q.y - z * q.z};
    }
    // Rotates with two cross products instead of building a matrix. For 90 degrees about y, u =
    // (0, 0.707, 0) and w = 0.707; forward gives t = (1.414, 0, 0), t * w = (1, 0, 0) and Cross(u,
    // t) = (0, 0, -1), which add up to (1, 0, 0).
    Vec3 operator*(Vec3 v) const {
        Vec3 u{x, y, z};
        Vec3 t = Cross(u, v) * 2.0f;
        return v + t * w + Cross(u, t);
    }
};

// Undoes a rotation only for a unit quaternion; Inverse also divides by the squared length and so
// handles other lengths.
inline Quat Conjugate(Quat q) { return {-q.x, -q.y, -q.z, q.w}; }
inline Quat Inverse(Quat q) {
    float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    if (n <= 0) return Quat::Identity();
    return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}
inline Quat Normalize(Quat q) {
    float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (n <= kNormalizeEpsilon) return Quat::Identity();
    return {q.x / n, q.y / n, q.z / n, q.w / n};
}
// The axis may have any usable length, as it is normalised here. Quaternions hold half the angle:
// 180 degrees about y gives h = 90 degrees and so (0, 1, 0, about 0).
inline Quat AngleAxis(float degrees, Vec3 axis) {
    Vec3 a = Normalize(axis);
    float h = degrees * kDeg2Rad * 0.5f;
    float s = std::sin(h);
    return {a.x * s, a.y * s, a.z * s, std::cos(h)};
}
// Rotation by z, then x, then y (degrees), the order the assets use.
inline Quat Euler(float xDeg, float yDeg, float zDeg) {
    // The product acts from right to left, so the z factor stands last to be applied first.
    // Reordering the factors changes the result whenever more than one angle is non-zero.
    return AngleAxis(yDeg, {0, 1, 0}) * AngleAxis(xDeg, {1, 0, 0}) * AngleAxis(zDeg, {0, 0, 1});
}
inline Quat Euler(Vec3 deg) { return Euler(deg.x, deg.y, deg.z); }
Vec3 ToEuler(Quat q);
// A rotation whose +z looks along forward with +y as close to up as possible.
Quat LookRotation(Vec3 forward, Vec3 up = Vec3::Up());
// The shortest rotation that turns from onto to.
Quat FromToRotation(Vec3 from, Vec3 to);
Quat Slerp(Quat a, Quat b, float t);
float Angle(Quat a, Quat b);

// Column-major 4x4 matrix (m[col * 4 + row]), as GL takes it.
struct Mat4 {
    // A default matrix is the identity. Columns lie one after another, so at(0, 3) is m[12], and
    // the fourth column fills m[12] to m[15].
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    static Mat4 Identity() { return {}; }
    float& at(int row, int col) { return m[col * 4 + row]; }
    float at(int row, int col) const { return m[col * 4 + row]; }
    Mat4 operator*(const Mat4& o) const;
    Vec4 operator*(Vec4 v) const;
    Vec3 MultiplyPoint(Vec3 p) const;   // with the perspective divide
    Vec3 MultiplyPoint3x4(Vec3 p) const;
    Vec3 MultiplyVector(Vec3 v) const;
    Mat4 Transposed() const;
    static Mat4 TRS(Vec3 t, Quat r, Vec3 s);
    static Mat4 Translate(Vec3 t);
    static Mat4 Scale(Vec3 s);
    static Mat4 Rotate(Quat q);
    // Left-handed perspective looking along +z into GL clip space.
    static Mat4 Perspective(float fovYDeg, float aspect, float zNear, float zFar);
    static Mat4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);
    // View matrix of an eye at `eye` looking along its rotation's +z.
    static Mat4 View(Vec3 eye, Quat rotation);
};
Mat4 Inverse(const Mat4& m);

}  // namespace platform
