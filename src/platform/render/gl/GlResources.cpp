/*
 * Keeps a GPU copy of each mesh and texture asked for, found by the source's address and sent
 * again when the source's version changes. MeshFor checks a mesh before UploadMesh interleaves its
 * vertices, splits it when large and measures whether it is a sphere, a plane or flat-faced.
 * TextureFor sends a whole image or just the changed rectangle, then sets filter and wrap. Since
 * an address can be used again after its owner is gone, weak pointers tell old sources from new
 * ones and let Purge free the copies.
 */
#include "platform/render/gl/GlResources.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/Log.h"

namespace platform {

namespace {

// Meshes above this are split into parts of at most kChunkTriangles for culling. A road's
// part is then a few units long: small enough that only the parts under a ball need the
// shadow look-up, large enough that the parts cost little to test.
constexpr size_t kChunkAbove = 2048;
constexpr size_t kChunkTriangles = 64;

// The radius of the sphere about center that every vertex lies on, its normals pointing out
// from it; 0 for any other shape.
float SphereRadius(const MeshData& m, const std::vector<Vec3>& normals, Vec3 center) {
    constexpr float kTolerance = GlResources::kSphereTolerance;
    // Small solids can have all their corners on one sphere, as a cube's 8 are, and smoothed
    // normals would then pass the test below.
    if (m.positions.size() < 12) return 0;
    float lo = 1e30f, hi = 0;
    for (size_t i = 0; i < m.positions.size(); ++i) {
        Vec3 d = m.positions[i] - center;
        float r = Length(d);
        // A cosine of 0.98 lets a normal lean about 11 degrees from the line out of the centre. A
        // vertex at the centre itself has no such line.
        if (r <= 0 || Dot(d, normals[i]) < (1 - kTolerance) * r * Length(normals[i])) return 0;
        lo = std::min(lo, r);
        hi = std::max(hi, r);
    }
    // Radii from 0.99 to 1 differ by 0.01, within the 0.02 allowed, and give 1; radii from 0.95 to
    // 1 give 0.
    return hi - lo <= kTolerance * hi ? hi : 0;
}

// Whether every vertex lies on one plane with every normal along it; the plane in n, d.
bool FlatFaces(const std::vector<uint16_t>& indices, const std::vector<Vec3>& normals) {
    // Two degrees: the shade of a corner-lit face then differs from a pixel-lit one by less
    // than a step of an 8-bit channel.
    const float minCos = std::cos(2.0f * kDeg2Rad);
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        Vec3 a = Normalize(normals[indices[i]]), b = Normalize(normals[indices[i + 1]]),
             c = Normalize(normals[indices[i + 2]]);
        // All three pairs are compared, since a and c may each be within the limit of b and yet
        // too far from each other. The negated form makes a NaN fail as well.
        if (!(Dot(a, b) >= minCos && Dot(b, c) >= minCos && Dot(a, c) >= minCos)) return false;
    }
    return !indices.empty();
}

// Takes the plane from the first vertex and holds the others to it. n and d may be written even
// when the answer is false, so they count only with true.
bool Planar(const MeshData& m, const std::vector<Vec3>& normals, float radius, Vec3& n, float& d) {
    if (m.positions.empty() || normals.empty() || radius <= 0) return false;
    n = Normalize(normals[0]);
    // Catches a first normal that has no direction and so does not come out at unit length.
    if (!(Length(n) > 0.5f)) return false;
    d = Dot(n, m.positions[0]);
    for (size_t i = 0; i < m.positions.size(); ++i) {
        if (Dot(normals[i], n) < 0.999f * Length(normals[i])) return false;
        // The slack grows with the mesh: at a radius of 50 a vertex may lie 0.005 off the plane.
        if (std::fabs(Dot(n, m.positions[i]) - d) > 1e-4f * radius) return false;
    }
    return true;
}

}  // namespace

// Each pointer call records the array buffer bound at that moment, so the caller binds both the
// vertex array and its buffer first. Offsets count floats: the normal starts at 3, which is byte
// 12.
void GlResources::BindVertexLayout(int strideFloats, bool withColor) {
    const GLsizei stride = strideFloats * sizeof(float);
    const auto at = [](int floats) { return reinterpret_cast<void*>(floats * sizeof(float)); };
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, at(3));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, at(6));
    if (withColor) {
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, at(8));
    } else {
        glDisableVertexAttribArray(3);
    }
}

GlResources::~GlResources() {
    for (auto& [k, m] : _meshes) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    for (auto& [k, t] : _textures) glDeleteTextures(1, &t.id);
}

GpuMesh* GlResources::Uploaded(const MeshData* mesh) {
    auto it = _meshes.find(mesh);
    return it == _meshes.end() ? nullptr : &it->second;
}

GpuMesh* GlResources::MeshFor(const std::shared_ptr<MeshData>& mesh) {
    if (!mesh) return nullptr;
    // A first request creates an empty entry, whose zero vao leads on to the upload. Map entries
    // do not move, so the returned pointer holds until Purge erases the entry.
    GpuMesh& g = _meshes[mesh.get()];
    g.frameUsed = _frame;
    // A broken mesh counts as up to date too, or it would be checked and logged again every frame.
    // The expired test is needed because a new mesh at an old address may have the same version
    // number.
    if ((g.vao || g.broken) && g.version == mesh->version && !g.source.expired())
        return g.broken ? nullptr : &g;
    if (g.source.expired() && g.vao) g.lod1 = g.lod2 = nullptr;  // a new mesh at an old address
    g.source = mesh;
    g.version = mesh->version;
    ++g.uploads;
    g.lod1 = g.lod2 = nullptr;
    const MeshData& m = *mesh;
    size_t n = m.positions.size();
    g.broken = false;
    if (n > MeshData::kMaxVertices) {
        Log::Error("Mesh " + m.name + " has " + std::to_string(n) +
                   " vertices, more than a 16-bit index reaches; not drawn");
        g.broken = true;
    }
    // Checked before anything is sent, because an index past the vertices would make the GPU read
    // outside the buffer.
    for (uint16_t i : m.DrawnIndices())
        if (i >= n) {
            if (!g.broken)
                Log::Error("Mesh " + m.name + " has an index past its vertices; not drawn");
            g.broken = true;
            break;
        }
    if (g.broken) return nullptr;
    UploadMesh(g, m);
    return &g;
}

void GlResources::UploadMesh(GpuMesh& g, const MeshData& m) {
    size_t n = m.positions.size();
    MeshData withNormals;
    const std::vector<Vec3>* normals = &m.normals;
    // Normals that are absent or do not match the vertex count are worked out on a copy; the
    // source mesh is const here.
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
    // Objects from an earlier upload are filled again, so a changed mesh keeps its ids.
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
    }
    // The index buffer binding belongs to the vertex array, so the array must be bound before the
    // index buffer is, and released afterwards so that later bindings do not alter it.
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, v.size() * sizeof(float), v.data(), GL_STATIC_DRAW);
    g.chunks.clear();
    const std::vector<uint16_t>* indices = &m.DrawnIndices();
    // Declared outside the block below because indices may point into it until the index buffer is
    // filled.
    MeshChunks parts;
    if (m.TriangleCount() > kChunkAbove) {
        // Parts as long as the full mesh's would be: a road drawn with fewer rings has fewer
        // triangles to a unit of its length.
        size_t drawn = indices->size() / 3, full = m.TriangleCount();
        // With 1000 of 4096 triangles drawn, 64 scales to 15.6 and is rounded up to 16; rounding
        // up also keeps the size from reaching 0 while anything is drawn.
        parts = MeshChunks::Build(m, (kChunkTriangles * drawn + full - 1) / full);
        indices = &parts.indices;
        g.chunks = std::move(parts.chunks);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, indices->size() * 2, indices->data(), GL_STATIC_DRAW);
    BindVertexLayout(8, false);
    glBindVertexArray(0);
    g.indexCount = static_cast<int>(indices->size());
    Vec3 lo, hi;
    // Cleared first, since the entry may hold an earlier version's shape and a mesh without bounds
    // skips the block below.
    g.sphereRadius = 0;
    g.planar = false;
    g.flatFaces = false;
    if (m.Bounds(lo, hi)) {
        g.center = (lo + hi) * 0.5f;
        g.halfSize = (hi - lo) * 0.5f;
        // Half the box's diagonal: a 6 by 8 by 0 box has half sizes 3, 4 and 0 and a radius of 5.
        g.radius = Length(hi - lo) * 0.5f;
        g.sphereRadius = SphereRadius(m, *normals, g.center);
        g.planar = g.chunks.empty() && Planar(m, *normals, g.radius, g.planeNormal, g.planeOffset);
        g.flatFaces = FlatFaces(m.DrawnIndices(), *normals);
    }
}

unsigned GlResources::TextureFor(const std::shared_ptr<Texture>& tex) {
    if (!tex) return TextureFor(*Texture::White());
    // Lets Purge notice when the texture is gone. One only ever passed by reference has no entry
    // here and keeps its copy until the destructor.
    _textureOwners[tex.get()] = tex;
    return TextureFor(*tex);
}

unsigned GlResources::TextureFor(Texture& tex) {
    GpuTexture& g = _textures[&tex];
    g.frameUsed = _frame;
    bool point = tex.filterMode == FilterMode::Point;
    if (g.id && g.version == tex.version() && g.point == point) return g.id;
    if (!g.id) glGenTextures(1, &g.id);
    glBindTexture(GL_TEXTURE_2D, g.id);
    // A patch needs an earlier upload of the same size to go into, a marked rectangle and no
    // pending change of the whole image.
    bool partial = g.width == tex.width() && g.height == tex.height() && !tex._fullDirty &&
                   tex._dirtyW > 0 && g.version != 0;
    if (g.version != tex.version() && tex.isReadable() && partial) {
        // Only the rectangle that changed, so growing atlases do not resend whole pages.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // Makes GL step a full texture row between the rectangle's rows. In a texture 256 wide, a
        // rectangle at x 10, y 2 starts at byte (2 * 256 + 10) * 4 = 2088.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, tex.width());
        const uint8_t* first = tex.pixels().data() +
                               (static_cast<size_t>(tex._dirtyY) * tex.width() + tex._dirtyX) * 4;
        glTexSubImage2D(GL_TEXTURE_2D, 0, tex._dirtyX, tex._dirtyY, tex._dirtyW, tex._dirtyH,
                        GL_RGBA, GL_UNSIGNED_BYTE, first);
        // Global state: left set, it would make later uploads of other widths read their rows
        // wrongly.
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
        // GL has its own copy by now. clear alone would keep the memory allocated, hence
        // shrink_to_fit.
        if (tex._dropAfterUpload) {
            tex._pixels.clear();
            tex._pixels.shrink_to_fit();
            tex._readable = false;
        }
    }
    bool mips = tex.mipmapCount() > 1;
    // A mipmap filter is chosen only when the texture has levels, because GL treats a texture
    // lacking the levels its filter needs as incomplete. A change of filter alone comes straight
    // here without an upload.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    point ? GL_NEAREST : (mips ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, point ? GL_NEAREST : GL_LINEAR);
    GLint wrap = tex.wrapRepeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    // Recorded last, as the branches above compare against the version uploaded before.
    g.version = tex.version();
    g.point = point;
    return g.id;
}

bool GlResources::Purge() {
    bool freedMesh = false;
    for (auto it = _meshes.begin(); it != _meshes.end();) {
        if (it->second.source.expired()) {
            // A mesh that was never uploaded has zero names here, which GL ignores when deleting.
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ibo);
            it = _meshes.erase(it);
            freedMesh = true;
        } else {
            ++it;
        }
    }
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
    return freedMesh;
}

}  // namespace platform
