// 3D scene drawing: 200 lit, textured meshes of 992 triangles each (a sphere written as an OBJ
// file with a PNG texture and loaded by LoadMesh), drawn by DrawObject and, as the reference,
// by plain OpenGL vertex arrays from the same arrays with the same state (projection, camera,
// one directional light, ambient light, texture, depth test) set once per frame. A frame is
// clear, draw all, glFinish; frames of the two ways are interleaved and the medians compared,
// on the clock and in CPU time of the process (every thread, the rasteriser's too). Prints
// both costs and last `scene: ours/gl = R` from the clock.
// Run it under a display (xvfb-run -a).
#include <GL/gl.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "child_process.h"

#include "codecs/image_codecs_c.h"
#include "core/lifecycle_c.h"
#include "render/lent_gl_state_c.h"
#include "render/renderer_c.h"
#include "scene/scene.h"
#include "scene/scene_c.h"

using namespace kestrel;

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr int kMeshes = 200;
constexpr int kColumns = 20;
constexpr int kStacks = 16, kSlices = 31;  // 2 * 16 * 31 = 992 triangles
constexpr int kTextureSide = 64;
constexpr int kWarmFrames = 5;
constexpr int kFrames = 30;

using bench::Cost;
using bench::Now;

// A unit sphere with its own vertices along the seam, so that u runs 0 .. 1 once around.
std::string SphereObj() {
    std::string text = "mtllib sphere.mtl\nusemtl skin\n";
    for (int stack = 0; stack <= kStacks; ++stack)
        for (int slice = 0; slice <= kSlices; ++slice) {
            double a = std::numbers::pi * stack / kStacks, b = 2 * std::numbers::pi * slice / kSlices;
            double x = std::sin(a) * std::cos(b), y = std::cos(a), z = std::sin(a) * std::sin(b);
            char line[160];
            std::snprintf(line, sizeof line, "v %f %f %f\nvn %f %f %f\nvt %f %f\n", x, y, z, x, y, z,
                          double(slice) / kSlices, 1 - double(stack) / kStacks);
            text += line;
        }
    auto corner = [](int stack, int slice) { return std::to_string(stack * (kSlices + 1) + slice + 1); };
    auto vertex = [&](int stack, int slice) {
        std::string n = corner(stack, slice);
        return n + "/" + n + "/" + n;
    };
    for (int stack = 0; stack < kStacks; ++stack)
        for (int slice = 0; slice < kSlices; ++slice) {
            text += "f " + vertex(stack, slice) + " " + vertex(stack + 1, slice) + " " + vertex(stack + 1, slice + 1) + "\n";
            text += "f " + vertex(stack, slice) + " " + vertex(stack + 1, slice + 1) + " " + vertex(stack, slice + 1) + "\n";
        }
    return text;
}

std::vector<uint8_t> Checkerboard() {
    std::vector<uint8_t> rgba;
    for (int y = 0; y < kTextureSide; ++y)
        for (int x = 0; x < kTextureSide; ++x) {
            bool light = ((x / 8) + (y / 8)) % 2 == 0;
            rgba.insert(rgba.end(), {uint8_t(light ? 230 : 40), uint8_t(light ? 200 : 90), 120, 255});
        }
    return rgba;
}

void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

void PlaceAll() {
    for (int i = 0; i < kMeshes; ++i) {
        double x = (i % kColumns - kColumns / 2 + 0.5) * 2.2, y = (i / kColumns - 5 + 0.5) * 2.2;
        PlaceObject(i, 0, x, y, -20 - (i % 7));
        TurnObject(i, i * 7.0, i * 13.0, 0);
    }
}

// The reference: the same arrays, texture and state, set once, then a matrix and a draw per mesh.
struct Reference {
    GLuint texture = 0;

    void Upload(const std::vector<uint8_t>& rgba) {
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kTextureSide, kTextureSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    }

    void Draw(const Mesh& mesh) const {
        const SceneState& scene = Scene();
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadMatrixd(ProjectionMatrix(scene.camera, double(kWidth) / kHeight).data());
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadMatrixd(ViewMatrix(scene.camera).data());
        const SceneLight& light = scene.lights[0];
        float where[4] = {float(light.where[0]), float(light.where[1]), float(light.where[2]), 0};
        glLightfv(GL_LIGHT0, GL_POSITION, where);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, light.colour);
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, scene.ambient);
        glEnable(GL_LIGHT0);
        glEnable(GL_LIGHTING);
        glEnable(GL_COLOR_MATERIAL);
        glEnable(GL_NORMALIZE);
        glEnable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glShadeModel(GL_SMOOTH);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, mesh.positions.data());
        glNormalPointer(GL_FLOAT, 0, mesh.normals.data());
        glTexCoordPointer(2, GL_FLOAT, 0, mesh.uvs.data());
        glColor4f(1, 1, 1, 1);
        for (int i = 0; i < kMeshes; ++i) {
            glPushMatrix();
            glMultMatrixd(ObjectMatrix(scene.objects[size_t(i)]).data());
            glDrawElements(GL_TRIANGLES, GLsizei(mesh.indices.size()), GL_UNSIGNED_INT, mesh.indices.data());
            glPopMatrix();
        }
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopAttrib();
    }
};

// Ends with the 2D state given back, as the next 2D drawing or the end of the frame does.
void DrawOurs() {
    for (int i = 0; i < kMeshes; ++i) DrawObject(i);
    ReclaimGlState();
}

Cost TimeFrame(const std::function<void()>& draw) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glFinish();
    ClearSceneDepth();
    Cost start = Now();
    draw();
    glFinish();
    return Now() - start;
}

}  // namespace

int main() {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("kestrel_scene_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    LinkRuntimeFloors();
    Renderer = NewRenderer();
    if (!Renderer->CreateGLWindow(kWidth, kHeight, 0, 0, 0)) {
        std::fprintf(stderr, "no window for the runtime (run under xvfb-run -a)\n");
        return 1;
    }
    StartScene();
    std::vector<uint8_t> texels = Checkerboard(), png;
    EncodePngRgba(texels.data(), kTextureSide, kTextureSide, png);
    Write((dir / "skin.png").string(), std::string(png.begin(), png.end()));
    Write((dir / "sphere.mtl").string(), "newmtl skin\nmap_Kd skin.png\n");
    Write((dir / "sphere.obj").string(), SphereObj());
    if (LoadMesh((dir / "sphere.obj").string().c_str(), 0) != 1 || Scene().meshes[0].uvs.empty() ||
        Scene().meshes[0].picture.width != kTextureSide) {
        std::fprintf(stderr, "the sphere or its texture did not load\n");
        return 1;
    }
    std::printf("%d meshes of %.0f triangles\n", kMeshes, GetMeshTriangles(0));
    SetCamera(0, 0, 5, 0, 0, -20);
    SetCameraLens(60, 0.5, 200);
    SetLight(0, 1, 1, 2, 3, 0xFFFFFF);
    SetAmbientLight(0x333333);
    PlaceAll();
    Reference reference;
    reference.Upload(texels);

    for (int i = 0; i < kWarmFrames; ++i) {
        TimeFrame(DrawOurs);
        TimeFrame([&] { reference.Draw(Scene().meshes[0]); });
    }
    std::vector<double> oursWall, oursCpu, glWall, glCpu;
    for (int i = 0; i < kFrames; ++i) {
        Cost ours = TimeFrame(DrawOurs);
        Cost gl = TimeFrame([&] { reference.Draw(Scene().meshes[0]); });
        oursWall.push_back(ours.wall), oursCpu.push_back(ours.cpu);
        glWall.push_back(gl.wall), glCpu.push_back(gl.cpu);
    }
    double ourMs = bench::Median(oursWall), glMs = bench::Median(glWall);
    std::printf("frame: ours %.2f ms, gl %.2f ms (cpu: ours %.2f ms, gl %.2f ms, ratio %.2f)\n", ourMs, glMs,
                bench::Median(oursCpu), bench::Median(glCpu), bench::Median(oursCpu) / bench::Median(glCpu));
    std::printf("scene: ours/gl = %.2f\n", ourMs / glMs);
    glDeleteTextures(1, &reference.texture);
    delete Renderer;
    Renderer = nullptr;
    ReleaseScene();
    fs::remove_all(dir);
    return 0;
}
