// The scene's pixels, read back from a real GL context: lighting by Lambert's law, fog at known
// depths, depth order, textures from the model and from sprites, the camera's projection, and
// 2D drawn over 3D with the 2D state untouched.
#include <GL/gl.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "core/frame.h"
#include "gfx2d/frame_reuse.h"
#include "gfx2d/image_saving.h"
#include "render/lent_gl_state_c.h"
#include "scene_fixture.h"

namespace kestrel::test {
namespace {

constexpr int kCentre = 32;
// Lighting and fog are computed in floating point and stored in 8 bits: 3 levels cover both
// roundings.
constexpr int kShadeTolerance = 3;
// Linear filtering a few pixels from a texel's centre mixes in a little of its neighbour.
constexpr int kTexelTolerance = 24;

class SceneDrawing : public SceneWindow {
protected:
    void ExpectTexel(int x, int y, uint32_t colour) const {
        uint32_t pixel = Rgb(x, y);
        for (int shift : {16, 8, 0})
            EXPECT_NEAR(int(pixel >> shift) & 255, int(colour >> shift) & 255, kTexelTolerance)
                << "at " << x << "," << y << std::hex << " got " << pixel << " want " << colour;
    }
    // The square spans 44 pixels about the centre; its quadrants' middles lie 11 out.
    void ExpectQuadrants(uint32_t topLeft, uint32_t topRight, uint32_t bottomLeft, uint32_t bottomRight) const {
        const int d = 11;
        ExpectTexel(kCentre - d, kCentre - d, topLeft);
        ExpectTexel(kCentre + d, kCentre - d, topRight);
        ExpectTexel(kCentre - d, kCentre + d, bottomLeft);
        ExpectTexel(kCentre + d, kCentre + d, bottomRight);
    }
};

struct LambertCase {
    double lightDegrees;   // angle between the light's direction and the face's normal (+z)
    double turnY, scaleX;  // the cube turned a full turn or scaled: the face's normal is still +z
    uint32_t colour;
};

TEST_F(SceneDrawing, LitFaceFollowsLambertsLaw) {
    ASSERT_EQ(Load("cube.obj", BoxObj(), 0), 1);
    const int ambient = 26;
    const LambertCase cases[] = {
        {0, 0, 1, 0xFFFFFF},  {30, 0, 1, 0xFFFFFF}, {60, 0, 1, 0xFFFFFF},  {80, 0, 1, 0xFFFFFF},
        {100, 0, 1, 0xFFFFFF}, {60, 360, 1, 0xFFFFFF}, {45, 0, 2.5, 0xFFFFFF}, {60, 0, 1, 0xFF8040},
    };
    SetCamera(0, 0, 5, 0, 0, 0);
    SetAmbientLight(Grey(ambient));
    for (const LambertCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "light at " << c.lightDegrees << " degrees, turn " << c.turnY
                                        << ", scale " << c.scaleX << ", colour " << std::hex << c.colour);
        Restart();
        double a = c.lightDegrees * std::numbers::pi / 180;
        SetLight(0, 1, std::sin(a), 0, std::cos(a), Grey(255));
        PlaceObject(0, 0, 0, 0, 0);
        TurnObject(0, 0, c.turnY, 0);
        ScaleObject(0, c.scaleX, 1, 1);
        ColourObject(0, Packed(c.colour), 1);
        DrawObject(0);
        double lit = ambient / 255.0 + std::max(0.0, std::cos(a));
        uint32_t pixel = Rgb(kCentre, kCentre);
        int channels[3] = {Red(pixel), Green(pixel), Blue(pixel)};
        for (int k = 0; k < 3; ++k) {
            double surface = ((c.colour >> (16 - 8 * k)) & 255) / 255.0;
            EXPECT_NEAR(channels[k], std::min(255.0, 255 * surface * lit), kShadeTolerance) << "channel " << k;
        }
    }
}

TEST_F(SceneDrawing, EveryLightAddsAndAmbientAloneLightsBackFaces) {
    ASSERT_EQ(Load("cube.obj", BoxObj(), 0), 1);
    SetCamera(0, 0, 5, 0, 0, 0);
    SetAmbientLight(Grey(20));
    PlaceObject(0, 0, 0, 0, 0);
    SetLight(0, 1, 0, 0, 1, Packed(0x400000));  // red from the front
    SetLight(7, 2, 0, 0, 50, Packed(0x004000));  // green from a point far in front
    SetLight(3, 1, 0, 0, -1, Grey(255));         // white from behind: no part in the front face
    DrawObject(0);
    EXPECT_NEAR(Red(Rgb(kCentre, kCentre)), 20 + 64, kShadeTolerance);
    EXPECT_NEAR(Green(Rgb(kCentre, kCentre)), 20 + 64, kShadeTolerance);
    EXPECT_NEAR(Blue(Rgb(kCentre, kCentre)), 20, kShadeTolerance);
}

TEST_F(SceneDrawing, FogCoversByDepth) {
    ASSERT_EQ(Load("quad.obj", QuadObj(), 0), 1);
    SetCamera(0, 0, 0, 0, 0, -1);
    SetCameraLens(60, 0.5, 100);
    struct FogCase {
        int mode;
        double start, end, depth, fogShare;
    };
    const FogCase cases[] = {
        {1, 2, 10, 2, 0},    {1, 2, 10, 4, 0.25},  {1, 2, 10, 8, 0.75},       {1, 2, 10, 10, 1},
        {1, 2, 10, 30, 1},   {2, 0, 4, 4, 1 - std::exp(-1.0)}, {2, 0, 4, 1, 1 - std::exp(-0.25)},
        {0, 2, 10, 8, 0},
    };
    for (const FogCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " depth " << c.depth);
        Restart();
        SetFog(c.mode, Packed(0x0000FF), c.start, c.end);
        PlaceObject(0, 0, 0, 0, -c.depth);
        ScaleObject(0, c.depth, c.depth, 1);  // fills the centre at every depth
        DrawObject(0);
        uint32_t pixel = Rgb(kCentre, kCentre);
        EXPECT_NEAR(Red(pixel), 255 * (1 - c.fogShare), kShadeTolerance);
        EXPECT_NEAR(Blue(pixel), 255, kShadeTolerance);
    }
}

TEST_F(SceneDrawing, NearerMeshWinsWhateverTheOrder) {
    ASSERT_EQ(Load("quad.obj", QuadObj(), 0), 1);
    ASSERT_EQ(Load("cube.obj", BoxObj(), 1), 1);
    SetCamera(0, 0, 5, 0, 0, 0);
    PlaceObject(1, 0, 0, 0, 0);      // far red square
    ColourObject(1, Packed(0xFF0000), 1);
    PlaceObject(2, 1, 0, 0, 1);      // near green cube
    ColourObject(2, Packed(0x00FF00), 1);
    for (bool nearFirst : {false, true}) {
        SCOPED_TRACE(nearFirst ? "near first" : "far first");
        Restart();
        DrawObject(nearFirst ? 2 : 1);
        DrawObject(nearFirst ? 1 : 2);
        EXPECT_EQ(Rgb(kCentre, kCentre), 0x00FF00u);
        EXPECT_EQ(Rgb(kCentre + 9, kCentre), 0xFF0000u);  // the square around the cube
    }
    // A new frame starts its depth afresh: the far square alone shows.
    ClearSceneDepth();
    DrawObject(1);
    EXPECT_EQ(Rgb(kCentre, kCentre), 0xFF0000u);
}

const std::vector<uint32_t> kTexels = {0xFF0000FF, 0x00FF00FF, 0x0000FFFF, 0xFFFFFFFF};

TEST_F(SceneDrawing, TexturedQuadShowsItsTexels) {
    WriteFile(dir.File("skin.png"), PngFile(2, 2, kTexels));
    WriteFile(dir.File("quad.mtl"), "newmtl skin\nKd 1 1 1\nmap_Kd skin.png\n");
    const std::pair<const char*, std::string> models[] = {{"quad.obj", QuadObj("quad.mtl")},
                                                          {"quad.gltf", QuadGltf("skin.png")}};
    SetCamera(0, 0, 2.5, 0, 0, 0);
    for (const auto& [name, content] : models) {
        SCOPED_TRACE(name);
        ASSERT_EQ(Load(name, content, 0), 1);
        Restart();
        PlaceObject(0, 0, 0, 0, 0);
        DrawObject(0);
        ExpectQuadrants(0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF);
    }
}

TEST_F(SceneDrawing, SpritePictureReplacesTheMeshTexture) {
    ASSERT_EQ(Load("quad.obj", QuadObj(), 0), 1);
    MakeSprite(5, 2, 2, kTexels);
    MakeSprite(6, 3, 2, {0xFF0000FF, 0xFF0000FF, 0x00FF00FF, 0x0000FFFF, 0x0000FFFF, 0xFFFFFFFF});
    SetCamera(0, 0, 2.5, 0, 0, 0);
    PlaceObject(0, 0, 0, 0, 0);
    SetMeshSprite(0, 5);
    DrawObject(0);
    ExpectQuadrants(0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF);
    // Three texels across in a texture of four: only the picture's part is stretched over it.
    Restart();
    SetMeshSprite(0, 6);
    DrawObject(0);
    ExpectTexel(kCentre, kCentre - 11, 0xFF0000);
    ExpectTexel(kCentre + 15, kCentre - 11, 0x00FF00);
    ExpectTexel(kCentre, kCentre + 11, 0x0000FF);
    ExpectTexel(kCentre + 15, kCentre + 11, 0xFFFFFF);
    // An empty sprite slot: drawn untextured in the object's colour.
    Restart();
    SetMeshSprite(0, 9);
    ColourObject(0, Packed(0x808080), 1);
    DrawObject(0);
    EXPECT_EQ(Rgb(kCentre, kCentre), 0x808080u);
}

// What binds another texture between two objects must not leave it to the second one.
TEST_F(SceneDrawing, TexturesBoundBetweenObjectsDoNotStick) {
    ASSERT_EQ(Load("quad.obj", QuadObj(), 0), 1);
    MakeSprite(5, 2, 2, kTexels);
    MakeSprite(6, 1, 1, {0x808080FF});
    SetMeshSprite(0, 5);
    SetCamera(0, 0, 2.5, 0, 0, 0);
    PlaceObject(0, 0, 0, 0, 0);
    const std::pair<const char*, std::function<void()>> between[] = {
        {"saving a sprite without a colour key (nothing drawn to probe it)",
         [&] {
             Sprites().spriteColourKey = kNoColourKey;
             SaveSprite(dir.File("six.bmp").c_str(), 6);
         }},
        {"drawing a sprite", [] { DrawSprite(6, -10, -10); }},
    };
    for (const auto& [name, action] : between) {
        SCOPED_TRACE(name);
        Restart();
        DrawObject(0);
        action();
        Restart();
        DrawObject(0);
        ExpectQuadrants(0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF);
    }
}

TEST_F(SceneDrawing, CameraPutsWorldPointsOnKnownPixels) {
    ASSERT_EQ(Load("cube.obj", BoxObj(0.5, 0.5, 0.5), 0), 1);
    ColourObject(0, Packed(0xFFFFFF), 1);
    struct CameraCase {
        const char* name;
        void (*set)();
        double x, y, z;   // the world point
        int px, py;       // its pixel
    };
    // A 90 degree lens: at distance 10 the window's half side spans 10 units over 32 pixels.
    const CameraCase cases[] = {
        {"look at", [] { SetCamera(0, 0, 10, 0, 0, 0); }, 5, 5, 0, 48, 16},
        {"look at", [] { SetCamera(0, 0, 10, 0, 0, 0); }, -7.5, -2.5, 0, 8, 40},
        {"from the side", [] { SetCamera(10, 0, 0, 0, 0, 0); }, 0, 5, 5, 16, 16},
        {"yaw 90", [] { SetCameraAngles(0, 0, 0, 90, 0); }, -10, 5, 0, 32, 16},
        {"pitch down 90", [] { SetCameraAngles(0, 10, 0, 0, -90); }, 5, 0, 0, 48, 32},
    };
    for (const CameraCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " point " << c.x << "," << c.y << "," << c.z);
        Restart();
        c.set();
        SetCameraLens(90, 1, 100);
        PlaceObject(0, 0, c.x, c.y, c.z);
        DrawObject(0);
        EXPECT_EQ(Rgb(c.px, c.py), 0xFFFFFFu);
        for (auto [dx, dy] : {std::pair{-3, 0}, {3, 0}, {0, -3}, {0, 3}})
            EXPECT_EQ(Rgb(c.px + dx, c.py + dy), 0u) << "beside, " << dx << "," << dy;
    }
}

struct GlSnapshot {
    double projection[16], modelview[16], texture[16], colour[4];
    int viewport[4], binding, matrixMode, blendSource, blendDestination, depthMask, shadeModel;
    bool enabled[10];
    bool operator==(const GlSnapshot&) const = default;
};

GlSnapshot Snapshot() {
    GlSnapshot s{};
    glGetDoublev(GL_PROJECTION_MATRIX, s.projection);
    glGetDoublev(GL_MODELVIEW_MATRIX, s.modelview);
    glGetDoublev(GL_TEXTURE_MATRIX, s.texture);
    glGetDoublev(GL_CURRENT_COLOR, s.colour);
    glGetIntegerv(GL_VIEWPORT, s.viewport);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.binding);
    glGetIntegerv(GL_MATRIX_MODE, &s.matrixMode);
    glGetIntegerv(GL_BLEND_SRC, &s.blendSource);
    glGetIntegerv(GL_BLEND_DST, &s.blendDestination);
    glGetIntegerv(GL_DEPTH_WRITEMASK, &s.depthMask);
    glGetIntegerv(GL_SHADE_MODEL, &s.shadeModel);
    const GLenum caps[10] = {GL_DEPTH_TEST, GL_LIGHTING, GL_FOG, GL_BLEND, GL_CULL_FACE, GL_TEXTURE_2D,
                             GL_ALPHA_TEST, GL_NORMALIZE, GL_COLOR_MATERIAL, GL_LIGHT0};
    for (int i = 0; i < 10; ++i) s.enabled[i] = glIsEnabled(caps[i]);
    return s;
}

TEST_F(SceneDrawing, TwoDDrawnAfterThreeDLandsOnTopWithItsOwnState) {
    ASSERT_EQ(Load("quad.obj", QuadObj(), 0), 1);
    SolidSprite(1, 4, 4, 0x20C040FF);
    SetViewport(8, 8, 48, 48);
    SetAlphaMode(-0.5);
    DrawSprite(1, 0, 0);  // binds the sprite and leaves 2D state to compare
    GlSnapshot before = Snapshot();
    SetCamera(0, 0, 3, 0, 0, 0);
    SetLight(0, 1, 0, 0, 1, Grey(255));
    SetFog(1, Grey(0), 1, 50);
    PlaceObject(0, 0, 0, 0, 0);
    ColourObject(0, Packed(0xFF0000), 0.75);
    DrawObject(0);
    ReclaimGlState();  // what any 2D drawing does first
    EXPECT_TRUE(Snapshot() == before) << "the 2D state changed";
    Restart();
    DrawObject(0);
    SetAlphaMode(0);
    DrawRect(20, 20, 8, 8, Packed(0x00FF00));  // viewport pixels: window 28 .. 35
    EXPECT_EQ(Rgb(30, 30), 0x00FF00u);
    // The square beside it: red, lit fully, at alpha 0.75 and fogged a little at distance 3.
    EXPECT_NEAR(Red(Rgb(38, 30)), 255 * 0.75 * (50 - 3) / (50 - 1), kShadeTolerance);
    DrawSprite(1, 30, 30);
    EXPECT_EQ(Rgb(38, 38), 0x20C040u);
    EXPECT_EQ(Rgb(41, 41), 0x20C040u);
}

// 3D is never recorded: a frame that draws it is always shown, with what 2D recorded before it
// underneath and what 2D drew after it on top.
TEST_F(SceneDrawing, WithFrameReuseEveryFrameDrawing3DIsShown) {
    ASSERT_EQ(Load("quad.obj", QuadObj(), 0), 1);
    SetCamera(0, 0, 3, 0, 0, 0);
    PlaceObject(0, 0, 0, 0, 0);
    ColourObject(0, Packed(0xFF0000), 1);
    SetFrameReuse(1);
    PresentFrame();
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        unsigned long long swaps = platform::WindowSwapCount();
        DrawRect(0, 0, kSide, kSide, Packed(0x00FF00));
        DrawObject(0);
        DrawRect(30, 30, 4, 4, Packed(0x0000FF));
        EXPECT_EQ(GetPixel(4, 4), Packed(0x00FF00));
        EXPECT_EQ(GetPixel(kCentre - 10, kCentre), Packed(0xFF0000));
        EXPECT_EQ(GetPixel(31, 31), Packed(0x0000FF));
        PresentFrame();
        EXPECT_NE(platform::WindowSwapCount(), swaps);
    }
    SetFrameReuse(0);
}

// Objects drawn one after another share their saved 2D state: 2D drawn between two of them must
// still land over the first and under the second, whether it is recorded or drawn at once.
TEST_F(SceneDrawing, TwoDBetweenTwoObjectsLiesBetweenThem) {
    ASSERT_EQ(Load("quad.obj", QuadObj(), 0), 1);
    SetCamera(0, 0, 3, 0, 0, 0);
    PlaceObject(0, 0, 0, 0, 0);
    ColourObject(0, Packed(0xFF0000), 1);
    PlaceObject(1, 0, 0, 0, 0.5);
    ScaleObject(1, 0.25, 0.25, 1);  // about 11 pixels across
    ColourObject(1, Packed(0x0000FF), 1);
    for (int reuse : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "frame reuse " << reuse);
        SetFrameReuse(reuse);
        PresentFrame();
        DrawObject(0);
        DrawRect(20, 20, 24, 24, Packed(0x00FF00));
        DrawObject(1);
        EXPECT_EQ(GetPixel(kCentre, kCentre), Packed(0x0000FF));
        EXPECT_EQ(GetPixel(22, 22), Packed(0x00FF00));
        EXPECT_EQ(GetPixel(16, kCentre), Packed(0xFF0000));
    }
    SetFrameReuse(0);
}

TEST_F(SceneDrawing, NothingDrawsWithoutAMeshOrOutOfRange) {
    SetCamera(0, 0, 5, 0, 0, 0);
    PlaceObject(0, 3, 0, 0, 0);   // slot 3 empty
    DrawObject(0);
    DrawObject(-1);
    DrawObject(kSceneObjects);
    DrawObject(std::nan(""));
    EXPECT_EQ(Rgb(kCentre, kCentre), 0u);
}

}  // namespace
}  // namespace kestrel::test
