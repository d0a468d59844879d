// One fuzz input through the scene's model import, with the invariants every outcome keeps:
// a refused model leaves an empty mesh; an accepted one has whole triangles whose indices
// name its vertices, one normal per vertex, finite bounds around every vertex and a texture
// within the size limit. Shared by the libFuzzer targets and by the corpus replay test.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "scene/scene_c.h"

namespace kestrel::fuzz {

inline bool MeshConsistent(bool loaded, const Mesh& mesh) {
    if (!loaded) return mesh.Empty() && mesh.positions.empty() && mesh.picture.width == 0;
    size_t vertices = mesh.positions.size() / 3;
    if (mesh.Empty() || mesh.indices.size() % 3 != 0 || mesh.positions.size() % 3 != 0 ||
        mesh.normals.size() != mesh.positions.size() || (!mesh.uvs.empty() && mesh.uvs.size() != vertices * 2) ||
        vertices > kMaxMeshVertices || mesh.Triangles() > kMaxMeshTriangles)
        return false;
    for (uint32_t index : mesh.indices)
        if (index >= vertices) return false;
    for (size_t i = 0; i < mesh.positions.size(); ++i) {
        double p = mesh.positions[i];
        int axis = int(i % 3);
        if (!std::isfinite(p) || p < mesh.boundsMin[axis] || p > mesh.boundsMax[axis]) return false;
    }
    return mesh.picture.width <= kMaxMeshTextureSide && mesh.picture.height <= kMaxMeshTextureSide;
}

inline bool ModelInput(const uint8_t* data, size_t size) {
    Mesh mesh;
    bool loaded = MeshFromMemory(data, size, mesh);
    return MeshConsistent(loaded, mesh);
}

}  // namespace kestrel::fuzz
