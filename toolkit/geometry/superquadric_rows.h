// Rows of superquadric samples: points, normals and tangents of one
// latitude at usub + 1 longitudes, with the twist, taper and scale applied.
// Two rows (and a ring row for closing the toroid) live only during one
// tessellation.
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_types.h"

float superq_signed_power(float a, float p);

struct LX_Superq_Row_Params {
  float theta0, dtheta, ring_radius;
  int usub;
  float e1, e2, twist, taper;
  float sx, sy, sz;
  bool normals, tangents;
};

// The work rows of one tessellation: 0 and 1 alternate, 2 is the ring row.
struct LX_Superq_Rows {
  LdHVector* points[3];
  LdHVector* normals[3];
  LdHVector* utangents[3];
  LdHVector* vtangents[3];
};
LX_Superq_Rows* LX_Superq_Alloc_Rows(int entries, bool normals, bool tangents);
void free_superq_memory();
void init_superq_pointers();

// Fills row `which` for latitude (sin_phi, cos_phi); ring: the tube's centre line.
void calc_superq_row(LX_Superq_Rows* rows, int which, float sin_phi, float cos_phi, const LX_Superq_Row_Params& p,
                     bool ring);
