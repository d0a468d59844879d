// Mesh slots: loading model files into them, what a game may ask of a loaded mesh, and the
// scene state's start, its release with the window and at the end.
#include <GL/gl.h>

#include <cmath>
#include <string>

#include "base/log.h"
#include "base/numbers_c.h"
#include "data/data_files_c.h"
#include "platform/window.h"
#include "scene/scene.h"
#include "scene/scene_c.h"

namespace kestrel {

namespace {

bool SlotInRange(double number, int count, int& slot) {
    if (!(number > -1 && number < count)) return false;  // NaN fails too
    slot = int(number);
    return true;
}

// The folder part of a game path, with its separator, or nothing.
std::string FolderOf(const std::string& path) {
    // Cuts at either separator: "models\ship.obj" gives "models\", and a bare name gives nothing.
    size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// Null for a slot out of range or empty; the pointer lasts until StartScene or ReleaseScene
// replaces the vectors.
const Mesh* LoadedMesh(double number) {
    int slot = 0;
    if (!MeshSlotFromNumber(number, slot) || Scene().meshes[size_t(slot)].Empty()) return nullptr;
    return &Scene().meshes[size_t(slot)];
}

// A name deleted while bound is bound no more.
void DeleteTexture(Mesh& mesh, bool glUsable) {
    if (mesh.texture != 0) Scene().run.ForgetTexture();
    // Without a usable context the name is only dropped.
    if (mesh.texture != 0 && glUsable) glDeleteTextures(1, &mesh.texture);
    mesh.texture = 0;
}

}  // namespace

SceneState& Scene() {
    // Never deleted, so it stays usable during static destruction at exit.
    static SceneState* state = new SceneState();
    return *state;
}

bool MeshSlotFromNumber(double number, int& slot) {
    return SlotInRange(number, int(Scene().meshes.size()), slot);
}
bool ObjectFromNumber(double number, int& object) {
    return SlotInRange(number, int(Scene().objects.size()), object);
}

void InstallSceneLinks(const SceneLinks& links) { Scene().links = links; }

// Ends the run without OpenGL calls, then resets everything but the links and fills every slot
// with an empty entry.
void StartScene() {
    EndSceneRun(false);
    SceneState& scene = Scene();
    SceneLinks links = scene.links;
    scene = SceneState{};
    scene.links = links;
    scene.meshes = std::vector<Mesh>(kMeshSlots);
    scene.objects = std::vector<SceneObject>(kSceneObjects);
}

void ReleaseScene() {
    // OpenGL is touched only while the window is open; swapping with empty vectors frees the
    // storage, after which every slot number is out of range.
    EndSceneRun(platform::WindowIsOpen());
    SceneState& scene = Scene();
    std::vector<Mesh>().swap(scene.meshes);
    std::vector<SceneObject>().swap(scene.objects);
}

// The context goes with the window, and the run's saved state with it.
void ReleaseSceneWithWindow(bool glUsable) {
    EndSceneRun(false);
    SceneState& scene = Scene();
    // Only texture names go; geometry and pictures stay in their slots.
    for (Mesh& mesh : scene.meshes) DeleteTexture(mesh, glUsable);
    scene.depthCleared = false;
}

double LoadMesh(const ValueString& path, double number) {
    int slot = 0;
    if (!MeshSlotFromNumber(number, slot)) return 0;
    // Cleared first, so a failed load leaves the slot empty.
    ClearMesh(number);
    std::string name = path.CStr(), nativePath;
    if (!ResolveDataFile(ImageShoebox, name.c_str(), nativePath)) return 0;
    Mesh& mesh = Scene().meshes[size_t(slot)];
    // Textures are looked up beside the game path: "models/ship.obj" gives "models/".
    if (MeshFromFile(nativePath, FolderOf(name), mesh)) return 1;
    AppendErrorLogLine(("Model refused: " + name + ": damaged, over the limits or not OBJ or glTF 2.0").c_str());
    return 0;
}

void ClearMesh(double number) {
    int slot = 0;
    if (!MeshSlotFromNumber(number, slot)) return;
    Mesh& mesh = Scene().meshes[size_t(slot)];
    // Any existing name is deleted through OpenGL.
    DeleteTexture(mesh, mesh.texture != 0);
    mesh = Mesh{};
}

double GetMeshTriangles(double number) {
    const Mesh* mesh = LoadedMesh(number);
    return mesh ? double(mesh->Triangles()) : 0;
}

void GetMeshSize(double number, double& width, double& height, double& depth) {
    width = height = depth = 0;
    // All three stay 0 for an empty or unknown slot.
    if (const Mesh* mesh = LoadedMesh(number)) {
        width = mesh->boundsMax[0] - mesh->boundsMin[0];
        height = mesh->boundsMax[1] - mesh->boundsMin[1];
        depth = mesh->boundsMax[2] - mesh->boundsMin[2];
    }
}

void GetMeshBounds(double number, double& minX, double& minY, double& minZ, double& maxX,
                   double& maxY, double& maxZ) {
    Vec3 low{}, high{};
    if (const Mesh* mesh = LoadedMesh(number)) {
        low = mesh->boundsMin;
        high = mesh->boundsMax;
    }
    // Both corners come out 0,0,0 without a mesh.
    minX = low[0], minY = low[1], minZ = low[2];
    maxX = high[0], maxY = high[1], maxZ = high[2];
}

void SetMeshSprite(double number, double sprite) {
    int slot = 0;
    if (!MeshSlotFromNumber(number, slot)) return;
    int picture = TruncateClampedToInt(sprite);
    // Any negative result is stored as -1, and an empty slot takes the setting too.
    Scene().meshes[size_t(slot)].sprite = picture >= 0 ? picture : -1;
}

}  // namespace kestrel
