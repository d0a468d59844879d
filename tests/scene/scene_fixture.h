// A drawing window for the scene tests, and the models they write: boxes and quads as OBJ
// files (with an MTL and a PNG texture) and as glTF 2.0 files with their buffer inline.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "codecs/image_codecs_c.h"
#include "gfx2d/draw_fixture.h"
#include "scene/scene.h"
#include "scene/scene_c.h"

namespace kestrel::test {

// An axis-aligned box centred on the origin, each face with its own normal.
inline std::string BoxObj(double sx = 1, double sy = 1, double sz = 1) {
    // Writes the faces in the order -x, +x, -y, +y, -z, +z. Each face gets one vn line, four v
    // lines and two f lines, so face k (from 0) has normal k + 1 and positions 4k + 1 to 4k + 4.
    std::string text;
    double half[3] = {sx / 2, sy / 2, sz / 2};
    int vertex = 1;
    for (int axis = 0; axis < 3; ++axis)
        for (int sign = -1; sign <= 1; sign += 2) {
            // The face's two in-plane axes, taken cyclically after the normal axis; for axis 2 (z)
            // that gives u = 0 (x) and v = 1 (y).
            int u = (axis + 1) % 3, v = (axis + 2) % 3;
            double normal[3] = {0, 0, 0};
            normal[axis] = sign;
            text += "vn " + std::to_string(normal[0]) + " " + std::to_string(normal[1]) + " " +
                    std::to_string(normal[2]) + "\n";
            // Walks the face's rectangle around its edge, so that the triangles 0,1,2 and 0,2,3
            // cover it exactly once.
            const int corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (const auto& corner : corners) {
                double p[3];
                p[axis] = sign * half[axis];
                p[u] = corner[0] * half[u];
                p[v] = corner[1] * half[v];
                text += "v " + std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]) + "\n";
            }
            // The 1-based index of the vn line just written: axis 1 with sign +1 gives 1 * 2 + 1 +
            // 1 = 4, the fourth normal (+y).
            int n = (axis * 2 + (sign + 1) / 2) + 1;
            // Builds an OBJ "position//normal" corner with no texture index; vertex is the first
            // of this face's four positions.
            auto corner = [&](int i) { return std::to_string(vertex + i) + "//" + std::to_string(n); };
            text += "f " + corner(0) + " " + corner(1) + " " + corner(2) + "\n";
            text += "f " + corner(0) + " " + corner(2) + " " + corner(3) + "\n";
            // Moves past the four positions this face used, so the next face's indices start after
            // them.
            vertex += 4;
        }
    return text;
}

// A 2 x 2 square in the xy plane facing +z, v up from its bottom edge.
inline std::string QuadObj(const std::string& material = "") {
    std::string text = material.empty() ? "" : "mtllib " + material + "\nusemtl skin\n";
    return text +
           "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\n"
           "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvn 0 0 1\n"
           "f 1/1/1 2/2/1 3/3/1\nf 1/1/1 3/3/1 4/4/1\n";
}

// Packs each run of up to three bytes into a 24-bit group and writes four 6-bit digits, the
// highest first. A short final run pads with '=': two bytes left gives present = 2, a third digit
// from bits 6 to 11, then '='. An empty vector gives an empty string.
inline std::string Base64(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t group = uint32_t(bytes[i]) << 16;
        if (i + 1 < bytes.size()) group |= uint32_t(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) group |= bytes[i + 2];
        size_t present = std::min<size_t>(3, bytes.size() - i);
        out += digits[(group >> 18) & 63];
        out += digits[(group >> 12) & 63];
        out += present > 1 ? digits[(group >> 6) & 63] : '=';
        out += present > 2 ? digits[group & 63] : '=';
    }
    return out;
}

// Appends the values' in-memory bytes, in the machine's own byte order, with no conversion.
template <typename T>
void AppendBytes(std::vector<uint8_t>& out, const std::vector<T>& values) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(values.data());
    out.insert(out.end(), p, p + values.size() * sizeof(T));
}

// The same square as QuadObj in glTF 2.0 (v down, as glTF has it); `image` names its texture.
inline std::string QuadGltf(const std::string& image = "") {
    // The corners are in the same order as QuadObj's v lines, so indices 0,1,2 and 0,2,3 make the
    // same two triangles.
    std::vector<float> positions = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
    std::vector<float> normals = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    // Each v is 1 minus QuadObj's v: corner 0 at (-1,-1) gets (0,1) here and (0,0) there.
    std::vector<float> uvs = {0, 1, 1, 1, 1, 0, 0, 0};
    std::vector<uint16_t> indices = {0, 1, 2, 0, 2, 3};
    // Layout: 12 floats of positions (48 bytes) at offset 0, normals (48) at 48, 8 uv floats (32)
    // at 96 and 6 uint16 indices (12) at 128, 140 bytes in all. The bufferViews below repeat these
    // offsets by hand, so any change to the arrays has to change them too.
    std::vector<uint8_t> buffer;
    AppendBytes(buffer, positions);
    AppendBytes(buffer, normals);
    AppendBytes(buffer, uvs);
    AppendBytes(buffer, indices);
    // Only with an image does the primitive name material 0. The materials text ends in a comma
    // because it comes just before "meshes".
    std::string textured = image.empty() ? "" :
        R"(,"material":0)";
    std::string materials = image.empty() ? "" :
        R"("materials":[{"pbrMetallicRoughness":{"baseColorTexture":{"index":0}}}],
           "textures":[{"source":0}],"images":[{"uri":")" + image + R"("}],)";
    // The componentType 5126 is FLOAT and 5123 is UNSIGNED_SHORT in glTF 2.0. glTF requires min
    // and max on a POSITION accessor, so only accessor 0 has them.
    return R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],)" + materials +
           R"("meshes":[{"primitives":[{"attributes":{"POSITION":0,"NORMAL":1,"TEXCOORD_0":2},"indices":3)" +
           textured + R"(}]}],
         "buffers":[{"byteLength":)" + std::to_string(buffer.size()) +
           R"(,"uri":"data:application/octet-stream;base64,)" + Base64(buffer) + R"("}],
         "bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":48},{"buffer":0,"byteOffset":48,"byteLength":48},
                        {"buffer":0,"byteOffset":96,"byteLength":32},{"buffer":0,"byteOffset":128,"byteLength":12}],
         "accessors":[{"bufferView":0,"componentType":5126,"count":4,"type":"VEC3","min":[-1,-1,0],"max":[1,1,0]},
                      {"bufferView":1,"componentType":5126,"count":4,"type":"VEC3"},
                      {"bufferView":2,"componentType":5126,"count":4,"type":"VEC2"},
                      {"bufferView":3,"componentType":5123,"count":6,"type":"SCALAR"}]})";
}

// A PNG file of 0xRRGGBBAA colours, top row first.
inline std::string PngFile(int width, int height, const std::vector<uint32_t>& rgba) {
    // Splits each 0xRRGGBBAA into four bytes, the most significant first: 0xFF0000FF gives 255, 0,
    // 0, 255. rgba needs width * height entries.
    std::vector<uint8_t> pixels;
    for (uint32_t c : rgba)
        for (int shift = 24; shift >= 0; shift -= 8) pixels.push_back(uint8_t(c >> shift));
    std::vector<uint8_t> out;
    EncodePngRgba(pixels.data(), width, height, out);
    return std::string(out.begin(), out.end());
}

// A test fixture with a 64 x 64 drawing window and a started scene. Each test starts with cleared
// colour and depth buffers.
class SceneWindow : public DrawWindow {
protected:
    static constexpr int kSide = 64;
    int WindowWidth() const override { return kSide; }
    int WindowHeight() const override { return kSide; }

    void SetUp() override {
        DrawWindow::SetUp();
        // A skipped or failed window setup leaves the scene unstarted.
        if (IsSkipped() || HasFatalFailure()) return;
        StartScene();
        // Clears the depth buffer too, so the first drawing is not hidden by depths left over from
        // earlier.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    void TearDown() override {
        DrawWindow::TearDown();
        // Runs even when SetUp returned before StartScene.
        ReleaseScene();
    }

    // Writes a model file into the test's folder and loads it into a mesh slot.
    double Load(const std::string& name, const std::string& content, int mesh) {
        // Answers LoadMesh's result; the tests expect 1 for a loaded mesh and 0 for an empty slot.
        WriteFile(dir.File(name), content);
        return LoadMesh(dir.File(name).c_str(), mesh);
    }
    // A fresh picture for the next drawing.
    void Restart() {
        glClear(GL_COLOR_BUFFER_BIT);
        ClearSceneDepth();
    }
    // The channels of a 0xRRGGBB colour: 0x336699 gives Red 51, Green 102, Blue 153.
    static int Red(uint32_t rgb) { return int(rgb >> 16) & 255; }
    static int Green(uint32_t rgb) { return int(rgb >> 8) & 255; }
    static int Blue(uint32_t rgb) { return int(rgb) & 255; }
};

// A packed colour of one grey level.
inline double Grey(int level) { return level * (1 + 256 + 65536.0); }

}  // namespace kestrel::test
