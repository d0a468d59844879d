// 3D scene internals: mesh slots, objects, camera, lights and fog in one state (the slots exist
// from start-up to the end only, so that a program that never starts the scene pays nothing for
// them), the model import, the matrices shared by drawing and picking, and the links the core
// installs (the scene stands beside the 2D family and reaches its sprite textures and frame
// record only through them).
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "codecs/image_codecs_c.h"

namespace kestrel {

constexpr int kMeshSlots = 1024;
constexpr int kSceneObjects = 4096;
constexpr int kSceneLights = 8;
constexpr size_t kMaxMeshVertices = 1000000;
constexpr size_t kMaxMeshTriangles = 2000000;
constexpr int kMaxMeshTextureSide = 4096;
constexpr size_t kMaxModelFileBytes = size_t(64) << 20;
constexpr double kRadiansPerDegree = std::numbers::pi / 180;

using Vec3 = std::array<double, 3>;
using Mat4 = std::array<double, 16>;  // column-major, as OpenGL takes it

struct Mesh {
    std::vector<float> positions;   // x, y, z per vertex
    std::vector<float> normals;     // x, y, z per vertex
    std::vector<float> uvs;         // u, v per vertex (v up); empty when the model has none
    std::vector<uint32_t> indices;  // three per triangle
    Vec3 boundsMin{}, boundsMax{};
    ImageBuffer picture;            // its own texture, rows top first; empty = none
    uint32_t texture = 0;           // the picture uploaded; 0 until first drawn
    int sprite = -1;                // sprite slot whose picture it wears; -1 = its own

    bool Empty() const { return indices.empty(); }
    size_t Triangles() const { return indices.size() / 3; }
};

struct SceneObject {
    int mesh = -1;
    Vec3 position{};
    Vec3 angles{};                  // degrees about x, then y, then z
    Vec3 scale{1, 1, 1};
    float colour[4] = {1, 1, 1, 1};
    Mat4 drawnMatrix{};             // model matrix of its last drawing
    int drawnMesh = -1;
    uint64_t drawnFrame = 0;        // 0 = never drawn
};

struct Camera {
    Vec3 eye{0, 0, 10};
    Vec3 target{0, 0, 0};
    double fieldOfView = 60;        // vertical, degrees
    double nearZ = 0.1;
    double farZ = 1000;
};

struct SceneLight {
    int kind = 0;                   // 0 off, 1 directional, 2 point
    Vec3 where{};
    float colour[4] = {1, 1, 1, 1};
};

struct SceneFog {
    int mode = 0;                   // 0 off, 1 linear, 2 exponential
    float colour[4] = {0, 0, 0, 1};
    double start = 0, end = 1;
};

// Where the last frame's 3D was drawn, for picking.
struct DrawnView {
    Camera camera;
    int viewport[4] = {0, 0, 0, 0};  // GL viewport: x, y from the bottom, width, height
    int screenHeight = 0;
    uint64_t frame = 0;              // 0 = nothing drawn yet
};

struct SceneHit {
    double distance = -1;
    Vec3 point{};
};

// What the core hands the scene: a sprite slot's texture and the frame record's notice.
struct SpriteTexture {
    uint32_t texture = 0;
    double coveredU = 1, coveredV = 1;  // the part of the texture the picture covers
};
struct SceneLinks {
    bool (*spriteTexture)(int slot, SpriteTexture& texture) = nullptr;
    void (*drawingImmediately)() = nullptr;  // 3D is never recorded: the frame counts as changed
};

// A run of 3D drawing: objects drawn one after another with no other GL use between them. The
// 2D state is saved once at its first object and lent to the run (render/lent_gl_state_c.h);
// camera, lights and fog are set once and again only when changed during the run.
struct SceneRun {
    bool active = false;
    uint64_t settingsSeen = 0;       // the settings generation the run has set up
    int viewport[4] = {0, 0, 0, 0};
    Mat4 view{};
    SpriteTexture texture{0, 0, 0};  // bound by the run, with the texture matrix's scale; none yet
    const float* positions = nullptr;  // the arrays given to GL
    const float* normals = nullptr;
    const float* uvs = nullptr;

    void ForgetTexture() { texture = {0, 0, 0}; }  // another binding was made: the next binds again
};

struct SceneState {
    std::vector<Mesh> meshes;           // kMeshSlots from start-up to the end; none before
    std::vector<SceneObject> objects;   // kSceneObjects likewise
    Camera camera;
    SceneLight lights[kSceneLights];
    float ambient[4] = {0.2f, 0.2f, 0.2f, 1};
    SceneFog fog;
    DrawnView drawn;
    SceneHit lastHit;
    bool depthCleared = false;       // this frame's first 3D drawing cleared the depth buffer
    uint64_t depthFrame = 0;         // the frame that cleared it
    uint64_t settingsGeneration = 1; // counts changes of the camera, lights and fog
    SceneRun run;
    SceneLinks links;
};

SceneState& Scene();

void StartScene();                      // start-up: every slot empty, camera and lights reset
void ReleaseScene();                    // ending: the slots freed; commands find none until a start
void ReleaseSceneWithWindow(bool glUsable);  // the textures go with the window
void InstallSceneLinks(const SceneLinks& links);
// Ends a run of 3D drawing, the 2D state put back when `restore` (else its context is gone).
void EndSceneRun(bool restore);

bool MeshSlotFromNumber(double number, int& slot);
bool ObjectFromNumber(double number, int& object);

// Model import: false (and an empty mesh) for a damaged file, one over the limits or one of a
// format other than OBJ and glTF 2.0; the content decides the format (glTF is JSON or binary
// glTF, anything else is read as OBJ). `textureFolder` prefixes the names of texture files.
bool MeshFromFile(const std::string& nativePath, const std::string& textureFolder, Mesh& mesh);
// From bytes in memory. External files (materials, buffers, textures) are not read.
bool MeshFromMemory(const uint8_t* data, size_t size, Mesh& mesh);
// OBJ text; with `nativePath` its MTL is read from the same folder, and with `textureFolder` the
// first diffuse texture it names is loaded.
bool MeshFromObj(const char* text, size_t size, const std::string* nativePath, const std::string* textureFolder,
                 Mesh& mesh);
// Shared by both readers: the bounds (false when a position is not finite), and a texture
// file found by the data-file look-up (false and an empty picture when missing, damaged or
// larger than kMaxMeshTextureSide).
bool SetMeshBounds(Mesh& mesh);
bool LoadMeshTexture(const std::string& name, ImageBuffer& picture);

inline double Dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline Vec3 Minus(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline Vec3 Normalised(const Vec3& v) {
    double length = std::sqrt(Dot(v, v));
    if (!(length > 0)) return {0, 0, 0};
    return {v[0] / length, v[1] / length, v[2] / length};
}

// Matrices.
Mat4 IdentityMatrix();
Mat4 Multiply(const Mat4& a, const Mat4& b);
Mat4 ObjectMatrix(const SceneObject& object);
Mat4 ViewMatrix(const Camera& camera);
Mat4 ProjectionMatrix(const Camera& camera, double aspect);
Vec3 Transform(const Mat4& m, const Vec3& p);        // a point
Vec3 TransformDirection(const Mat4& m, const Vec3& d);
bool Invert(const Mat4& m, Mat4& inverse);
// The camera's basis: forward, right and up, each of length 1.
void CameraBasis(const Camera& camera, Vec3& forward, Vec3& right, Vec3& up);

// The parameter t >= 0 at which origin + t * direction crosses the triangle a b c, or -1.
double RayTriangle(const Vec3& origin, const Vec3& direction, const Vec3& a, const Vec3& b,
                   const Vec3& c);
// The nearest crossing (t >= 0) of origin + t * direction with a mesh's triangles under a model
// matrix; -1 when none. `point` is the world point.
double RayMeshDistance(const Mesh& mesh, const Mat4& model, const Vec3& origin,
                       const Vec3& direction, Vec3& point);

}  // namespace kestrel
