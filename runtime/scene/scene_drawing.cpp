// Drawing the scene: objects, the camera, lights and fog on OpenGL's fixed-function pipeline.
//
// Every object is drawn at once. The first of a run of objects pushes the whole GL state
// (attributes, client arrays, the three matrices) and sets the 3D state; the objects after it
// change only what differs between objects. The pushed state is lent out and popped by whatever
// uses GL next (render/lent_gl_state_c.h), so 2D drawing finds its state exactly as it was,
// while a run of many objects pays for one push and pop instead of one each. The frame record
// is told (3D is never recorded), so a frame that draws 3D always counts as changed. The depth
// buffer is cleared by the first 3D drawing of each frame: 2D drawing never writes depth, so
// what the scene tests against is its own.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "base/numbers_c.h"
#include "platform/window.h"
#include "render/gl_functions_c.h"
#include "render/lent_gl_state_c.h"
#include "render/renderer_c.h"
#include "scene/scene.h"
#include "scene/scene_c.h"

namespace kestrel {

namespace {

constexpr double kMinFieldOfView = 1, kMaxFieldOfView = 179;
constexpr double kMinNearZ = 1e-4;

void UnpackColour(double colour, float rgb[3]) {
    int packed = TruncateClampedToInt(colour);
    rgb[0] = float(packed & 255) / 255;
    rgb[1] = float((packed >> 8) & 255) / 255;
    rgb[2] = float((packed >> 16) & 255) / 255;
}

SceneObject* ObjectAt(double number) {
    int index = 0;
    return ObjectFromNumber(number, index) ? &Scene().objects[size_t(index)] : nullptr;
}

bool AllFinite(std::initializer_list<double> numbers) {
    return std::all_of(numbers.begin(), numbers.end(), [](double n) { return std::isfinite(n); });
}

uint64_t CurrentFrame() { return platform::WindowSwapCount() + 1; }

int DrawableHeight() {
    if (Renderer) return Renderer->screenHeight;
    int width = 0, height = 0;
    platform::WindowGetSize(&width, &height);
    return height;
}

// The mesh's own picture, uploaded bottom row first so that v runs up as in the model.
void UploadOwnTexture(Mesh& mesh) {
    const ImageBuffer& picture = mesh.picture;
    std::vector<uint8_t> rows(size_t(picture.width) * picture.height * 4);
    size_t rowBytes = size_t(picture.width) * 4;
    for (int y = 0; y < picture.height; ++y)
        std::copy_n(picture.Row(picture.height - 1 - y), rowBytes, rows.data() + size_t(y) * rowBytes);
    glGenTextures(1, &mesh.texture);
    glBindTexture(GL_TEXTURE_2D, mesh.texture);
    Scene().run.ForgetTexture();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, picture.width, picture.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 rows.data());
}

// The texture the mesh is drawn with and the part of it its picture covers; false when it is
// drawn untextured.
bool MeshTexture(Mesh& mesh, const SceneLinks& links, SpriteTexture& use) {
    if (mesh.uvs.empty()) return false;
    if (mesh.sprite >= 0) return links.spriteTexture && links.spriteTexture(mesh.sprite, use) && use.texture != 0;
    if (mesh.picture.width == 0) return false;
    if (mesh.texture == 0) UploadOwnTexture(mesh);
    use = {mesh.texture, 1, 1};
    return true;
}

// Binds the texture and scales u and v to the covered part, unless the run has them so already.
void BindTexture(SceneRun& run, const SpriteTexture& use) {
    const SpriteTexture& bound = run.texture;
    if (bound.texture == use.texture && bound.coveredU == use.coveredU && bound.coveredV == use.coveredV) return;
    glBindTexture(GL_TEXTURE_2D, use.texture);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glScaled(use.coveredU, use.coveredV, 1);
    run.texture = use;
}

// Lights are given in world space, so they are set with only the camera on the model view.
void SetUpLights(const SceneState& scene) {
    bool any = false;
    const float none[4] = {0, 0, 0, 1};
    for (int i = 0; i < kSceneLights; ++i) {
        const SceneLight& light = scene.lights[i];
        GLenum name = GL_LIGHT0 + GLenum(i);
        if (light.kind == 0) {
            glDisable(name);
            continue;
        }
        any = true;
        glEnable(name);
        float where[4] = {float(light.where[0]), float(light.where[1]), float(light.where[2]),
                          light.kind == 1 ? 0.0f : 1.0f};
        glLightfv(name, GL_POSITION, where);
        glLightfv(name, GL_DIFFUSE, light.colour);
        glLightfv(name, GL_AMBIENT, none);
        glLightfv(name, GL_SPECULAR, none);
        glLightf(name, GL_CONSTANT_ATTENUATION, 1);
        glLightf(name, GL_LINEAR_ATTENUATION, 0);
        glLightf(name, GL_QUADRATIC_ATTENUATION, 0);
        glLightf(name, GL_SPOT_CUTOFF, 180);
    }
    if (!any) {
        glDisable(GL_LIGHTING);
        return;
    }
    glEnable(GL_LIGHTING);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, scene.ambient);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_FALSE);
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, none);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, none);
    glEnable(GL_NORMALIZE);
}

void SetUpFog(const SceneFog& fog) {
    if (fog.mode == 0) {
        glDisable(GL_FOG);
        return;
    }
    glEnable(GL_FOG);
    glHint(GL_FOG_HINT, GL_NICEST);
    glFogfv(GL_FOG_COLOR, fog.colour);
    if (fog.mode == 1) {
        glFogi(GL_FOG_MODE, GL_LINEAR);
        glFogf(GL_FOG_START, float(fog.start));
        glFogf(GL_FOG_END, float(fog.end));
    } else {
        glFogi(GL_FOG_MODE, GL_EXP);
        glFogf(GL_FOG_DENSITY, float(1 / fog.end));
    }
}

void ClearDepthOncePerFrame(SceneState& scene) {
    uint64_t frame = CurrentFrame();
    if (scene.depthCleared && scene.depthFrame == frame) return;
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    scene.depthCleared = true;
    scene.depthFrame = frame;
}

// Only the first texture unit takes part; the second may have been left on by 2D bump mapping.
void UseFirstTextureUnitOnly() {
    const GlFunctions& gl = Gl();
    if (!gl.glActiveTextureARB) return;
    gl.glActiveTextureARB(GL_TEXTURE0 + 1);
    glDisable(GL_TEXTURE_2D);
    gl.glActiveTextureARB(GL_TEXTURE0);
    if (gl.glClientActiveTextureARB) gl.glClientActiveTextureARB(GL_TEXTURE0);
}

// The arrays are given again only when they moved: a run of objects of one mesh gives them once.
void DrawMeshArrays(SceneRun& run, const Mesh& mesh, bool textured) {
    if (run.positions != mesh.positions.data()) glVertexPointer(3, GL_FLOAT, 0, run.positions = mesh.positions.data());
    if (run.normals != mesh.normals.data()) glNormalPointer(GL_FLOAT, 0, run.normals = mesh.normals.data());
    if (textured) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        if (run.uvs != mesh.uvs.data()) glTexCoordPointer(2, GL_FLOAT, 0, run.uvs = mesh.uvs.data());
    } else {
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    glDrawElements(GL_TRIANGLES, GLsizei(mesh.indices.size()), GL_UNSIGNED_INT, mesh.indices.data());
}

void RecordDrawn(SceneState& scene, SceneObject& object, const Mat4& model) {
    uint64_t frame = CurrentFrame();
    object.drawnMatrix = model;
    object.drawnMesh = object.mesh;
    object.drawnFrame = frame;
    DrawnView& drawn = scene.drawn;
    drawn.camera = scene.camera;
    std::copy_n(scene.run.viewport, 4, drawn.viewport);
    drawn.screenHeight = DrawableHeight();
    drawn.frame = frame;
}

// Projection, camera, lights and fog, as they are now.
void ApplySettings(SceneState& scene) {
    SceneRun& run = scene.run;
    double aspect = run.viewport[3] > 0 ? double(run.viewport[2]) / run.viewport[3] : 1;
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(ProjectionMatrix(scene.camera, aspect).data());
    run.view = ViewMatrix(scene.camera);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(run.view.data());
    SetUpLights(scene);
    SetUpFog(scene.fog);
    run.settingsSeen = scene.settingsGeneration;
}

// Pops what BeginRun pushed: the lent state given back.
void GiveBack2DState() {
    Scene().run.active = false;
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopClientAttrib();
    glPopAttrib();
}

void BeginRun(SceneState& scene) {
    if (scene.links.drawingImmediately) scene.links.drawingImmediately();
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    LendGlState(GiveBack2DState);
    scene.run = SceneRun{};
    scene.run.active = true;

    glGetIntegerv(GL_VIEWPORT, scene.run.viewport);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0);
    glShadeModel(GL_SMOOTH);
    UseFirstTextureUnitOnly();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    ApplySettings(scene);
}

void DrawInRun(SceneState& scene, SceneObject& object, Mesh& mesh) {
    if (object.colour[3] < 1) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
    }
    SpriteTexture texture;
    bool textured = MeshTexture(mesh, scene.links, texture);
    if (textured) {
        BindTexture(scene.run, texture);
        glEnable(GL_TEXTURE_2D);
    } else {
        glDisable(GL_TEXTURE_2D);
    }
    Mat4 model = ObjectMatrix(object);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(scene.run.view.data());
    glMultMatrixd(model.data());
    glColor4fv(object.colour);
    DrawMeshArrays(scene.run, mesh, textured);
    RecordDrawn(scene, object, model);
}

}  // namespace

void PlaceObject(double number, double mesh, double x, double y, double z) {
    SceneObject* object = ObjectAt(number);
    if (!object || !AllFinite({x, y, z})) return;
    int slot = -1;
    object->mesh = MeshSlotFromNumber(mesh, slot) ? slot : -1;
    object->position = {x, y, z};
}

void TurnObject(double number, double angleX, double angleY, double angleZ) {
    SceneObject* object = ObjectAt(number);
    if (object && AllFinite({angleX, angleY, angleZ})) object->angles = {angleX, angleY, angleZ};
}

void ScaleObject(double number, double scaleX, double scaleY, double scaleZ) {
    SceneObject* object = ObjectAt(number);
    if (object && AllFinite({scaleX, scaleY, scaleZ})) object->scale = {scaleX, scaleY, scaleZ};
}

void ColourObject(double number, double colour, double alpha) {
    SceneObject* object = ObjectAt(number);
    if (!object) return;
    UnpackColour(colour, object->colour);
    object->colour[3] = alpha == alpha ? float(std::clamp(alpha, 0.0, 1.0)) : 1.0f;
}

void DrawObject(double number) {
    SceneObject* object = ObjectAt(number);
    if (!object || object->mesh < 0 || !platform::WindowIsOpen()) return;
    SceneState& scene = Scene();
    Mesh& mesh = scene.meshes[size_t(object->mesh)];
    if (mesh.Empty()) return;
    if (!scene.run.active) BeginRun(scene);
    else if (scene.run.settingsSeen != scene.settingsGeneration) ApplySettings(scene);
    ClearDepthOncePerFrame(scene);
    DrawInRun(scene, *object, mesh);
}

void ClearSceneDepth() { Scene().depthCleared = false; }

void EndSceneRun(bool restore) {
    if (!Scene().run.active) return;
    if (restore) {
        ReclaimGlState();
        return;
    }
    ForgetGlStateLoan();
    Scene().run.active = false;
}

void SetCamera(double x, double y, double z, double lookX, double lookY, double lookZ) {
    if (!AllFinite({x, y, z, lookX, lookY, lookZ}) || (x == lookX && y == lookY && z == lookZ)) return;
    Camera& camera = Scene().camera;
    ++Scene().settingsGeneration;
    camera.eye = {x, y, z};
    camera.target = {lookX, lookY, lookZ};
}

void SetCameraAngles(double x, double y, double z, double yaw, double pitch) {
    if (!AllFinite({x, y, z, yaw, pitch})) return;
    double a = yaw * kRadiansPerDegree, b = pitch * kRadiansPerDegree;
    SetCamera(x, y, z, x - std::sin(a) * std::cos(b), y + std::sin(b), z - std::cos(a) * std::cos(b));
}

void SetCameraLens(double fieldOfView, double nearZ, double farZ) {
    if (!AllFinite({fieldOfView, nearZ, farZ}) || nearZ < kMinNearZ || farZ <= nearZ) return;
    Camera& camera = Scene().camera;
    ++Scene().settingsGeneration;
    camera.fieldOfView = std::clamp(fieldOfView, kMinFieldOfView, kMaxFieldOfView);
    camera.nearZ = nearZ;
    camera.farZ = farZ;
}

void SetLight(double light, double kind, double x, double y, double z, double colour) {
    if (!(light > -1 && light < kSceneLights) || !AllFinite({x, y, z})) return;
    SceneLight& target = Scene().lights[int(light)];
    ++Scene().settingsGeneration;
    int k = TruncateClampedToInt(kind);
    target.kind = k == 1 || k == 2 ? k : 0;
    target.where = {x, y, z};
    if (target.kind == 1 && x == 0 && y == 0 && z == 0) target.kind = 0;
    UnpackColour(colour, target.colour);
}

void SetAmbientLight(double colour) {
    UnpackColour(colour, Scene().ambient);
    ++Scene().settingsGeneration;
}

void SetFog(double mode, double colour, double start, double end) {
    SceneFog& fog = Scene().fog;
    ++Scene().settingsGeneration;
    int m = TruncateClampedToInt(mode);
    bool usable = AllFinite({start, end}) && (m == 1 ? end > start : end > 0);
    fog.mode = (m == 1 || m == 2) && usable ? m : 0;
    UnpackColour(colour, fog.colour);
    fog.start = start;
    fog.end = end;
}

}  // namespace kestrel
