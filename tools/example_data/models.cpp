// The scene example's models: a crate (OBJ with its MTL and a BMP texture), a ball (glTF 2.0 with
// its buffer in a file beside it) and a floor (OBJ). Numbers are written with fixed precision,
// so two runs write the same bytes.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "example_data.h"

namespace example_data {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kCrateTextureSide = 64;
constexpr int kPlankWidth = 16, kFrameWidth = 6;
constexpr int kBallStacks = 12, kBallSlices = 24;
constexpr double kFloorWidth = 40, kFloorDepth = 80;
constexpr int kFloorColumns = 8, kFloorRows = 16;

std::string Line(const char* format, double a, double b, double c = 0) {
    char line[96];
    std::snprintf(line, sizeof line, format, a, b, c);
    return line;
}

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

template <typename T>
void Append(std::vector<uint8_t>& out, const std::vector<T>& values) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(values.data());
    out.insert(out.end(), p, p + values.size() * sizeof(T));
}

}  // namespace

// A cube of side 2 about the origin; every face has its own normal and the whole texture.
std::vector<uint8_t> CrateObj() {
    std::string text = "mtllib crate.mtl\nusemtl wood\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n";
    int vertex = 1;
    for (int axis = 0; axis < 3; ++axis)
        for (int sign = -1; sign <= 1; sign += 2) {
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            double normal[3] = {0, 0, 0};
            normal[axis] = sign;
            text += Line("vn %.0f %.0f %.0f\n", normal[0], normal[1], normal[2]);
            const int corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (const auto& corner : corners) {
                double p[3];
                p[axis] = sign;
                p[u] = corner[0];
                p[v] = corner[1];
                text += Line("v %.0f %.0f %.0f\n", p[0], p[1], p[2]);
            }
            const int n = axis * 2 + (sign + 1) / 2 + 1;
            auto corner = [&](int i) { return std::to_string(vertex + i) + "/" + std::to_string(i + 1) + "/" + std::to_string(n); };
            text += "f " + corner(0) + " " + corner(1) + " " + corner(2) + " " + corner(3) + "\n";
            vertex += 4;
        }
    return Bytes(text);
}

std::vector<uint8_t> CrateMtl() { return Bytes("newmtl wood\nKd 1 1 1\nmap_Kd crate.bmp\n"); }

// Planks inside a darker frame, with a little grain.
Picture CrateTexture() {
    constexpr int kSide = kCrateTextureSide;
    Picture picture(kSide, kSide, Rgb{});
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const bool frame = x < kFrameWidth || y < kFrameWidth || x >= kSide - kFrameWidth || y >= kSide - kFrameWidth;
            const bool seam = x % kPlankWidth == 0;
            const double grain = 0.08 * std::sin(y * 0.9 + (x / kPlankWidth) * 2.1);
            Rgb wood = frame ? Rgb{150, 96, 52} : Rgb{206, 150, 88};
            if (seam && !frame) wood = {120, 78, 40};
            picture.Set(x, y, velmora_data::Scale(wood, 1 + grain));
        }
    return picture;
}

namespace {

// A unit sphere, smooth: its normals are its positions.
struct Ball {
    std::vector<float> positions;
    std::vector<uint16_t> indices;
};

Ball MakeBall() {
    Ball ball;
    for (int stack = 0; stack <= kBallStacks; ++stack)
        for (int slice = 0; slice <= kBallSlices; ++slice) {
            const double a = kPi * stack / kBallStacks, b = 2 * kPi * slice / kBallSlices;
            ball.positions.insert(ball.positions.end(), {float(std::sin(a) * std::cos(b)), float(std::cos(a)),
                                                         float(-std::sin(a) * std::sin(b))});
        }
    auto at = [](int stack, int slice) { return uint16_t(stack * (kBallSlices + 1) + slice); };
    // At the poles one of a cell's two triangles has no area and is left out.
    for (int stack = 0; stack < kBallStacks; ++stack)
        for (int slice = 0; slice < kBallSlices; ++slice) {
            if (stack > 0)
                ball.indices.insert(ball.indices.end(), {at(stack, slice), at(stack + 1, slice + 1), at(stack, slice + 1)});
            if (stack < kBallStacks - 1)
                ball.indices.insert(ball.indices.end(), {at(stack, slice), at(stack + 1, slice), at(stack + 1, slice + 1)});
        }
    return ball;
}

}  // namespace

std::vector<uint8_t> BallBuffer() {
    const Ball ball = MakeBall();
    std::vector<uint8_t> buffer;
    Append(buffer, ball.positions);
    Append(buffer, ball.indices);
    return buffer;
}

std::vector<uint8_t> BallGltf() {
    const Ball ball = MakeBall();
    const size_t positionBytes = ball.positions.size() * sizeof(float);
    const size_t indexBytes = ball.indices.size() * sizeof(uint16_t);
    const std::string json =
        R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],)"
        R"("meshes":[{"primitives":[{"attributes":{"POSITION":0,"NORMAL":0},"indices":1}]}],)"
        R"("buffers":[{"byteLength":)" + std::to_string(positionBytes + indexBytes) + R"(,"uri":"ball.bin"}],)"
        R"("bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":)" + std::to_string(positionBytes) +
        R"(},{"buffer":0,"byteOffset":)" + std::to_string(positionBytes) + R"(,"byteLength":)" +
        std::to_string(indexBytes) + R"(}],)"
        R"("accessors":[{"bufferView":0,"componentType":5126,"count":)" + std::to_string(ball.positions.size() / 3) +
        R"(,"type":"VEC3","min":[-1,-1,-1],"max":[1,1,1]},)"
        R"({"bufferView":1,"componentType":5123,"count":)" + std::to_string(ball.indices.size()) +
        R"(,"type":"SCALAR"}]})";
    return Bytes(json);
}

// A level floor facing up, its near edge at z = 0; split into cells so that the light, worked
// out at the corners, varies across it.
std::vector<uint8_t> FloorObj() {
    std::string text = "vn 0 1 0\n";
    for (int row = 0; row <= kFloorRows; ++row)
        for (int column = 0; column <= kFloorColumns; ++column)
            text += Line("v %.2f 0 %.2f\n", -kFloorWidth / 2 + kFloorWidth * column / kFloorColumns,
                         -kFloorDepth * row / kFloorRows);
    auto at = [](int row, int column) { return std::to_string(row * (kFloorColumns + 1) + column + 1) + "//1"; };
    for (int row = 0; row < kFloorRows; ++row)
        for (int column = 0; column < kFloorColumns; ++column)
            text += "f " + at(row, column) + " " + at(row, column + 1) + " " + at(row + 1, column + 1) + " " +
                    at(row + 1, column) + "\n";
    return Bytes(text);
}

}  // namespace example_data
