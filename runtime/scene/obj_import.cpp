// Wavefront OBJ models through tinyobjloader, compiled in here (so that the fuzzer sees and
// instruments it): faces split into triangles, corners that share a position, normal and
// texture coordinate joined, flat normals made for faces without them, and the first diffuse
// texture of the MTL loaded. Every index is checked against what the file defined.
#define TINYOBJLOADER_IMPLEMENTATION
#include <tiny_obj_loader.h>

#include <cmath>
#include <map>
#include <string>
#include <tuple>

#include "scene/scene_c.h"

namespace kestrel {

namespace {

using Corner = std::tuple<int, int, int>;  // position, normal, texture coordinate

// Builds the output mesh from tinyobjloader's arrays; joined maps a corner's three indices to the
// vertex already made for it, so repeated corners share one.
struct ObjAssembly {
    const tinyobj::attrib_t& attrib;
    Mesh& mesh;
    bool withUvs;
    std::map<Corner, uint32_t> joined;

    // Only whole groups count: 10 position floats hold 3 positions, so index 3 is refused.
    bool Inside(int index, size_t count, size_t width) const {
        return index >= 0 && size_t(index) < count / width;
    }

    // A position is required, while a negative normal or texture index means none.
    bool Valid(const tinyobj::index_t& corner) const {
        return Inside(corner.vertex_index, attrib.vertices.size(), 3) &&
               (corner.normal_index < 0 || Inside(corner.normal_index, attrib.normals.size(), 3)) &&
               (corner.texcoord_index < 0 || Inside(corner.texcoord_index, attrib.texcoords.size(), 2));
    }

    // Expects an index that Valid has passed.
    Vec3 Position(int index) const {
        const auto* p = &attrib.vertices[size_t(index) * 3];
        return {p[0], p[1], p[2]};
    }

    uint32_t AddVertex(const tinyobj::index_t& corner, const Vec3& faceNormal) {
        Corner key{corner.vertex_index, corner.normal_index, corner.texcoord_index};
        // A corner without a normal takes its face's flat normal, so it is never joined, since
        // another face may need a different normal.
        bool shareable = corner.normal_index >= 0;
        if (shareable) {
            auto found = joined.find(key);
            if (found != joined.end()) return found->second;
        }
        // This is the vertex count before this vertex is added.
        uint32_t index = uint32_t(mesh.positions.size() / 3);
        Vec3 p = Position(corner.vertex_index);
        mesh.positions.insert(mesh.positions.end(), {float(p[0]), float(p[1]), float(p[2])});
        if (shareable) {
            const auto* n = &attrib.normals[size_t(corner.normal_index) * 3];
            mesh.normals.insert(mesh.normals.end(), {float(n[0]), float(n[1]), float(n[2])});
        } else {
            mesh.normals.insert(mesh.normals.end(), {float(faceNormal[0]), float(faceNormal[1]), float(faceNormal[2])});
        }
        // When the file has any coordinates, every vertex gets a pair, 0,0 if its corner has none,
        // which keeps uvs in step with positions.
        if (withUvs) {
            float u = 0, v = 0;
            if (corner.texcoord_index >= 0) {
                u = float(attrib.texcoords[size_t(corner.texcoord_index) * 2]);
                v = float(attrib.texcoords[size_t(corner.texcoord_index) * 2 + 1]);
            }
            mesh.uvs.insert(mesh.uvs.end(), {u, v});
        }
        if (shareable) joined.emplace(key, index);
        return index;
    }

    // False once the mesh would pass the limits.
    bool AddTriangle(const tinyobj::index_t* corners) {
        for (int i = 0; i < 3; ++i)
            if (!Valid(corners[i])) return true;  // a face naming what is not there is left out
        // The check adds 3 because a triangle may add up to three new vertices.
        if (mesh.Triangles() >= kMaxMeshTriangles || mesh.positions.size() / 3 + 3 > kMaxMeshVertices) return false;
        Vec3 a = Position(corners[0].vertex_index), b = Position(corners[1].vertex_index),
             c = Position(corners[2].vertex_index);
        // Corners a (0,0,0), b (1,0,0) and c (0,1,0) give (0,0,1); a degenerate face gives zero or
        // NaN and falls back to (0,0,1).
        Vec3 normal = Normalised(Cross(Minus(b, a), Minus(c, a)));
        if (Dot(normal, normal) == 0 || !std::isfinite(normal[0])) normal = {0, 0, 1};
        for (int i = 0; i < 3; ++i) mesh.indices.push_back(AddVertex(corners[i], normal));
        return true;
    }
};

bool AssembleShapes(const tinyobj::ObjReader& reader, Mesh& mesh) {
    const tinyobj::attrib_t& attrib = reader.GetAttrib();
    ObjAssembly assembly{attrib, mesh, !attrib.texcoords.empty(), {}};
    for (const tinyobj::shape_t& shape : reader.GetShapes()) {
        const std::vector<tinyobj::index_t>& indices = shape.mesh.indices;
        size_t first = 0;
        // Faces other than triangles are skipped, but their indices are still stepped over.
        for (unsigned char corners : shape.mesh.num_face_vertices) {
            // A count that runs past the index list refuses the file.
            if (first + corners > indices.size()) return false;
            if (corners == 3 && !assembly.AddTriangle(&indices[first])) return false;
            first += corners;
        }
    }
    // Non-finite positions make SetMeshBounds fail, which refuses the model.
    return !mesh.Empty() && SetMeshBounds(mesh);
}

// Cuts only at '/': "a/b/ship.obj" gives "a/b/".
std::string FolderOf(const std::string& path) {
    size_t cut = path.find_last_of('/');
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

}  // namespace

bool MeshFromObj(const char* text, size_t size, const std::string* nativePath, const std::string* textureFolder,
                 Mesh& mesh) {
    mesh = Mesh{};
    try {
        tinyobj::ObjReaderConfig config;
        // Polygons arrive split into triangles, as AssembleShapes needs.
        config.triangulate = true;
        config.vertex_color = false;
        tinyobj::ObjReader reader;
        bool parsed = false;
        // Given a path, the file is parsed again from disk so that its mtllib files are found
        // beside it; from memory the materials text is empty.
        if (nativePath) {
            config.mtl_search_path = FolderOf(*nativePath);
            parsed = reader.ParseFromFile(*nativePath, config);
        } else {
            parsed = reader.ParseFromString(std::string(text, size), std::string(), config);
        }
        if (parsed && AssembleShapes(reader, mesh)) {
            // The first material naming a diffuse texture decides, whether or not it loads, and a
            // failed texture load still keeps the model.
            for (const tinyobj::material_t& material : reader.GetMaterials()) {
                if (material.diffuse_texname.empty()) continue;
                if (textureFolder) LoadMeshTexture(*textureFolder + material.diffuse_texname, mesh.picture);
                break;
            }
            return true;
        }
    } catch (...) {
        // An allocation failure is a refusal like any other.
    }
    // A partly built mesh is discarded.
    mesh = Mesh{};
    return false;
}

}  // namespace kestrel
