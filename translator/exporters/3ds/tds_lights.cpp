// 3D Studio lights and camera: the scene's lights as light objects
// (directional lights as point lights placed outside the scene), and the
// active camera as a camera object with its lens from the field of view,
// or as the default user view when it is orthographic.
#include <cfloat>
#include <cmath>
#include <cstring>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_scene.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/light_record.h"
#include "toolkit/scene/shadowmap_list.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"
#include "translator/exporters/3ds/tds_export.h"

namespace {

constexpr char kCaller[] = "LX_3DS_Write_CameraAndLights()";
constexpr double kDegrees = 180.0 / 3.14159265358979323846;

// One point of the lens table. lx_3ds_fov_to_lens interpolates between neighbouring rows, so a new
// row must keep fov strictly falling; two rows of equal fov would leave a zero divisor between
// them.
struct Lens_Row {
  float fov;
  std::int16_t lens;
};

// Field of view falling, lens rising.
constexpr Lens_Row kLensTable[] = {
    {115, 15},     {108.5f, 16},  {102, 17},      {99.42f, 18},  {96.857f, 19}, {94.286f, 20},  {86.57f, 23},
    {84, 24},      {82.09f, 25},  {76.36f, 28},   {72.546f, 30}, {66.81f, 33},  {63, 35},       {57.32f, 40},
    {51.6f, 45},   {46, 50},      {43.4f, 55},    {40.85f, 60},  {38.28f, 65},  {35.71f, 70},   {33.142f, 75},
    {30.57f, 80},  {28, 85},      {26.62f, 90},   {25.3f, 95},   {24, 100},     {23.14f, 105},  {22.2f, 110},
    {21.42f, 115}, {20.57f, 120}, {19.7f, 125},   {18.85f, 130}, {18, 135},     {17.53f, 140},  {16.62f, 150},
    {15.69f, 160}, {14.31f, 175}, {13.84f, 180},  {12, 200},     {11.41f, 225}, {10.83f, 250},  {10.25f, 275},
    {9.67f, 300},  {9.08f, 325},  {8.5f, 350},    {7.91f, 375},  {7.33f, 400},  {6.75f, 425},   {6.16f, 450},
    {5.58f, 475},  {5, 500},      {4.76f, 525},   {4.54f, 550},  {4.34f, 575},  {4.17f, 600},   {4, 625},
    {3.846f, 650}, {3.7f, 675},   {3.448f, 725},  {3.33f, 750},  {3.225f, 775}, {3.125f, 800},  {3.03f, 825},
    {2.94f, 850},  {2.85f, 875},  {2.78f, 900},   {2.7f, 925},   {2.63f, 950},  {2.56f, 975},   {2.5f, 1000},
    {2.272f, 1100}, {2.08f, 1200}, {1.92f, 1300}, {1.785f, 1400}, {1.667f, 1500}, {1.5625f, 1600}, {1.47f, 1700},
    {1.38f, 1800}, {1.315f, 1900}, {1.25f, 2000},
};
static_assert(sizeof(kLensTable) / sizeof(kLensTable[0]) == 80);

// The 9 is the full length of the prefix, so whatever follows it still matches. A null name counts
// as not reserved, so an unnamed light is not skipped on this account.
bool reserved_light_name(const char* name) { return name && std::strncmp(name, "LUMORA___", 9) == 0; }

float cut(float v, float limit) { return v > limit ? limit : v; }

}  // namespace

// A directional light's stand-in position: outside the scene's box along
// the light's direction. False when the scene has no extents.
bool lx_3ds_directional_position(const LdVector& direction, LdVector* position) {
  LdVector lo{}, hi{};
  if (Lx_Compute_Worldspace_Extents(&lo, &hi, Lt_CMDEND) != 0) return false;
  // An x range that reaches the float limits or runs backwards means that nothing bounded the box,
  // and no centre or size can be taken from it.
  if (lo.x <= -FLT_MAX || hi.x >= FLT_MAX || lo.x > hi.x) return false;
  const float e = std::fmax(hi.x - lo.x, std::fmax(hi.y - lo.y, hi.z - lo.z));
  // Work on a copy: lx_3ds_light_placement passes the same vector as direction and as position, so
  // the input is overwritten by the result.
  LdVector d = direction;
  const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // A zero vector is left alone to avoid dividing by zero; the result is then the centre of the
  // box.
  if (length > 0.0f) d = {d.x / length, d.y / length, d.z / length};
  // The distance from the centre is 1.25 times the longest edge: 12.5 for an edge of 10. Even a
  // cube's corner lies only about 0.87 edges from the centre, so any unit direction ends outside
  // the box.
  const float reach = 2.5f * 0.5f * e;
  *position = {(lo.x + hi.x) * 0.5f + reach * d.x, (lo.y + hi.y) * 0.5f + reach * d.y,
               (lo.z + hi.z) * 0.5f + reach * d.z};
  return true;
}

bool lx_3ds_light_placement(Comm_Type* node, LdVector* position, LdVector* target) {
  LdHVector location, shine_at;
  LX_Light_World_Placement(node, &location, &shine_at);
  *position = {location.x, location.y, location.z};
  *target = {shine_at.x, shine_at.y, shine_at.z};
  return LX_Light_Of(node)->type != Lt_DIRECTION || lx_3ds_directional_position(*position, position);
}

void lx_3ds_camera_placement(const Camera_Type* c, LdVector* from, LdVector* at) {
  LdHVector f, a, up;
  LX_Camera_World_Vectors(c, LX_PLACE_HIERARCHY, &f, &a, &up);
  *from = {f.x, f.y, f.z};
  *at = {a.x, a.y, a.z};
}

namespace {

// Chunks nest here, so each mark from Open is closed after everything inside it is written, the
// innermost first.
void write_light(const LX_Light_Struct* l, const LdVector& position, const LdVector& target,
                 const std::string& output) {
  const std::uint64_t object = tds_file.Open(0x4000);
  tds_file.String(output.c_str());
  const std::uint64_t light = tds_file.Open(0x4600);
  tds_file.Vector(position);
  lx_3ds_write_color_chunk(l->colour, 1.0f, 0x0010);
  // A chunk of 6 bytes is a bare header: its presence alone carries the setting, so it is written
  // only for a disabled light.
  if (!l->enabled) tds_file.Head(0x4620, 6);
  tds_file.Head(0x465B, 10);
  tds_file.Float(l->intensity);
  if (l->type == Lt_SPOT) {
    const std::uint64_t spot = tds_file.Open(0x4610);
    tds_file.Vector(target);
    // The cutoff is measured from the axis and the file takes the whole cone, hence the doubling.
    // A cutoff of 30 with a delta of 5 gives 50 for the inner cone and 60 for the outer; both stop
    // at 160.
    tds_file.Float(cut(2.0f * (l->cutoff - l->delta), 160.0f));
    tds_file.Float(cut(2.0f * l->cutoff, 160.0f));
    const LX_Shadowmap_Node* map = lookup_shadowmap_node("default", l);
    if (map && map->enabled) tds_file.Head(0x4630, 6);
    tds_file.Head(0x4650, 6);
    tds_file.Close(spot);
  }
  tds_file.Close(light);
  tds_file.Close(object);
}

void write_camera(const Camera_Type* c, const std::string& output) {
  LdVector from, at;
  lx_3ds_camera_placement(c, &from, &at);
  if (c->projection == 307) {  // orthographic: the default user view
    LdVector d{from.x - at.x, from.y - at.y, from.z - at.z};
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (length > 0.0f) d = {d.x / length, d.y / length, d.z / length};
    // The direction runs from the target to the camera. A camera on the target's +z side gives 0
    // for both angles, one on the +x side gives -90 horizontally, and one straight above gives 90
    // vertically.
    const double horizontal = -(std::atan2(-d.z, d.x) * kDegrees + 90.0);
    // Rounding can push a normalised component just past 1, where acos would return NaN.
    const double v = std::fmax(-1.0, std::fmin(1.0, static_cast<double>(d.y)));
    const double vertical = 90.0 - std::acos(v) * kDegrees;
    // The sizes are fixed by hand: a 12-byte vector and four floats make 28, plus 6 for the inner
    // header is 34, plus 6 for the outer is 40. A change to the fields must change both.
    tds_file.Head(0x3000, 40);
    tds_file.Head(0x3070, 34);
    tds_file.Vector(at);
    tds_file.Float(c->window_width);
    tds_file.Float(static_cast<float>(horizontal));
    tds_file.Float(static_cast<float>(vertical));
    tds_file.Float(-c->twist);
    return;
  }
  const double fov = lx_3ds_camera_fov(c);
  const std::uint64_t object = tds_file.Open(0x4000);
  tds_file.String(output.c_str());
  // The 44 covers its own header, two vectors, two floats and the 6-byte chunk nested at the end.
  tds_file.Head(0x4700, 44);
  tds_file.Vector(from);
  tds_file.Vector(at);
  tds_file.Float(-c->twist);
  tds_file.Float(lx_3ds_fov_to_lens(static_cast<float>(fov)));
  tds_file.Head(0x4710, 6);
  tds_file.Close(object);
}

}  // namespace

// Full horizontal angle in degrees: a window 2 wide at distance 1 gives 90. The window scale is
// applied only for the two fit types tested; otherwise it stays 1.
float lx_3ds_camera_fov(const Camera_Type* c) {
  float sx = 1.0f, sy = 1.0f;
  if (c->fit_type == 611 || c->fit_type == 778) {
    const float pixel = c->pixel_aspect <= 0.0f ? 1.0f : c->pixel_aspect;
    const float ry = curr_scene->resolution_y > 0 ? curr_scene->resolution_y : 1.0f;
    const float rx = curr_scene->resolution_x > 0 ? curr_scene->resolution_x : 1.0f;
    LX_Compute_Window_Scale_Values(c, rx / ry * pixel, &sx, &sy);
  }
  return static_cast<float>(2.0 * std::atan2(0.5 * c->window_width * sx, c->window_distance) * kDegrees);
}

// Finds the first row with a smaller angle and interpolates from the row before it. For 100
// degrees that is between 102 (lens 17) and 99.42 (lens 18), giving about 17.78. Angles beyond the
// table take its end lenses, and NaN takes the longest.
float lx_3ds_fov_to_lens(float fov) {
  if (fov > 115.0f) return 15.0f;
  if (fov <= 1.25f || std::isnan(fov)) return 2000.0f;
  constexpr int rows = sizeof(kLensTable) / sizeof(kLensTable[0]);
  for (int i = 1; i < rows; ++i) {
    if (kLensTable[i].fov < fov) {
      const Lens_Row& p = kLensTable[i - 1];
      const Lens_Row& r = kLensTable[i];
      return p.lens + (r.lens - p.lens) * (fov - p.fov) / (r.fov - p.fov);
    }
  }
  return 2000.0f;
}

int LX_3DS_Write_CameraAndLights(std::int32_t* cameras, std::int32_t* lights, const std::string& camera_name) {
  *cameras = 0;
  *lights = 0;
  if (tds_out.enable_lights) {
    for (Comm_Type* node = curr_scene->lights.head; node; node = node->next) {
      const LX_Light_Struct* l = LX_Light_Of(node);
      if (!l || reserved_light_name(node->name) || l->type == Lt_AMBIENT) continue;
      LdVector position, target;
      const bool placed = lx_3ds_light_placement(node, &position, &target);
      if (l->type == Lt_DIRECTION) {
        if (!placed) {
          Lx_Report_Error(LX_WARNING, "INFO_EXPORT_3DS_DIR_LITE", kCaller, node->name);
          continue;
        }
        Lx_Report_Error(LX_WARNING, "INFO_EXPORT_3DS_DIR_LITE_REPLACE", kCaller, node->name);
      }
      // The name is made only after every skip, so a light that is left out uses up none.
      const std::string output = lx_3ds_make_unique_name(node->name, 10, TDS_KIND_LIGHT);
      Lx_Report_Error(LX_INFO, "INFO_EXPORT_3DS_LITEEXP", kCaller, node->name, output.c_str());
      ++*lights;
      write_light(l, position, target, output);
    }
  }
  const Camera_Type* camera = curr_scene->active_camera ? LX_Camera_Of(curr_scene->active_camera) : nullptr;
  // An empty camera name means that no camera is written, and the count stays 0.
  if (tds_out.enable_cameras && !camera_name.empty() && camera) {
    Lx_Report_Error(LX_INFO, "INFO_EXPORT_3DS_CAMEXP", kCaller, curr_scene->active_camera->name,
                    camera_name.c_str());
    *cameras = 1;
    write_camera(camera, camera_name);
  }
  return 0;
}
