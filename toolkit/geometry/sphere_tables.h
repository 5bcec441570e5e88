// The sphere's sine and cosine tables: one full turn of longitude and of
// latitude for the current subdivisions, with the half and full turns set
// exactly so that no seam opens from rounding. Kept between spheres.
#pragma once
#include <cstdint>

struct LX_Sphere_Tables {
  const float* sin_lon;
  const float* cos_lon;
  const float* sin_lat;
  const float* cos_lat;
};

void ResetSphereSubdiv(std::int16_t nu, std::int16_t nv);
// The tables for nu and nv, rebuilt when they were made for others.
LX_Sphere_Tables LX_Sphere_Tables_For(std::int16_t nu, std::int16_t nv);
std::int64_t LX_Sphere_Table_Builds();
