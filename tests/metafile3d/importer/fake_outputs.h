// Recording stand-ins for the 3DMF importer's output functions, for the
// tests of the dispatcher, the hierarchy and the attribute filing: each
// geometry output makes an empty instance named after its kind under the
// current level (with the level's matrix) and links the surface the
// level's default attributes give; every call is logged with what it saw.
#pragma once
#include <string>
#include <vector>

#include "toolkit/runtime/lumora.h"

namespace qd3d_fake {

struct Output_Call {
  std::string kind;      // "box", "mesh", "point light", ...
  std::string instance;  // the instance made, or ""
  std::string parent;    // the level's instance
  std::string surface;   // the surface linked, or ""
  LdMatrix matrix;       // the level's matrix
  float uv[3];           // the level's UV
  std::vector<std::int32_t> elements;  // mesh: element numbers of kind 0 of the newest vertex list
  float brightness;      // lights
  float colour[3];
};

std::vector<Output_Call>& calls();

}  // namespace qd3d_fake
