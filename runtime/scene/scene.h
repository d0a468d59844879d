// The 3D scene: meshes loaded from model files, objects placing them in the world, a camera,
// up to 8 lights, fog, picking and collision.
//
// Meshes live in 1024 numbered slots and load from Wavefront OBJ (with its MTL) and glTF 2.0
// (.gltf, .glb) files, found on disk or in the image archive like pictures; a mesh is drawn
// with its own diffuse texture or with a sprite slot's picture. Objects (4096 numbered slots)
// place a mesh with a position, a rotation (degrees about x, then y, then z), a scale, a
// colour and an alpha. World units are free; y is up and the camera looks along -z at first.
// 3D drawing happens at once, in the current viewport, tested against its own depth buffer
// (cleared by the first 3D drawing of each frame); the 2D state is left as it was, so 2D
// drawing afterwards lands on top. A packed colour is red + green * 256 + blue * 65536.
// Slot and object numbers are truncated; numbers out of range make a command do nothing.
#pragma once

#include "values/value_string.h"

namespace kestrel {

double LoadMesh(const ValueString& path, double mesh);  // 1 when loaded, else 0 and an empty slot
void ClearMesh(double mesh);                            // empties the slot
double GetMeshTriangles(double mesh);                   // triangle count; 0 when empty
void GetMeshSize(double mesh, double& width, double& height, double& depth);  // bounds' extent
void GetMeshBounds(double mesh, double& minX, double& minY, double& minZ, double& maxX,
                   double& maxY, double& maxZ);         // all 0 when empty
void SetMeshSprite(double mesh, double sprite);         // textured by a sprite slot; -1 = its own
void PlaceObject(double object, double mesh, double x, double y, double z);  // -1 mesh: none
void TurnObject(double object, double angleX, double angleY, double angleZ);  // degrees
void ScaleObject(double object, double scaleX, double scaleY, double scaleZ);  // 1 = as loaded
void ColourObject(double object, double colour, double alpha);  // alpha 0 .. 1
void DrawObject(double object);                          // draws its mesh now
void ClearSceneDepth();                                  // later 3D drawing goes over earlier
void SetCamera(double x, double y, double z, double lookX, double lookY,
               double lookZ);                           // position and the point looked at
void SetCameraAngles(double x, double y, double z, double yaw,
                     double pitch);                     // degrees; yaw turns left, pitch up
void SetCameraLens(double fieldOfView, double nearZ, double farZ);  // vertical degrees, clip depths
void SetLight(double light, double kind, double x, double y, double z,
              double colour);                           // 0 .. 7; kind 0 off, 1 from direction x y z, 2 at point
void SetAmbientLight(double colour);                    // lights every face alike
void SetFog(double mode, double colour, double start,
            double end);                                // 0 off, 1 linear start .. end, 2 exp density 1 / end
double PickObject(double x, double y);                  // nearest object drawn at a screen point; -1 none
double CastRay(double object, double x, double y, double z, double directionX, double directionY,
               double directionZ);                      // distance to its nearest triangle; -1 none
double GetHitDistance();                                // of the last pick or ray hit; -1 none
void GetHitPoint(double& x, double& y, double& z);      // world point of the last pick or ray hit
double SpheresTouch(double objectA, double objectB);    // bounding spheres overlap: 1, else 0
double BoxesTouch(double objectA, double objectB);      // world-aligned bounding boxes overlap: 1, else 0
double TrianglesTouch(double objectA, double objectB);  // some triangles cross: 1, else 0

}  // namespace kestrel
