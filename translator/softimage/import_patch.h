// Bicubic patch and NURBS surface nodes as toolkit patches and NURB
// patches.
#pragma once
#include <string>

#include "toolkit/runtime/lumora.h"

struct DK_Model;
struct DK_Patch;
struct DK_NurbsSrf;
struct DK_Material;
struct DK_Texture;
struct DK_Texture3D;

// The knots of a NURBS surface direction or curve as the file holds them
// (one knot short at each end when open).
struct Soft_Knot_Layout {
  int order;
  int points;
  int knot_count;
  const double* knots;
  bool closed;
};

// The n + k toolkit knots (n = points, or points + order - 1 when closed).
void soft_convert_knot_vector(const Soft_Knot_Layout& layout, double* out);

void soft_import_bicubic_patch(DK_Model* node, DK_Patch* patch, DK_Material* material, DK_Texture* texture,
                               DK_Texture3D* texture3d, std::string* instance, const LdMatrix& G);
void soft_import_nurb_surface(DK_Model* node, DK_NurbsSrf* surface, DK_Material* material, DK_Texture* texture,
                              DK_Texture3D* texture3d, std::string* instance, const LdMatrix& G);
