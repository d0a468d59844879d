// Model import through the Open Asset Import Library: only its OBJ and glTF 2.0 importers are
// kept (the formats fuzzed here), every mesh of the file is flattened into one triangle list
// with the node transforms applied, and the first diffuse texture found becomes the mesh's
// own. Sizes are checked before anything is copied.
#include <assimp/Importer.hpp>
#include <assimp/importerdesc.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>

#include "base/whole_file_c.h"
#include "data/data_files_c.h"
#include "scene/scene_c.h"

namespace kestrel {

namespace {

constexpr unsigned kImportSteps = aiProcess_Triangulate | aiProcess_JoinIdenticalVertices |
                                  aiProcess_GenNormals | aiProcess_PreTransformVertices |
                                  aiProcess_SortByPType | aiProcess_ValidateDataStructure |
                                  aiProcess_FindInvalidData;
constexpr size_t kMaxTextureFileBytes = size_t(32) << 20;

bool KeptImporter(const aiImporterDesc* description) {
    if (!description || !description->mName) return false;
    const char* name = description->mName;
    return std::strstr(name, "Wavefront") != nullptr || std::strstr(name, "glTF2") != nullptr;
}

// An importer that knows only the formats we accept, and drops points and lines.
void PrepareImporter(Assimp::Importer& importer) {
    for (size_t i = importer.GetImporterCount(); i-- > 0;)
        if (!KeptImporter(importer.GetImporterInfo(i))) importer.UnregisterLoader(importer.GetImporter(i));
    importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
}

bool Finite(const aiVector3D& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool WithinLimits(const aiScene& scene) {
    size_t vertices = 0, faces = 0;
    for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
        const aiMesh* mesh = scene.mMeshes[m];
        if (!mesh) return false;
        vertices += mesh->mNumVertices;
        faces += mesh->mNumFaces;
    }
    return vertices <= kMaxMeshVertices && faces <= kMaxMeshTriangles;
}

void AppendMesh(const aiMesh& from, bool withUvs, Mesh& mesh) {
    uint32_t base = uint32_t(mesh.positions.size() / 3);
    for (unsigned v = 0; v < from.mNumVertices; ++v) {
        const aiVector3D& p = from.mVertices[v];
        aiVector3D n = from.mNormals ? from.mNormals[v] : aiVector3D(0, 0, 1);
        if (!Finite(n)) n = aiVector3D(0, 0, 1);
        mesh.positions.insert(mesh.positions.end(), {p.x, p.y, p.z});
        mesh.normals.insert(mesh.normals.end(), {n.x, n.y, n.z});
        if (withUvs) {
            aiVector3D uv = from.mTextureCoords[0] ? from.mTextureCoords[0][v] : aiVector3D();
            mesh.uvs.insert(mesh.uvs.end(), {uv.x, uv.y});
        }
    }
    for (unsigned f = 0; f < from.mNumFaces; ++f) {
        const aiFace& face = from.mFaces[f];
        if (face.mNumIndices != 3) continue;
        bool inside = true;
        for (unsigned i = 0; i < 3; ++i) inside = inside && face.mIndices[i] < from.mNumVertices;
        if (!inside) continue;
        for (unsigned i = 0; i < 3; ++i) mesh.indices.push_back(base + face.mIndices[i]);
    }
}

bool SetBounds(Mesh& mesh) {
    if (mesh.positions.empty()) return false;
    for (int axis = 0; axis < 3; ++axis) {
        mesh.boundsMin[axis] = mesh.boundsMax[axis] = mesh.positions[axis];
    }
    for (size_t i = 0; i < mesh.positions.size(); i += 3) {
        for (int axis = 0; axis < 3; ++axis) {
            double value = mesh.positions[i + axis];
            if (!std::isfinite(value)) return false;
            mesh.boundsMin[axis] = std::min(mesh.boundsMin[axis], value);
            mesh.boundsMax[axis] = std::max(mesh.boundsMax[axis], value);
        }
    }
    return true;
}

bool TextureSizeAllowed(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= kMaxMeshTextureSide && height <= kMaxMeshTextureSide;
}

// A picture file's bytes (BMP or PNG) as the mesh's texture.
bool DecodeTextureBytes(const uint8_t* data, size_t size, const char* name, ImageBuffer& picture) {
    if (!DecodeBmp(data, size, kNoColourKey, picture) && !DecodePng(data, size, kNoColourKey, name, picture))
        return false;
    if (TextureSizeAllowed(picture.width, picture.height)) return true;
    picture.Free();
    return false;
}

// A texture held in the model file: compressed bytes, or raw texels (blue, green, red, alpha).
bool DecodeEmbedded(const aiTexture& texture, ImageBuffer& picture) {
    if (!texture.pcData) return false;
    if (texture.mHeight == 0)
        return DecodeTextureBytes(reinterpret_cast<const uint8_t*>(texture.pcData), texture.mWidth,
                                  "embedded texture", picture);
    if (!TextureSizeAllowed(texture.mWidth, texture.mHeight) ||
        !picture.Resize(int32_t(texture.mWidth), int32_t(texture.mHeight)))
        return false;
    size_t count = size_t(texture.mWidth) * texture.mHeight;
    for (size_t i = 0; i < count; ++i) {
        const aiTexel& texel = texture.pcData[i];
        uint8_t* out = picture.pixels.get() + i * 4;
        out[0] = texel.r;
        out[1] = texel.g;
        out[2] = texel.b;
        out[3] = texel.a;
    }
    return true;
}

bool LoadTextureFile(const std::string& name, ImageBuffer& picture) {
    std::string nativePath;
    if (!ResolveDataFile(ImageShoebox, name.c_str(), nativePath)) return false;
    std::unique_ptr<uint8_t[]> data;
    size_t size = 0;
    if (!ReadWholeFileBytes(nativePath, data, size, kMaxTextureFileBytes)) return false;
    return DecodeTextureBytes(data.get(), size, name.c_str(), picture);
}

// The first diffuse texture of any material that has one. A missing texture file leaves the
// mesh untextured (the look-up logs it); it does not refuse the model.
void LoadOwnTexture(const aiScene& scene, const std::string* textureFolder, Mesh& mesh) {
    for (unsigned m = 0; m < scene.mNumMaterials; ++m) {
        const aiMaterial* material = scene.mMaterials[m];
        aiString name;
        if (!material || material->GetTexture(aiTextureType_DIFFUSE, 0, &name) != AI_SUCCESS) continue;
        if (const aiTexture* embedded = scene.GetEmbeddedTexture(name.C_Str())) {
            DecodeEmbedded(*embedded, mesh.picture);
            return;
        }
        if (textureFolder && name.length > 0 && name.C_Str()[0] != '*')
            LoadTextureFile(*textureFolder + name.C_Str(), mesh.picture);
        return;
    }
}

bool ConvertScene(const aiScene* scene, const std::string* textureFolder, Mesh& mesh) {
    if (!scene || !scene->mMeshes || scene->mNumMeshes == 0 || !WithinLimits(*scene)) return false;
    bool withUvs = false;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) withUvs = withUvs || scene->mMeshes[m]->mTextureCoords[0];
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        const aiMesh& from = *scene->mMeshes[m];
        if (from.mPrimitiveTypes & aiPrimitiveType_TRIANGLE && from.mVertices) AppendMesh(from, withUvs, mesh);
    }
    if (mesh.indices.empty() || !SetBounds(mesh)) return false;
    LoadOwnTexture(*scene, textureFolder, mesh);
    return true;
}

template <typename Read>
bool Import(Mesh& mesh, const std::string* textureFolder, Read read) {
    mesh = Mesh{};
    try {
        Assimp::Importer importer;
        PrepareImporter(importer);
        if (ConvertScene(read(importer), textureFolder, mesh)) return true;
    } catch (...) {
        // The importer reports faults by a null scene; an allocation failure is a refusal too.
    }
    mesh = Mesh{};
    return false;
}

}  // namespace

bool MeshFromFile(const std::string& nativePath, const std::string& textureFolder, Mesh& mesh) {
    std::error_code error;
    uintmax_t size = std::filesystem::file_size(nativePath, error);
    if (error || size > kMaxModelFileBytes) return false;
    return Import(mesh, &textureFolder, [&](Assimp::Importer& importer) {
        return importer.ReadFile(nativePath, kImportSteps);
    });
}

bool MeshFromMemory(const uint8_t* data, size_t size, const char* hint, Mesh& mesh) {
    if (size > kMaxModelFileBytes) return false;
    return Import(mesh, nullptr, [&](Assimp::Importer& importer) {
        return importer.ReadFileFromMemory(data, size, kImportSteps, hint);
    });
}

}  // namespace kestrel
