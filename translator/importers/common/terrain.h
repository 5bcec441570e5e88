// What the terrain importers share: the ground lies in the x-z plane with
// elevation along +y, east along +x and north along -z. The vertex normal
// of a lattice point from the edges to its four neighbours, the default
// surface with a 2D image texture or a 3D "mountain" texture, and the
// default camera looking over the terrain.
#pragma once
#include <string>

#include "toolkit/runtime/lumora.h"
#include "translator/importers/common/unavailable_calls.h"

// The normal of a lattice point from the edge vectors to its neighbours
// (null for a neighbour that is not there), taken around the point: west,
// north, east, south. Each face normal (west x north, north x east, east x
// south, south x west) is normalised when both of its edges are there and
// zero otherwise; the normal is minus their sum divided by 4, not
// normalised again, so a point on the border gets a shorter normal.
LdVector Terrain_Vertex_Normal(const LdVector* west, const LdVector* north, const LdVector* east,
                               const LdVector* south);

// The texture-layer scale of a 2D texture repeated `repeat` times across
// the terrain: 1 / repeat, or 1 when the repeat is too small to divide by
// (1e-4 in u, 1e-5 in v).
float Terrain_U_Scale(float repeat);
float Terrain_V_Scale(float repeat);

struct Terrain_Surface_Request {
  bool add_2d = false;
  bool add_3d = false;
  float u_repeat = 5.0f;
  float v_repeat = 5.0f;
  // Elevations of the terrain as read (not scaled), for the 3D texture.
  float minimum = 0.0f;
  float maximum = 0.0f;
};

// Makes the default surface asked for and links it to the root instance:
// with the 3D texture ("mountain" procedural, colour map "mountain.cmp")
// when only add_3d is set, with the image "default.tif" repeated across
// the terrain when only add_2d is set; nothing when both or neither are.
// Every item is named uniquely and recorded for the abort clean-up. A
// texture layer the surfaces of this build refuse is reported once
// (through `missing`, under `caller`); the surface stays without it. The
// surface's name, or empty when none was made.
std::string Terrain_Add_Default_Surface(const Terrain_Surface_Request& request, const char* root_instance,
                                        Import_Missing_Calls& missing, const char* caller);

// A camera looking over the terrain.
struct Terrain_Camera {
  std::string name;
  LdVector look_from{};
  LdVector look_at{};
  LdVector look_up{0.0f, 1.0f, 0.0f};
  float hither = 0.01f;
  float yon = 3.4028235e38f;  // the largest float
  float focal_length = 20.0f;
  float window[2] = {10.0f, 10.0f};
};

// Makes the camera, active, with perspective form mapping, under a unique
// name from camera.name recorded for the abort clean-up.
void Terrain_Add_Camera(const Terrain_Camera& camera);
