// Cameras (chunk 0x4700 of a named object) and the default views (chunk
// 0x3000), the lens table that turns a lens into a field of view, the list
// of 3D Studio camera and light names with the unique names made for them,
// and the frame around parsing (global shadow options, the default view
// made active, the materials turned into surfaces).
#include <cmath>
#include <numbers>

#include "translator/importers/3ds/tds_chunk_ids.h"
#include "translator/importers/3ds/tds_import.h"

namespace {

// Turns camera and default-view chunks into cameras and carries out the steps before and after a
// parse. tds_read_camera sends the lens through the table and the resulting angle through the
// window function, then records the unique name it was given. tds_read_default_views makes a
// camera or only notes the name of one; that name waits in shared state until tds_parsing_end
// translates and activates it. tds_parsing_begin has to run before reading because it clears that
// state, and tds_cleanup_lists empties the name list between imports.
struct Lens_Row {
  float fov;
  std::int16_t lens;
};

// Field of view falling as the lens grows.
constexpr Lens_Row kLensTable[] = {
    {115, 15},     {108.5f, 16},  {102, 17},     {99.42f, 18},  {96.857f, 19}, {94.286f, 20}, {86.57f, 23},
    {84, 24},      {82.09f, 25},  {76.36f, 28},  {72.546f, 30}, {66.81f, 33},  {63, 35},      {57.32f, 40},
    {51.6f, 45},   {46, 50},      {43.4f, 55},   {40.85f, 60},  {38.28f, 65},  {35.71f, 70},  {33.142f, 75},
    {30.57f, 80},  {28, 85},      {26.62f, 90},  {25.3f, 95},   {24, 100},     {23.14f, 105}, {22.2f, 110},
    {21.42f, 115}, {20.57f, 120}, {19.7f, 125},  {18.85f, 130}, {18, 135},     {17.53f, 140}, {16.62f, 150},
    {15.69f, 160}, {14.31f, 175}, {13.84f, 180}, {12, 200},     {11.41f, 225}, {10.83f, 250}, {10.25f, 275},
    {9.67f, 300},  {9.08f, 325},  {8.5f, 350},   {7.91f, 375},  {7.33f, 400},  {6.75f, 425},  {6.16f, 450},
    {5.58f, 475},  {5, 500},      {4.76f, 525},  {4.54f, 550},  {4.34f, 575},  {4.17f, 600},  {4, 625},
    {3.846f, 650}, {3.7f, 675},   {3.448f, 725}, {3.33f, 750},  {3.225f, 775}, {3.125f, 800}, {3.03f, 825},
    {2.94f, 850},  {2.85f, 875},  {2.78f, 900},  {2.7f, 925},   {2.63f, 950},  {2.56f, 975},  {2.5f, 1000},
    {2.272f, 1100}, {2.08f, 1200}, {1.92f, 1300}, {1.785f, 1400}, {1.667f, 1500}, {1.5625f, 1600},
    {1.47f, 1700}, {1.38f, 1800}, {1.315f, 1900}, {1.25f, 2000},
};
// Rows must stay in ascending lens order, with 15 first and 2000 last to match the limits in
// tds_lens_to_fov.
static_assert(std::size(kLensTable) == 80);

// 3D Studio name to its kind and unique name; the first one of a name is
// kept, whatever its kind.
struct Handle_Name {
  LdToken kind;
  std::string unique;
};
std::unordered_map<std::string, Handle_Name> handle_names;

std::string default_view;
// Kept apart from the string because a name read from the file may be empty.
bool default_view_given = false;

// One of the six orthographic views of chunks 0x3010 to 0x3060.
struct Ortho_Row {
  const char* reserved;  // the name used when the reserved view camera exists
  const char* name;
  // The top and bottom views look along Y, so their up vector lies on Z; an up vector parallel to
  // the line of sight would leave the roll undefined.
  LdVector up;
  LdVector eye;
};
// Row order follows the chunk ids, which are 0x10 apart: 0x3030 gives (0x3030 - 0x3010) >> 4 = 2,
// the left view.
constexpr Ortho_Row kOrthoViews[] = {
    {"LUMORA___VIEW_ORTHO_CAMERA_0", "top camera", {0, 0, -1}, {0, 500000, 0}},
    {"bottom camera", "bottom camera", {0, 0, 1}, {0, -500000, 0}},
    {"left camera", "left camera", {0, 1, 0}, {-500000, 0, 0}},
    {"LUMORA___VIEW_ORTHO_CAMERA_1", "right camera", {0, 1, 0}, {500000, 0, 0}},
    {"LUMORA___VIEW_ORTHO_CAMERA_2", "front camera", {0, 1, 0}, {0, 0, 500000}},
    {"back camera", "back camera", {0, 1, 0}, {0, 0, -500000}},
};

void ortho_view(std::uint16_t kind, const LdVector& target, float width) {
  // Camera 0 decides for whichever view is read: if it exists, the new camera takes the reserved
  // name, is neither counted nor made active, and leaves the default view alone.
  const bool reserved = tds_camera_exists("LUMORA___VIEW_ORTHO_CAMERA_0");
  if (!reserved) ++tds_counts.cameras;
  const Ortho_Row& row = kOrthoViews[(kind - tds::kViewTop) >> 4];
  TDS_Camera_Item camera;
  camera.perspective = false;
  camera.make_active = !reserved;
  camera.at = target;
  camera.from = {row.eye.x + target.x, row.eye.y + target.y, row.eye.z + target.z};
  camera.up = row.up;
  camera.window = width;
  if (reserved) {
    camera.name = row.reserved;
  } else {
    // The plain name is stored, not the unique one, because tds_parsing_end does the translation.
    default_view = row.name;
    default_view_given = true;
    camera.name = Import_IO_MakeNameUnique(Lt_CAMERA, row.name);
  }
  if (!tds_make_camera(camera) && !reserved) --tds_counts.cameras;
}

// The user view looks at the target from far away along the direction its
// two angles give.
void user_view(const LdVector& target, float width, float horizontal, float vertical, float back) {
  ++tds_counts.cameras;
  default_view = "User View";
  default_view_given = true;
  TDS_Camera_Item camera;
  camera.name = Import_IO_MakeNameUnique(Lt_CAMERA, "User View");
  const double h = horizontal * std::numbers::pi / 180.0, v = vertical * std::numbers::pi / 180.0;
  // (0, 0, 50000) turned about Y by h, then about X by v (row vectors).
  double x = 50000.0 * std::sin(h), y = 0.0, z = 50000.0 * std::cos(h);
  // Both results need the old y and z, hence the temporaries. With h = 0 and v = 90 degrees the
  // start point (0, 0, 50000) ends at about (0, -50000, 0).
  const double y2 = y * std::cos(v) - z * std::sin(v), z2 = y * std::sin(v) + z * std::cos(v);
  y = y2;
  z = z2;
  camera.perspective = false;
  camera.from = {static_cast<float>(x + target.x), static_cast<float>(y + target.y), static_cast<float>(z + target.z)};
  camera.at = target;
  camera.twist = -back;
  camera.window = width;
  if (!tds_make_camera(camera)) --tds_counts.cameras;
}

}  // namespace

float tds_lens_to_fov(std::int16_t lens) {
  if (lens < 15) return 115.0f;
  if (lens >= 2001) return 1.25f;
  // Finds the first row with a longer lens and interpolates from the row before it. Lens 22 lies
  // between 20 and 23: 94.286 + (86.57 - 94.286) * 2 / 3 is about 89.14. Lens 2000 finds no longer
  // row and falls through to the last return.
  for (std::size_t i = 1; i < std::size(kLensTable); ++i) {
    const Lens_Row& row = kLensTable[i];
    if (row.lens <= lens) continue;
    const Lens_Row& before = kLensTable[i - 1];
    return before.fov + (row.fov - before.fov) * static_cast<float>(lens - before.lens) /
                            static_cast<float>(row.lens - before.lens);
  }
  return 1.25f;
}

float tds_window_of_fov(float fov_degrees) {
  // Width of the view at distance 1: 90 degrees gives 2, and the 46 degrees of a 50 lens give
  // about 0.849.
  return static_cast<float>(2.0 * std::tan(fov_degrees * std::numbers::pi / 180.0 / 2.0) * 1.0);
}

void tds_read_camera() {
  TDS_Camera_Item camera;
  camera.from = tds_reader.Point();
  camera.at = tds_reader.Point();
  const float bank = tds_reader.Float();
  const float lens_read = tds_reader.Float();
  // The lens is taken as a 16-bit integer; odd values are held in range.
  const float lens_clamped = std::isfinite(lens_read) ? std::fmax(-32768.0f, std::fmin(32767.0f, lens_read)) : 50.0f;
  // The cast drops the fraction, so 35.9 becomes 35. The clamp matters because converting a float
  // outside the 16-bit range is undefined behaviour; a NaN or infinite lens ends up as 50, hence
  // 46 degrees.
  const auto lens = static_cast<std::int16_t>(lens_clamped);
  const float fov = tds_lens_to_fov(lens);
  camera.twist = std::isfinite(bank) ? -bank : 0.0f;
  camera.window = tds_window_of_fov(fov);
  camera.name = Import_IO_MakeNameUnique(Lt_CAMERA, tds_object.name.c_str());
  // Recorded before the camera is made, so the entry does not depend on tds_make_camera
  // succeeding.
  tds_add_handle_name(Lt_CAMERA, tds_object.name, camera.name);
  if (tds_make_camera(camera)) ++tds_counts.cameras;
  tds_debug("\tCamera lens size: %gmm, field-of-view: %g.\n", double{lens_read}, double{fov});
  tds_debug("\tCamera position: %g %g %g\n", double{camera.from.x}, double{camera.from.y}, double{camera.from.z});
  tds_debug("\tCamera target: %g %g %g\n", double{camera.at.x}, double{camera.at.y}, double{camera.at.z});
  tds_debug("\tCamera bank angle: %g\n", double{bank});
}

void tds_read_default_views(const TDS_Chunk& views) {
  while (tds_reader.Offset() < views.end) {
    const TDS_Chunk c = tds_reader.Head(&views);
    if (c.id >= tds::kViewTop && c.id <= tds::kViewBack && (c.id & 0xF) == 0) {
      const LdVector target = tds_reader.Point();
      const float width = tds_reader.Float();
      ortho_view(c.id, target, width);
    } else if (c.id == tds::kViewUser) {
      // One statement per value keeps the file order; as arguments of a single call they could be
      // read in any order.
      const LdVector target = tds_reader.Point();
      const float width = tds_reader.Float();
      const float horizontal = tds_reader.Float();
      const float vertical = tds_reader.Float();
      const float back = tds_reader.Float();
      user_view(target, width, horizontal, vertical, back);
    } else if (c.id == tds::kViewCamera) {
      std::string name = tds_reader.String();
      tds_fix_name(name);
      default_view = name;
      default_view_given = true;
    } else {
      tds_reader.Skip(c, true, "default views");
    }
  }
}

void tds_add_handle_name(LdToken kind, const std::string& source, const std::string& unique) {
  handle_names.try_emplace(source, Handle_Name{kind, unique});
}

const char* tds_lookup_handle_name(LdToken kind, const std::string& source) {
  auto found = handle_names.find(source);
  // A name held by another kind counts as not found. The pointer refers to the stored string and
  // stays valid until tds_cleanup_lists clears the map.
  return found != handle_names.end() && found->second.kind == kind ? found->second.unique.c_str() : nullptr;
}

void tds_parsing_begin() {
  tds_materials.Clear();
  default_view.clear();
  default_view_given = false;
}

void tds_parsing_end() {
  Lx_Option(Lt_SHADOWS, Lt_ENABLED, Lt_ON, Lt_CMDEND);
  float bias0 = 0.3f, bias1 = 0.4f, range = tds_global_shadows.range;
  std::int32_t size = tds_global_shadows.map_size;
  Lx_Option(Lt_SHADOWMAP, Lt_BIAS0, &bias0, Lt_BIAS1, &bias1, Lt_RESFACTOR, &range, Lt_SHADOWMAPSIZE, &size,
            Lt_CMDEND);
  if (default_view_given) {
    // A name without a translation is used as it was read.
    const char* unique = Import_IO_TranslateName(Lt_CAMERA, default_view.c_str());
    tds_activate_camera(unique ? unique : default_view);
  }
  tds_output_materials();
  tds_materials.Clear();
}

// Called both before a parse and after the import, so it must cope with lists that are already
// empty.
void tds_cleanup_lists() {
  tds_cleanup_mesh_lists();
  tds_free_hierarchy_list();
  handle_names.clear();
  tds_materials.Clear();
}
