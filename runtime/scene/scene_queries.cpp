// Picking and collision. Picking casts a ray from the camera of the last frame's 3D through a
// screen point against the objects that frame drew, as they were drawn; rays and the touch
// tests take the objects as they are placed now.
#include <algorithm>
#include <cmath>
#include <vector>

#include "base/numbers_c.h"
#include "scene/scene.h"
#include "scene/scene_c.h"

namespace kestrel {

namespace {

// Used at 106–107. With viewport {0, 0, 800, 600} and screenHeight 600, the point (0, 0) gives
// ndcX = 0.5/800*2-1 = -0.99875 and ndcY = (600-0.5)/600*2-1 = 0.99833, the centre of the top-left
// pixel.
constexpr double kPixelCentre = 0.5;  // a screen point names its pixel's centre
// 2^24 is 16,777,216 pairs. Only pairs whose boxes overlap are counted, and passing the cap
// answers 1, since the world boxes already overlapped by then.
constexpr size_t kMaxTrianglePairs = size_t(1) << 24;

struct Box {
    Vec3 low{}, high{};
};

// Separation on any one axis rules out overlap. Because the tests are strict, boxes that only
// share a face or a point still count as overlapping.
bool Overlap(const Box& a, const Box& b) {
    for (int axis = 0; axis < 3; ++axis)
        if (a.high[axis] < b.low[axis] || b.high[axis] < a.low[axis]) return false;
    return true;
}

void Extend(Box& box, const Vec3& p) {
    for (int axis = 0; axis < 3; ++axis) {
        box.low[axis] = std::min(box.low[axis], p[axis]);
        box.high[axis] = std::max(box.high[axis], p[axis]);
    }
}

// A box of one point, which Extend then grows. Starting from a real point needs no infinite low
// and high values.
Box StartBox(const Vec3& p) { return {p, p}; }

// An object placed with a loaded mesh, or null.
const Mesh* PlacedMesh(double number, const SceneObject*& object) {
    int index = 0;
    if (!ObjectFromNumber(number, index)) return nullptr;
    // object is set as soon as the number names an object, even when null is returned for a
    // missing or empty mesh.
    object = &Scene().objects[size_t(index)];
    if (object->mesh < 0) return nullptr;
    const Mesh& mesh = Scene().meshes[size_t(object->mesh)];
    return mesh.Empty() ? nullptr : &mesh;
}

// All eight local corners are transformed, not just min and max, because after a rotation any
// corner can be the extreme. The result encloses the turned box and can be looser than it.
Box WorldBox(const Mesh& mesh, const Mat4& model) {
    Box box = StartBox(Transform(model, mesh.boundsMin));
    for (int corner = 1; corner < 8; ++corner) {
        // Bit 0 of corner picks max x, bit 1 max y, bit 2 max z; corner 5 (binary 101) is (max x,
        // min y, max z). Corner 0 is the start box.
        Vec3 p{corner & 1 ? mesh.boundsMax[0] : mesh.boundsMin[0], corner & 2 ? mesh.boundsMax[1] : mesh.boundsMin[1],
               corner & 4 ? mesh.boundsMax[2] : mesh.boundsMin[2]};
        Extend(box, Transform(model, p));
    }
    return box;
}

std::vector<Vec3> WorldVertices(const Mesh& mesh, const Mat4& model) {
    // positions holds flat x, y, z triples; integer division drops any trailing partial triple.
    std::vector<Vec3> vertices(mesh.positions.size() / 3);
    for (size_t i = 0; i < vertices.size(); ++i)
        vertices[i] = Transform(model, {mesh.positions[i * 3], mesh.positions[i * 3 + 1], mesh.positions[i * 3 + 2]});
    return vertices;
}

struct Triangle {
    Vec3 corner[3];
    Box box;
};

std::vector<Triangle> WorldTriangles(const Mesh& mesh, const Mat4& model, const Box& near) {
    std::vector<Vec3> vertices = WorldVertices(mesh, model);
    std::vector<Triangle> triangles;
    for (size_t i = 0; i < mesh.indices.size(); i += 3) {
        Triangle t{{vertices[mesh.indices[i]], vertices[mesh.indices[i + 1]], vertices[mesh.indices[i + 2]]}, {}};
        t.box = StartBox(t.corner[0]);
        Extend(t.box, t.corner[1]);
        Extend(t.box, t.corner[2]);
        // Only triangles whose box meets the other mesh's world box are kept, so the pair search
        // sees just the shared region.
        if (Overlap(t.box, near)) triangles.push_back(t);
    }
    return triangles;
}

bool EdgeCrosses(const Triangle& edges, const Triangle& face) {
    for (int i = 0; i < 3; ++i) {
        const Vec3& from = edges.corner[i];
        // The edge vector is passed unnormalised, so an accepted t from 0 to 1 lies on the edge,
        // between its two corners; a negative t is no hit.
        Vec3 along = Minus(edges.corner[(i + 1) % 3], from);
        double t = RayTriangle(from, along, face.corner[0], face.corner[1], face.corner[2]);
        if (t >= 0 && t <= 1) return true;
    }
    return false;
}

// The result is kept in lastHit for GetHitDistance and GetHitPoint; a negative distance is a miss
// and resets the point to the origin. It returns distance so CastRay can return the call directly.
double Record(double distance, const Vec3& point) {
    SceneHit& hit = Scene().lastHit;
    hit.distance = distance;
    hit.point = distance >= 0 ? point : Vec3{};
    return distance;
}

// The ray from the drawn camera through a top-left based window point; false outside the
// drawn viewport.
bool PickRay(const DrawnView& drawn, double x, double y, Vec3& direction) {
    const int* viewport = drawn.viewport;
    // Window y counts from the top, while viewport rows count from the bottom. Pixel row 0 covers
    // glY 599..600 of a 600-high screen, so its centre is glY minus half a pixel.
    double glY = drawn.screenHeight - y;
    double ndcX = (x + kPixelCentre - viewport[0]) / viewport[2] * 2 - 1;
    double ndcY = (glY - kPixelCentre - viewport[1]) / viewport[3] * 2 - 1;
    // Written as a negation so that NaN coordinates also return false.
    if (!(std::fabs(ndcX) <= 1 && std::fabs(ndcY) <= 1)) return false;
    Vec3 forward, right, up;
    CameraBasis(drawn.camera, forward, right, up);
    // Half the image plane's height at distance 1. A 90-degree field gives 1, and an 800×600
    // viewport then gives halfWidth 1.333.
    double halfHeight = std::tan(drawn.camera.fieldOfView * kRadiansPerDegree / 2);
    double halfWidth = halfHeight * viewport[2] / viewport[3];
    for (int axis = 0; axis < 3; ++axis)
        direction[axis] = forward[axis] + right[axis] * ndcX * halfWidth + up[axis] * ndcY * halfHeight;
    direction = Normalised(direction);
    return true;
}

}  // namespace

double PickObject(double x, double y) {
    SceneState& scene = Scene();
    const DrawnView& drawn = scene.drawn;
    // Cleared first so every early return leaves a miss recorded.
    Record(-1, {});
    Vec3 direction{};
    // Frame 0 means nothing has been drawn yet. The size checks come before PickRay, which divides
    // by the viewport's width and height.
    if (drawn.frame == 0 || drawn.viewport[2] <= 0 || drawn.viewport[3] <= 0 || !PickRay(drawn, x, y, direction))
        return -1;
    Vec3 forward, right, up;
    CameraBasis(drawn.camera, forward, right, up);
    // distance * along is view-space depth: along 0.8 and distance 10 give depth 8, which is
    // tested against nearZ and farZ.
    double along = Dot(direction, forward);  // depth gained per unit of distance
    int nearest = -1;
    double nearestDistance = -1;
    Vec3 nearestPoint{};
    for (int i = 0; i < int(scene.objects.size()); ++i) {
        const SceneObject& object = scene.objects[size_t(i)];
        // Only objects drawn in that frame count, each with the mesh and matrix it was drawn with.
        if (object.drawnFrame != drawn.frame || object.drawnMesh < 0) continue;
        const Mesh& mesh = scene.meshes[size_t(object.drawnMesh)];
        Vec3 point;
        double distance = RayMeshDistance(mesh, object.drawnMatrix, drawn.camera.eye, direction, point);
        if (distance < 0 || distance * along < drawn.camera.nearZ || distance * along > drawn.camera.farZ) continue;
        // The strict less-than keeps the lower index on a tie.
        if (nearest < 0 || distance < nearestDistance) {
            nearest = i;
            nearestDistance = distance;
            nearestPoint = point;
        }
    }
    Record(nearestDistance, nearestPoint);
    // Returns the index into scene.objects, or -1.
    return nearest;
}

double CastRay(double number, double x, double y, double z, double directionX, double directionY,
               double directionZ) {
    Record(-1, {});
    const SceneObject* object = nullptr;
    const Mesh* mesh = PlacedMesh(number, object);
    Vec3 direction = Normalised({directionX, directionY, directionZ});
    Vec3 origin{x, y, z};
    // A direction that normalises to zero length is rejected. Any NaN or infinite origin
    // component, or one large enough that its square overflows, makes the squared length
    // non-finite and is rejected too.
    if (!mesh || Dot(direction, direction) == 0 || !std::isfinite(Dot(origin, origin))) return -1;
    Vec3 point;
    // Uses the object's current placement, unlike PickObject.
    double distance = RayMeshDistance(*mesh, ObjectMatrix(*object), origin, direction, point);
    return Record(distance, point);
}

double GetHitDistance() { return Scene().lastHit.distance; }

void GetHitPoint(double& x, double& y, double& z) {
    const Vec3& point = Scene().lastHit.point;
    // (0, 0, 0) after a miss.
    x = point[0], y = point[1], z = point[2];
}

double SpheresTouch(double a, double b) {
    const SceneObject *objectA = nullptr, *objectB = nullptr;
    const Mesh* meshA = PlacedMesh(a, objectA);
    const Mesh* meshB = PlacedMesh(b, objectB);
    if (!meshA || !meshB) return 0;
    // Bounding sphere centred on the transformed middle of the bounds. Its radius is the
    // half-diagonal times the largest absolute scale, so it encloses the box under non-uniform
    // scale: a -1..1 cube scaled (2, 1, 1) gives √3·2 ≈ 3.46.
    auto sphere = [](const Mesh& mesh, const SceneObject& object, Vec3& centre) {
        Vec3 middle, half;
        for (int axis = 0; axis < 3; ++axis) {
            middle[axis] = (mesh.boundsMin[axis] + mesh.boundsMax[axis]) / 2;
            half[axis] = (mesh.boundsMax[axis] - mesh.boundsMin[axis]) / 2;
        }
        centre = Transform(ObjectMatrix(object), middle);
        double largest = std::max({std::fabs(object.scale[0]), std::fabs(object.scale[1]), std::fabs(object.scale[2])});
        return std::sqrt(Dot(half, half)) * largest;
    };
    Vec3 centreA, centreB;
    double reach = sphere(*meshA, *objectA, centreA) + sphere(*meshB, *objectB, centreB);
    Vec3 between = Minus(centreA, centreB);
    // Comparing squares avoids a square root; spheres that just touch count.
    return Dot(between, between) <= reach * reach ? 1 : 0;
}

double BoxesTouch(double a, double b) {
    const SceneObject *objectA = nullptr, *objectB = nullptr;
    const Mesh* meshA = PlacedMesh(a, objectA);
    const Mesh* meshB = PlacedMesh(b, objectB);
    if (!meshA || !meshB) return 0;
    // Axis-aligned world boxes, which grow looser as objects rotate.
    return Overlap(WorldBox(*meshA, ObjectMatrix(*objectA)), WorldBox(*meshB, ObjectMatrix(*objectB))) ? 1 : 0;
}

// Two triangles cross when an edge of one passes through the other; only the triangles inside
// both boxes are compared, swept along x. Triangles lying flat in one plane do not count as
// crossing. Meshes that would need more than kMaxTrianglePairs comparisons are judged by their
// boxes, so that no answer takes more than about a second.
double TrianglesTouch(double a, double b) {
    const SceneObject *objectA = nullptr, *objectB = nullptr;
    const Mesh* meshA = PlacedMesh(a, objectA);
    const Mesh* meshB = PlacedMesh(b, objectB);
    if (!meshA || !meshB) return 0;
    Mat4 modelA = ObjectMatrix(*objectA), modelB = ObjectMatrix(*objectB);
    Box boxA = WorldBox(*meshA, modelA), boxB = WorldBox(*meshB, modelB);
    // Whole-box rejection before any triangle work.
    if (!Overlap(boxA, boxB)) return 0;
    std::vector<Triangle> trianglesA = WorldTriangles(*meshA, modelA, boxB);
    std::vector<Triangle> trianglesB = WorldTriangles(*meshB, modelB, boxA);
    auto byLowX = [](const Triangle& p, const Triangle& q) { return p.box.low[0] < q.box.low[0]; };
    // Sorted by low x so the break at 219 is sound: once a B triangle starts past A's high x,
    // every later one does too.
    std::sort(trianglesB.begin(), trianglesB.end(), byLowX);
    size_t compared = 0;
    for (const Triangle& ta : trianglesA) {
        for (const Triangle& tb : trianglesB) {
            if (tb.box.low[0] > ta.box.high[0]) break;
            if (!Overlap(ta.box, tb.box)) continue;
            if (++compared > kMaxTrianglePairs) return 1;
            // Both directions are tested: where two triangles cross, it may be the edges of only
            // one of them that pass through the other.
            if (EdgeCrosses(ta, tb) || EdgeCrosses(tb, ta)) return 1;
        }
    }
    return 0;
}

}  // namespace kestrel
