// Model import: glTF 2.0 through the Open Asset Import Library, with only its glTF 2.0 importer
// kept and the JSON checked first for what the importer cannot take; OBJ through our reader
// (obj_import.cpp), since the importer's OBJ reader crashes on damaged files. Every mesh of a
// file is flattened into one triangle list with the node transforms applied, and the first
// diffuse texture found becomes the mesh's own. Sizes are checked before anything is copied.
#include <assimp/BaseImporter.h>
#include <assimp/DefaultIOSystem.h>
#include <assimp/Importer.hpp>
#include <assimp/importerdesc.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>

#include "base/whole_file_c.h"
#include "data/data_files_c.h"
#include "scene/scene_c.h"

namespace kestrel {

bool SetMeshBounds(Mesh& mesh) {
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

namespace {

constexpr size_t kMaxTextureFileBytes = size_t(32) << 20;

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

}  // namespace

bool LoadMeshTexture(const std::string& name, ImageBuffer& picture) {
    std::string nativePath;
    if (!ResolveDataFile(ImageShoebox, name.c_str(), nativePath)) return false;
    std::unique_ptr<uint8_t[]> data;
    size_t size = 0;
    if (!ReadWholeFileBytes(nativePath, data, size, kMaxTextureFileBytes)) return false;
    return DecodeTextureBytes(data.get(), size, name.c_str(), picture);
}

namespace {

constexpr unsigned kImportSteps = aiProcess_Triangulate | aiProcess_JoinIdenticalVertices |
                                  aiProcess_GenNormals | aiProcess_PreTransformVertices |
                                  aiProcess_SortByPType | aiProcess_ValidateDataStructure |
                                  aiProcess_FindInvalidData;
// glTF files nest a dozen levels deep. The importer parses JSON by recursion (RapidJSON's
// default), and half a million nested brackets, a 1 MB file, overflow the stack.
constexpr int kMaxJsonDepth = 128;
constexpr size_t kGlbHeaderBytes = 20;  // magic, version, length, then the JSON chunk's length and type

bool KeptImporter(const aiImporterDesc* description) {
    if (!description || !description->mName) return false;
    const char* name = description->mName;
    return std::strstr(name, "glTF2") != nullptr;
}

// The files the importer may open besides the model: regular files only, or none at all for a
// model in memory. Opening a folder named by an OBJ's "mtllib" makes the importer leak the
// stream it opened.
class ModelNeighbours : public Assimp::DefaultIOSystem {
public:
    explicit ModelNeighbours(bool filesAllowed) : filesAllowed(filesAllowed) {}
    bool Exists(const char* path) const override { return Allowed(path) && DefaultIOSystem::Exists(path); }
    Assimp::IOStream* Open(const char* path, const char* mode = "rb") override {
        return Allowed(path) ? DefaultIOSystem::Open(path, mode) : nullptr;
    }

private:
    bool Allowed(const char* path) const {
        std::error_code error;
        return filesAllowed && path && std::filesystem::is_regular_file(path, error);
    }
    bool filesAllowed;
};

// An importer that knows only the formats we accept, and drops points and lines. A loader
// taken out is no longer the importer's to delete.
void PrepareImporter(Assimp::Importer& importer) {
    for (size_t i = importer.GetImporterCount(); i-- > 0;) {
        if (KeptImporter(importer.GetImporterInfo(i))) continue;
        Assimp::BaseImporter* loader = importer.GetImporter(i);
        if (importer.UnregisterLoader(loader) == AI_SUCCESS) delete loader;
    }
    importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
}

bool JsonNestingWithin(const uint8_t* data, size_t size) {
    int depth = 0;
    bool inString = false, escaped = false;
    for (size_t i = 0; i < size; ++i) {
        char c = char(data[i]);
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

bool IsBase64Digit(uint8_t c) { return std::isalnum(c) || c == '+' || c == '/' || c == '='; }

// The importer leaks the block it decodes a data URI into when a byte of it is not base64.
bool Base64PayloadsClean(const uint8_t* data, size_t size) {
    static constexpr char kMarker[] = ";base64,";
    const uint8_t* end = data + size;
    const uint8_t* at = data;
    while ((at = std::search(at, end, kMarker, kMarker + sizeof kMarker - 1)) != end) {
        at += sizeof kMarker - 1;
        for (; at != end && *at != '"'; ++at)
            if (!IsBase64Digit(*at)) return false;
    }
    return true;
}

bool JsonSafe(const uint8_t* data, size_t size) {
    return JsonNestingWithin(data, size) && Base64PayloadsClean(data, size);
}

uint32_t Little32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The importer allocates what a binary glTF's header and chunk lengths claim before it reads.
bool GlbChunksInside(const uint8_t* data, size_t size) {
    uint32_t total = Little32(data + 8);
    if (total > size || total < kGlbHeaderBytes) return false;
    for (size_t at = 12; at + 8 <= total;) {
        uint32_t length = Little32(data + at);
        at += 8;
        if (length > total - at) return false;
        at += length;
    }
    return true;
}

bool IsGlb(const uint8_t* data, size_t size) {
    return size >= kGlbHeaderBytes && std::memcmp(data, "glTF", 4) == 0;
}

// glTF is JSON (its first byte, after spaces, opens an object) or binary; anything else is
// taken for OBJ text.
bool IsGltf(const uint8_t* data, size_t size) {
    if (IsGlb(data, size)) return true;
    size_t first = 0;
    while (first < size && std::isspace(data[first])) ++first;
    return first < size && (data[first] == '{' || data[first] == '[');
}

// False for glTF, JSON or binary, that the importer would not survive, would leak on or would
// allocate gigabytes for.
bool SafeForImporter(const uint8_t* data, size_t size) {
    if (IsGlb(data, size))
        return GlbChunksInside(data, size) && JsonSafe(data + kGlbHeaderBytes, Little32(data + 12));
    return JsonSafe(data, size);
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
            LoadMeshTexture(*textureFolder + name.C_Str(), mesh.picture);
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
    if (mesh.indices.empty() || !SetMeshBounds(mesh)) return false;
    LoadOwnTexture(*scene, textureFolder, mesh);
    return true;
}

template <typename Read>
bool Import(Mesh& mesh, const std::string* textureFolder, bool filesAllowed, Read read) {
    mesh = Mesh{};
    try {
        Assimp::Importer importer;
        PrepareImporter(importer);
        importer.SetIOHandler(new ModelNeighbours(filesAllowed));
        if (ConvertScene(read(importer), textureFolder, mesh)) return true;
    } catch (...) {
        // The importer reports faults by a null scene; an allocation failure is a refusal too.
    }
    mesh = Mesh{};
    return false;
}

}  // namespace

// OBJ goes to our own reader (the importer's crashes on hostile OBJ files), glTF to the importer.
bool MeshFromFile(const std::string& nativePath, const std::string& textureFolder, Mesh& mesh) {
    mesh = Mesh{};
    std::unique_ptr<uint8_t[]> data;
    size_t size = 0;
    if (!ReadWholeFileBytes(nativePath, data, size, kMaxModelFileBytes)) return false;
    if (!IsGltf(data.get(), size))
        return MeshFromObj(reinterpret_cast<const char*>(data.get()), size, &nativePath, &textureFolder, mesh);
    if (!SafeForImporter(data.get(), size)) return false;
    data.reset();
    // The importer reads the file again, with the buffers and pictures beside it.
    return Import(mesh, &textureFolder, true, [&](Assimp::Importer& importer) {
        return importer.ReadFile(nativePath, kImportSteps);
    });
}

bool MeshFromMemory(const uint8_t* data, size_t size, Mesh& mesh) {
    mesh = Mesh{};
    if (size > kMaxModelFileBytes) return false;
    if (!IsGltf(data, size)) return MeshFromObj(reinterpret_cast<const char*>(data), size, nullptr, nullptr, mesh);
    if (!SafeForImporter(data, size)) return false;
    return Import(mesh, nullptr, false, [&](Assimp::Importer& importer) {
        return importer.ReadFileFromMemory(data, size, kImportSteps, IsGlb(data, size) ? "glb" : "gltf");
    });
}

}  // namespace kestrel
