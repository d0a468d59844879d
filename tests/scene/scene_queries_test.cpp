// Picking (a screen point to the nearest object the last frame drew there) and collision: rays
// against a mesh's triangles, and two objects by bounding spheres, boxes and triangles.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/window.h"
#include "scene_fixture.h"

namespace kestrel::test {
namespace {

// Used for both distances and hit coordinates.
constexpr double kDistanceTolerance = 1e-6;

class ScenePicking : public SceneWindow {};

TEST_F(ScenePicking, NearestObjectDrawnUnderThePoint) {
    ASSERT_EQ(Load("cube.obj", BoxObj(), 0), 1);
    // A 90 degree lens from z = 10: a unit at distance 10 covers 3.2 pixels.
    SetCamera(0, 0, 10, 0, 0, 0);
    SetCameraLens(90, 1, 100);
    PlaceObject(1, 0, 0, 0, 0);
    PlaceObject(2, 0, 0, 0, -3);   // behind object 1
    PlaceObject(3, 0, 5, 0, 0);
    // Object 2 is drawn first but lies behind object 1, so the picks must go by depth, not by
    // drawing order.
    for (int object : {2, 1, 3}) DrawObject(object);
    struct PickCase {
        double x, y;
        int object;          // -1: none
        double faceZ;        // the hit lies on this face
    };
    // At (48, 32), 16 pixels right of centre is 5 units at this depth, where object 3 stands. The
    // point (5,5) is empty corner space, and -1, 64 and 70 lie outside the 0 to 63 pixels.
    const PickCase cases[] = {
        {32, 32, 1, 0.5}, {48, 32, 3, 0.5}, {5, 5, -1, 0}, {-1, 10, -1, 0}, {64, 32, -1, 0}, {32, 70, -1, 0},
    };
    for (const PickCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.x << "," << c.y);
        EXPECT_EQ(PickObject(c.x, c.y), c.object);
        // Starts at 9 so that an unwritten hit point would fail the face check.
        double x = 9, y = 9, z = 9;
        GetHitPoint(x, y, z);
        // A miss is checked only by its distance, not by its point.
        if (c.object < 0) {
            EXPECT_EQ(GetHitDistance(), -1);
            continue;
        }
        EXPECT_NEAR(z, c.faceZ, kDistanceTolerance);
        // The distance runs from the camera at (0, 0, 10) to the hit point.
        EXPECT_NEAR(GetHitDistance(), std::sqrt(x * x + y * y + (10 - z) * (10 - z)), kDistanceTolerance);
    }
    // Picking sees objects as drawn: moving one afterwards changes nothing until it is drawn.
    PlaceObject(1, 0, 0, 50, 0);
    EXPECT_EQ(PickObject(32, 32), 1);
    // The next frame drew only the object behind: it is picked, 12.5 units away.
    platform::WindowSwap();
    DrawObject(2);
    EXPECT_EQ(PickObject(32, 32), 2);
    EXPECT_NEAR(GetHitDistance(), 12.5, 0.01);
    // Object 3 was not drawn in this frame, so its pixels hold nothing.
    EXPECT_EQ(PickObject(48, 32), -1);
}

TEST_F(ScenePicking, NothingDrawnNothingPicked) {
    ASSERT_EQ(Load("cube.obj", BoxObj(), 0), 1);
    PlaceObject(1, 0, 0, 0, 0);
    // Nothing has been drawn since SetUp cleared the window.
    EXPECT_EQ(PickObject(32, 32), -1);
    EXPECT_EQ(PickObject(std::nan(""), 32), -1);
}

// Collision queries need no window; mesh slot 0 holds a unit cube.
class SceneCollision : public ::testing::Test {
protected:
    void SetUp() override {
        StartScene();
        WriteFile(dir.File("cube.obj"), BoxObj());
        ASSERT_EQ(LoadMesh(dir.File("cube.obj").c_str(), 0), 1);
    }
    void TearDown() override { ReleaseScene(); }
    TempTmpdir dir;
};

TEST_F(SceneCollision, RayMeetsTheNearestTriangle) {
    struct RayCase {
        const char* what;
        Vec3 origin, direction;
        double turnY;
        double distance;  // -1: no hit
        Vec3 point;
    };
    // For "slanted", (3,0,3) to (1,0,1) is sqrt(8) = 2√2. Turned 45 degrees, the cube of side 2
    // puts its edge √2 from the centre on z, so the hit lies 5 - √2 away.
    const double root2 = std::sqrt(2.0);
    const RayCase cases[] = {
        {"head on", {0, 0, 5}, {0, 0, -1}, 0, 4, {0, 0, 1}},
        {"long direction", {5, 0, 0}, {-2, 0, 0}, 0, 4, {1, 0, 0}},
        {"near a corner", {0.999, -0.999, 5}, {0, 0, -1}, 0, 4, {0.999, -0.999, 1}},
        {"slanted", {3, 0, 3}, {-1, 0, -1}, 0, 2 * root2, {1, 0, 1}},
        {"from inside", {0, 0, 0}, {0, 1, 0}, 0, 1, {0, 1, 0}},
        {"turned 45 degrees", {0, 0, 5}, {0, 0, -1}, 45, 5 - root2, {0, 0, root2}},
        {"pointing away", {0, 0, 5}, {0, 0, 1}, 0, -1, {}},
        {"passing beside", {0, 1.01, 5}, {0, 0, -1}, 0, -1, {}},
        {"no direction", {0, 0, 5}, {0, 0, 0}, 0, -1, {}},
        {"not a number", {std::nan(""), 0, 5}, {0, 0, -1}, 0, -1, {}},
    };
    for (const RayCase& c : cases) {
        SCOPED_TRACE(c.what);
        PlaceObject(0, 0, 0, 0, 0);
        ScaleObject(0, 2, 2, 2);
        TurnObject(0, 0, c.turnY, 0);
        double distance = CastRay(0, c.origin[0], c.origin[1], c.origin[2], c.direction[0], c.direction[1], c.direction[2]);
        EXPECT_NEAR(distance, c.distance, kDistanceTolerance);
        // The hit distance repeats the last CastRay answer, -1 included.
        EXPECT_EQ(GetHitDistance(), distance);
        Vec3 point;
        GetHitPoint(point[0], point[1], point[2]);
        for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(point[size_t(axis)], c.point[size_t(axis)], kDistanceTolerance);
    }
    EXPECT_EQ(CastRay(1, 0, 0, 5, 0, 0, -1), -1);           // an object without a mesh
    // kSceneObjects is one past the last object index.
    EXPECT_EQ(CastRay(kSceneObjects, 0, 0, 5, 0, 0, -1), -1);
    // A zero x scale leaves no triangle area for the ray to meet.
    ScaleObject(0, 0, 1, 1);                                  // flattened to nothing
    EXPECT_EQ(CastRay(0, 0, 0, 5, 0, 0, -1), -1);
}

TEST_F(SceneCollision, SpheresBoxesAndTrianglesTouch) {
    struct TouchCase {
        const char* what;
        Vec3 position;
        double turnZ, scale;
        double spheres, boxes, triangles;
    };
    // The unit cubes have half-side 0.5 and bounding-sphere radius √3/2 ≈ 0.866. At 1.2 apart the
    // spheres reach (1.73 > 1.2) but the boxes leave a gap of 0.2. Turned 45 degrees, a corner
    // reaches 0.707 from its centre, so at 1.15 it pokes 0.057 into the other cube. At 3 apart
    // nothing meets. Scaled 0.25 or 5, one cube lies wholly inside the other: the volumes overlap,
    // but no triangles cross.
    const TouchCase cases[] = {
        {"overlapping", {0.5, 0, 0}, 0, 1, 1, 1, 1},
        {"a small gap", {1.2, 0, 0}, 0, 1, 1, 0, 0},
        {"a corner poking in", {1.15, 0, 0}, 45, 1, 1, 1, 1},
        {"far apart", {3, 0, 0}, 0, 1, 0, 0, 0},
        {"inside, crossing nothing", {0, 0, 0}, 0, 0.25, 1, 1, 0},
        {"large and around", {0, 0.2, 0}, 30, 5, 1, 1, 0},
    };
    PlaceObject(1, 0, 0, 0, 0);
    for (const TouchCase& c : cases) {
        SCOPED_TRACE(c.what);
        PlaceObject(2, 0, c.position[0], c.position[1], c.position[2]);
        TurnObject(2, 0, 0, c.turnZ);
        ScaleObject(2, c.scale, c.scale, c.scale);
        // Each test must give the same answer in either order, so both orders are checked.
        EXPECT_EQ(SpheresTouch(1, 2), c.spheres);
        EXPECT_EQ(SpheresTouch(2, 1), c.spheres);
        EXPECT_EQ(BoxesTouch(1, 2), c.boxes);
        EXPECT_EQ(TrianglesTouch(1, 2), c.triangles);
        EXPECT_EQ(TrianglesTouch(2, 1), c.triangles);
    }
    PlaceObject(3, 9, 0, 0, 0);  // slot 9 is empty
    // An object whose mesh slot is empty touches nothing.
    EXPECT_EQ(SpheresTouch(1, 3) + BoxesTouch(1, 3) + TrianglesTouch(1, 3), 0);
    EXPECT_EQ(SpheresTouch(1, -1) + BoxesTouch(1, kSceneObjects) + TrianglesTouch(std::nan(""), 1), 0);
}

}  // namespace
}  // namespace kestrel::test
