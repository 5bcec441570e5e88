// Sine and cosine tables of the sphere tessellation.
#include "toolkit/geometry/sphere_tables.h"

#include <cmath>
#include <vector>

namespace {

// Keeps one set of sine and cosine tables for the last subdivision counts used. A request with the
// same counts returns pointers to the stored tables, and other counts refill them first, so
// earlier pointers hold only until the next rebuild.
struct Tables {
  std::int16_t nu = -1, nv = -1;
  std::vector<float> sin_lon, cos_lon, sin_lat, cos_lat;
  std::int64_t builds = 0;
} tables;

void fill_turn(std::vector<float>& s, std::vector<float>& c, int n) {
  constexpr double kPi = 3.141592653589793;
  s.assign(2 * n + 2, 0.0f);
  c.assign(2 * n + 2, 0.0f);
  // With n = 4 the step is 45 degrees; entries 4 and 8 are then overwritten with exact values.
  for (int i = 0; i < 2 * n; ++i) {
    s[i] = static_cast<float>(std::sin(kPi / n * i));
    c[i] = static_cast<float>(std::cos(kPi / n * i));
  }
  s[n] = 0.0f;
  c[n] = -1.0f;
  s[2 * n] = 0.0f;
  c[2 * n] = 1.0f;
}

}  // namespace

void ResetSphereSubdiv(std::int16_t nu, std::int16_t nv) {
  if (nu < 1 || nv < 1) return;
  tables.nu = nu;
  tables.nv = nv;
  fill_turn(tables.sin_lon, tables.cos_lon, nu);
  fill_turn(tables.sin_lat, tables.cos_lat, nv);
  ++tables.builds;
}

LX_Sphere_Tables LX_Sphere_Tables_For(std::int16_t nu, std::int16_t nv) {
  if (tables.nu != nu || tables.nv != nv || tables.sin_lon.empty()) ResetSphereSubdiv(nu, nv);
  return {tables.sin_lon.data(), tables.cos_lon.data(), tables.sin_lat.data(), tables.cos_lat.data()};
}

std::int64_t LX_Sphere_Table_Builds() { return tables.builds; }
