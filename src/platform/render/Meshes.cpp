/*
 * Builds meshes in code or reads them from JSON, and hands them out through one cache keyed by
 * path. Load looks in the cache first, then tries the built-in names, then the asset, and stores
 * what succeeded, so callers asking for the same path share one MeshData and see each other's
 * changes to it. The shape builders and Simplified return a new mesh on each call. Triangles of
 * the built-in shapes are wound so that Cross(b - a, c - a) points along the outward normal;
 * Simplified keeps the index order of its source.
 */
#include "platform/render/Meshes.h"

#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "platform/assets/Assets.h"
#include "platform/core/Log.h"

namespace platform {

std::shared_ptr<MeshData> Meshes::Sphere(int lon, int lat) {
    auto m = std::make_shared<MeshData>();
    m->name = "Sphere";
    // Fewer than 3 columns or 2 rows would enclose no volume, so smaller arguments are raised to
    // those.
    lon = lon < 3 ? 3 : lon;
    lat = lat < 2 ? 2 : lat;
    for (int j = 0; j <= lat; ++j) {
        float v = static_cast<float>(j) / lat;
        float theta = v * kPi;  // from the bottom pole up
        // Runs to lon inclusive: the last column repeats the first one's positions with u = 1
        // instead of 0, so a texture does not run backwards across the closing strip. The defaults
        // give 25 x 13 = 325 vertices.
        for (int i = 0; i <= lon; ++i) {
            float u = static_cast<float>(i) / lon;
            float phi = u * 2 * kPi;
            Vec3 n{-std::sin(theta) * std::cos(phi), -std::cos(theta),
                   -std::sin(theta) * std::sin(phi)};
            m->positions.push_back(n * 0.5f);
            m->normals.push_back(n);
            m->uv.push_back({u, v});
            m->tangents.push_back({-std::sin(phi), 0, std::cos(phi), 1});
        }
    }
    auto idx = [&](int i, int j) { return static_cast<uint16_t>(j * (lon + 1) + i); };
    for (int j = 0; j < lat; ++j)
        for (int i = 0; i < lon; ++i) {
            uint16_t a = idx(i, j), b = idx(i + 1, j), c = idx(i, j + 1), d = idx(i + 1, j + 1);
            // At a pole a whole row of vertices shares one point, so one of the cell's two
            // triangles would have no area and is left out. The defaults give 24 x 22 = 528
            // triangles.
            if (j != 0) m->indices.insert(m->indices.end(), {a, c, b});
            if (j != lat - 1) m->indices.insert(m->indices.end(), {b, c, d});
        }
    return m;
}

std::shared_ptr<MeshData> Meshes::Cube() {
    auto m = std::make_shared<MeshData>();
    m->name = "Cube";
    const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vec3& n : normals) {
        // Two axes spanning the face, ordered so that u x v points along n.
        Vec3 u = std::fabs(n.y) > 0.5f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
        Vec3 v = Cross(n, u);
        // Each face gets its own four corners, 24 in all, because a shared corner could hold only
        // one normal and the edges would shade as if rounded.
        uint16_t base = static_cast<uint16_t>(m->positions.size());
        const float s[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (auto& c : s) {
            m->positions.push_back((n + u * c[0] + v * c[1]) * 0.5f);
            m->normals.push_back(n);
            m->uv.push_back({(c[0] + 1) * 0.5f, (c[1] + 1) * 0.5f});
            m->tangents.push_back({u, 1});
        }
        // Clockwise seen from outside: (b - a) x (c - a) along n.
        m->indices.insert(m->indices.end(),
                          {base, static_cast<uint16_t>(base + 3), static_cast<uint16_t>(base + 2),
                           base, static_cast<uint16_t>(base + 2), static_cast<uint16_t>(base + 1)});
    }
    // Fix the winding per face against its normal, whatever the axis pairing gave.
    for (size_t t = 0; t < m->indices.size(); t += 3) {
        // For the +x face u is +y and v is +z, so the first triangle (base, base + 3, base + 2)
        // has its cross product along -x. The dot is negative and the swap makes it (base, base +
        // 2, base + 3).
        Vec3 a = m->positions[m->indices[t]], b = m->positions[m->indices[t + 1]],
             c = m->positions[m->indices[t + 2]];
        if (Dot(Cross(b - a, c - a), m->normals[m->indices[t]]) < 0)
            std::swap(m->indices[t + 1], m->indices[t + 2]);
    }
    return m;
}

std::shared_ptr<MeshData> Meshes::Plane() {
    auto m = std::make_shared<MeshData>();
    m->name = "Plane";
    const int n = 10;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            m->positions.push_back({-5.0f + i, 0, -5.0f + j});
            m->normals.push_back({0, 1, 0});
            m->uv.push_back({static_cast<float>(i) / n, static_cast<float>(j) / n});
            m->tangents.push_back({1, 0, 0, 1});
        }
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // Rows hold n + 1 = 11 vertices: cell i = 2, j = 1 has a = 13, b = 14, c = 24, d = 25.
            uint16_t a = static_cast<uint16_t>(j * (n + 1) + i), b = a + 1,
                     c = static_cast<uint16_t>(a + n + 1), d = c + 1;
            m->indices.insert(m->indices.end(), {a, c, b, b, c, d});
        }
    return m;
}

std::shared_ptr<MeshData> Meshes::Quad() {
    auto m = std::make_shared<MeshData>();
    m->name = "Quad";
    m->positions = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
    m->normals.assign(4, Vec3{0, 0, -1});
    m->uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    m->tangents.assign(4, Vec4{1, 0, 0, 1});
    m->indices = {0, 2, 1, 0, 3, 2};
    return m;
}

std::shared_ptr<MeshData> Meshes::Simplified(const MeshData& src, int cells) {
    auto out = std::make_shared<MeshData>();
    out->name = src.name + "_lod";
    Vec3 lo, hi;
    // Without bounds or cells the result is an empty mesh, not null.
    if (!src.Bounds(lo, hi) || cells < 1) return out;
    Vec3 size = hi - lo;
    auto cellOf = [&](Vec3 p) {
        int c[3];
        for (int k = 0; k < 3; ++k) {
            // A flat axis has no extent to divide by and counts as cell 0. A vertex on the upper
            // bound has f = 1, which for cells = 4 gives 4, so it is pulled back into cell 3.
            float f = size[k] > 0 ? (p[k] - lo[k]) / size[k] : 0;
            int v = static_cast<int>(f * cells);
            c[k] = v >= cells ? cells - 1 : v;
        }
        // Each coordinate stays below cells + 1, so no two cells share a key: with cells = 4, cell
        // (1, 2, 3) becomes (1 * 5 + 2) * 5 + 3 = 38.
        return (c[0] * (cells + 1) + c[1]) * (cells + 1) + c[2];
    };
    std::unordered_map<int, uint16_t> cellVertex;
    std::vector<int> counts;
    std::vector<uint16_t> remap(src.positions.size());
    bool hasNormals = src.normals.size() == src.positions.size();
    bool hasUv = src.uv.size() == src.positions.size();
    for (size_t i = 0; i < src.positions.size(); ++i) {
        int cell = cellOf(src.positions[i]);
        // The index offered here is stored only when the cell is new; otherwise `it` gives the
        // vertex the cell already has.
        auto [it, fresh] = cellVertex.emplace(cell, static_cast<uint16_t>(out->positions.size()));
        if (fresh) {
            out->positions.push_back({});
            out->normals.push_back({});
            // The first vertex in the cell decides the uv. A mean would give u = 0.5 where the 0
            // and 1 sides of a seam meet.
            out->uv.push_back(hasUv ? src.uv[i] : Vec2{});
            counts.push_back(0);
        }
        uint16_t v = it->second;
        out->positions[v] += src.positions[i];
        if (hasNormals) out->normals[v] += src.normals[i];
        ++counts[v];
        remap[i] = v;
    }
    for (size_t v = 0; v < out->positions.size(); ++v) {
        // The count is at least 1, since a merged vertex is created together with its first source
        // vertex.
        out->positions[v] /= static_cast<float>(counts[v]);
        out->normals[v] = Normalize(out->normals[v]);
    }
    for (size_t t = 0; t + 2 < src.indices.size(); t += 3) {
        if (src.indices[t] >= remap.size() || src.indices[t + 1] >= remap.size() ||
            src.indices[t + 2] >= remap.size())
            continue;
        uint16_t a = remap[src.indices[t]], b = remap[src.indices[t + 1]],
                 c = remap[src.indices[t + 2]];
        // Two corners merged into one vertex leave a triangle without area; dropping these is what
        // lowers the triangle count.
        if (a == b || b == c || a == c) continue;
        out->indices.insert(out->indices.end(), {a, b, c});
    }
    if (!hasNormals) out->RecalculateNormals();
    return out;
}

std::shared_ptr<MeshData> Meshes::Load(const std::string& path) {
    static std::map<std::string, std::shared_ptr<MeshData>> cache;
    if (auto it = cache.find(path); it != cache.end()) return it->second;
    std::shared_ptr<MeshData> m;
    if (path == "Builtin/Sphere")
        m = Sphere();
    else if (path == "Builtin/Cube")
        m = Cube();
    else if (path == "Builtin/Plane")
        m = Plane();
    else if (path == "Builtin/Quad")
        m = Quad();
    else if (auto j = Assets::LoadJson(path)) {
        try {
            m = std::make_shared<MeshData>();
            // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path
            // becomes the name.
            m->name = path.substr(path.find_last_of('/') + 1);
            const auto& p = j->at("positions");
            for (size_t i = 0; i + 2 < p.size(); i += 3)
                m->positions.push_back(
                    {p[i].get<float>(), p[i + 1].get<float>(), p[i + 2].get<float>()});
            if (j->contains("uv")) {
                const auto& u = (*j)["uv"];
                for (size_t i = 0; i + 1 < u.size(); i += 2)
                    m->uv.push_back({u[i].get<float>(), u[i + 1].get<float>()});
            }
            // Positions must be read before this loop, because each index is checked against their
            // number.
            for (const auto& i : j->at("indices")) {
                int v = i.get<int>();
                if (v < 0 || static_cast<size_t>(v) >= m->positions.size())
                    throw std::runtime_error("index " + std::to_string(v) + " out of range");
                m->indices.push_back(static_cast<uint16_t>(v));
            }
            // Indices may already have been cut to 16 bits above, but the throw discards the whole
            // mesh, so none of them get out.
            if (m->positions.size() > MeshData::kMaxVertices)
                throw std::runtime_error("more vertices than a 16-bit index reaches");
            if (j->contains("normals")) {
                const auto& n = (*j)["normals"];
                for (size_t i = 0; i + 2 < n.size(); i += 3)
                    m->normals.push_back(
                        {n[i].get<float>(), n[i + 1].get<float>(), n[i + 2].get<float>()});
            }
            // A normal count that differs from the vertex count is treated like missing normals.
            if (m->normals.size() != m->positions.size()) m->RecalculateNormals();
        } catch (const std::exception& e) {
            Log::Error("Mesh " + path + " is invalid: " + e.what());
            m = nullptr;
        }
    } else {
        Log::Error("Mesh not found: " + path);
    }
    // Failures are not cached, so a later call for the same path tries again.
    if (m) cache[path] = m;
    return m;
}

}  // namespace platform
