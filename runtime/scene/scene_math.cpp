// The scene's matrices and the ray test against a mesh's triangles, shared by drawing, picking
// and collision so that what is picked is what was drawn.
#include <cmath>

#include "scene/scene_c.h"

namespace kestrel {

namespace {

// Threshold for two near-zero determinants: a ray almost in a triangle's plane in RayTriangle, and
// a matrix that cannot be inverted in Invert.
constexpr double kParallelEpsilon = 1e-12;


// Column-major rotation about axis 0, 1 or 2, counter-clockwise when seen from the positive axis.
// For example, 90 degrees about z gives column 0 = (0, 1, 0), so x turns onto y.
Mat4 Rotation(int axis, double degrees) {
    double c = std::cos(degrees * kRadiansPerDegree), s = std::sin(degrees * kRadiansPerDegree);
    Mat4 m = IdentityMatrix();
    int a = (axis + 1) % 3, b = (axis + 2) % 3;  // the plane turned: y z, z x or x y
    m[a * 4 + a] = c;
    m[a * 4 + b] = s;
    m[b * 4 + a] = -s;
    m[b * 4 + b] = c;
    return m;
}

}  // namespace

Mat4 IdentityMatrix() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// Returns a * b, so a point under the result goes through b first and then through a.
Mat4 Multiply(const Mat4& a, const Mat4& b) {
    Mat4 r{};
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) sum += a[k * 4 + row] * b[column * 4 + k];
            r[column * 4 + row] = sum;
        }
    return r;
}

// Builds translation * Rz * Ry * Rx * scale. A vertex is therefore scaled first, then turned about
// x, then y, then z, and is moved last, in the order the header describes.
Mat4 ObjectMatrix(const SceneObject& object) {
    Mat4 m = IdentityMatrix();
    m[12] = object.position[0];
    m[13] = object.position[1];
    m[14] = object.position[2];
    m = Multiply(m, Rotation(2, object.angles[2]));
    m = Multiply(m, Rotation(1, object.angles[1]));
    m = Multiply(m, Rotation(0, object.angles[0]));
    Mat4 scale = IdentityMatrix();
    // Indices 0, 5 and 10 are the diagonal entries for x, y and z.
    for (int axis = 0; axis < 3; ++axis) scale[axis * 5] = object.scale[axis];
    return Multiply(m, scale);
}

// Right and up come out of length 1 and perpendicular, because forward and right are both unit and
// at right angles.
void CameraBasis(const Camera& camera, Vec3& forward, Vec3& right, Vec3& up) {
    forward = Normalised(Minus(camera.target, camera.eye));
    // When eye equals target, the direction has zero length, so the basis falls back to looking
    // along -z.
    if (Dot(forward, forward) == 0) forward = {0, 0, -1};
    Vec3 worldUp{0, 1, 0};
    // When looking nearly straight up or down, forward is almost parallel to y and their cross
    // product would vanish. World z stands in for up instead.
    if (std::fabs(forward[1]) > 0.999999) worldUp = {0, 0, forward[1] > 0 ? 1.0 : -1.0};
    right = Normalised(Cross(forward, worldUp));
    up = Cross(right, forward);
}

// The rows are right, up and -forward, and the translation is the eye projected onto them. With
// the default eye (0, 0, 10), forward is (0, 0, -1) and m[14] = -10, so the origin sits 10 units
// ahead.
Mat4 ViewMatrix(const Camera& camera) {
    Vec3 forward, right, up;
    CameraBasis(camera, forward, right, up);
    Mat4 m = IdentityMatrix();
    for (int i = 0; i < 3; ++i) {
        m[i * 4 + 0] = right[i];
        m[i * 4 + 1] = up[i];
        m[i * 4 + 2] = -forward[i];
    }
    m[12] = -Dot(right, camera.eye);
    m[13] = -Dot(up, camera.eye);
    m[14] = Dot(forward, camera.eye);
    return m;
}

// f is the cotangent of half the vertical field of view; 60 degrees gives f ≈ 1.732. Setting m[11]
// = -1 copies -z into w, so the later divide shrinks distant points.
Mat4 ProjectionMatrix(const Camera& camera, double aspect) {
    double f = 1 / std::tan(camera.fieldOfView * kRadiansPerDegree / 2);
    double n = camera.nearZ, far = camera.farZ;
    Mat4 m{};
    m[0] = f / aspect;
    m[5] = f;
    m[10] = (far + n) / (n - far);
    m[11] = -1;
    m[14] = 2 * far * n / (n - far);
    return m;
}

// Assumes w = 1 and ignores the last row, so no perspective divide is done.
Vec3 Transform(const Mat4& m, const Vec3& p) {
    return {m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12], m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13],
            m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14]};
}

Vec3 TransformDirection(const Mat4& m, const Vec3& d) {
    return {m[0] * d[0] + m[4] * d[1] + m[8] * d[2], m[1] * d[0] + m[5] * d[1] + m[9] * d[2],
            m[2] * d[0] + m[6] * d[1] + m[10] * d[2]};
}

// Affine matrices only (the last row 0 0 0 1): the 3x3 part inverted by its adjugate.
bool Invert(const Mat4& m, Mat4& inverse) {
    Vec3 c0{m[0], m[1], m[2]}, c1{m[4], m[5], m[6]}, c2{m[8], m[9], m[10]};
    Vec3 r0 = Cross(c1, c2), r1 = Cross(c2, c0), r2 = Cross(c0, c1);
    double determinant = Dot(c0, r0);
    // A zero scale on any axis makes the determinant 0, and a NaN fails the comparison. Both
    // return false.
    if (!(std::fabs(determinant) > kParallelEpsilon) || !std::isfinite(determinant)) return false;
    inverse = IdentityMatrix();
    for (int i = 0; i < 3; ++i) {
        inverse[i * 4 + 0] = r0[i] / determinant;
        inverse[i * 4 + 1] = r1[i] / determinant;
        inverse[i * 4 + 2] = r2[i] / determinant;
    }
    // The inverse's translation is -(A⁻¹ · t), where A is the 3x3 part.
    Vec3 t = TransformDirection(inverse, {m[12], m[13], m[14]});
    inverse[12] = -t[0];
    inverse[13] = -t[1];
    inverse[14] = -t[2];
    return true;
}

// Möller and Trumbore.
double RayTriangle(const Vec3& origin, const Vec3& direction, const Vec3& a, const Vec3& b,
                   const Vec3& c) {
    // u and v are barycentric coordinates, with edges and corners counted as hits. Only the
    // magnitude of the determinant is tested, so back faces are hit as well.
    Vec3 edge1 = Minus(b, a), edge2 = Minus(c, a);
    Vec3 p = Cross(direction, edge2);
    double determinant = Dot(edge1, p);
    if (std::fabs(determinant) < kParallelEpsilon) return -1;
    double inverse = 1 / determinant;
    Vec3 s = Minus(origin, a);
    double u = Dot(s, p) * inverse;
    if (u < 0 || u > 1) return -1;
    Vec3 q = Cross(s, edge1);
    double v = Dot(direction, q) * inverse;
    if (v < 0 || u + v > 1) return -1;
    // t is measured in lengths of `direction`, which need not be unit. Crossings behind the origin
    // give -1, but t = 0 counts as a hit.
    double t = Dot(edge2, q) * inverse;
    return t >= 0 ? t : -1;
}


// The ray goes into the mesh's own space, where the parameter t means the same point.
double RayMeshDistance(const Mesh& mesh, const Mat4& model, const Vec3& origin,
                       const Vec3& direction, Vec3& point) {
    Mat4 inverse;
    if (mesh.Empty() || !Invert(model, inverse)) return -1;
    // The direction keeps the inverse's scaling and is not normalised, so the local t names the
    // same point as the world t.
    Vec3 localOrigin = Transform(inverse, origin), localDirection = TransformDirection(inverse, direction);
    const float* p = mesh.positions.data();
    auto vertex = [p](uint32_t i) { return Vec3{p[i * 3], p[i * 3 + 1], p[i * 3 + 2]}; };
    double nearest = -1;
    for (size_t i = 0; i < mesh.indices.size(); i += 3) {
        double t = RayTriangle(localOrigin, localDirection, vertex(mesh.indices[i]), vertex(mesh.indices[i + 1]),
                               vertex(mesh.indices[i + 2]));
        if (t >= 0 && (nearest < 0 || t < nearest)) nearest = t;
    }
    // The point is built from the world ray, and it is left untouched when nothing is hit.
    if (nearest >= 0)
        point = {origin[0] + nearest * direction[0], origin[1] + nearest * direction[1],
                 origin[2] + nearest * direction[2]};
    return nearest;
}

}  // namespace kestrel
