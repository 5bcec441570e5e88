// The DXF VIEW table: each named view becomes a camera looking at the
// view's target from along its direction, perspective or orthographic by
// the view mode, with a window fitted to the view's size, in the scene's
// Y-up axes.
#include <cmath>

#include "toolkit/runtime/text_format.h"
#include "translator/frontend/import_io_utils.h"
#include "translator/importers/dxf/dxf_import.h"

namespace {

// Drawing axes (Z up) to scene axes (Y up), as floats the camera can take.
void to_scene(const DxfVector& p, float out[3]) {
  // A drawing point (1, 2, 3) becomes (1, 3, -2). The sign on the old y keeps the axes
  // right-handed; without it the scene would be mirrored.
  out[0] = dxf_to_float(p.x);
  out[1] = dxf_to_float(p.z);
  out[2] = dxf_to_float(-p.y);
}

// Every view is made active, so the last view of the table ends active.
// A view the camera command refuses has been reported there.
void dxf_make_camera(const std::string& name, const DXF_View_Camera& cam) {
  std::string unique;
  Import_IO_MakeAndSaveUniqueName(Lt_CAMERA, name.c_str(), &unique);
  const LdToken projection = cam.perspective ? Lt_PERSPECTIVE : Lt_ORTHOGRAPHIC;
  const float clipping[2] = {0.01f, 3.4028235e38f};
  Lx_Camera(unique.c_str(), Lt_ACTIVE, Lt_CMDSEP, Lt_PROJECTION, projection, Lt_CMDSEP, Lt_CLIPPING, clipping,
            Lt_CMDSEP, Lt_FOCALLENGTH, &cam.lens, Lt_CMDSEP, Lt_FORMMAPPINGTYPE, Lt_TYPE4, Lt_CMDSEP, Lt_LOOKAT,
            cam.look_at, Lt_CMDSEP, Lt_LOOKFROM, cam.look_from, Lt_CMDSEP, Lt_LOOKUP, cam.up, Lt_CMDSEP, Lt_WINDOW,
            cam.window, Lt_CMDSEP, Lt_TWIST, &cam.twist, Lt_CMDEND);
}

// Called for each closed record, also for the nameless one that precedes the first view, which the
// name test drops. The caller keeps listed, so the heading is printed once per table.
void process_view(DXF_View& v, bool* listed) {
  if (v.name.empty()) return;
  if (printInput) {
    if (!*listed) DXF_Debug("Views:\n");
    *listed = true;
    DXF_Debug("Name: %s\n", v.name.c_str());
    DXF_Debug("\tView mode = %d\n", v.mode);
    DXF_Debug("\tDCS center = %d, %d\n", v.centre[0], v.centre[1]);
    DXF_Debug("\tLook at = %g, %g, %g\n", v.target.x, v.target.y, v.target.z);
    DXF_Debug("\tLook direction = %g, %g, %g\n", v.direction.x, v.direction.y, v.direction.z);
    DXF_Debug("\tWidth size = %g, %g\n", v.height, v.width);
    DXF_Debug("\tTwist angle = %g\n", v.twist);
    DXF_Debug("\tClip planes = %g, %g\n", v.front_clip, v.back_clip);
    DXF_Debug("\tLens length = %g\n", v.lens);
  }
  // The order matters: a missing height takes the width, then a missing width takes the height,
  // and only when both are missing does the view become 1 by 1. Height 0 with width 5 gives 5 by
  // 5, so no window ends up with an empty side.
  if (std::fabs(v.height) < 1e-6f) v.height = v.width;
  if (std::fabs(v.width) < 1e-6f) v.width = v.height;
  if (std::fabs(v.height) < 1e-6f) v.height = v.width = 1;
  std::string name = v.name;
  // This test stands after the listing, so a scan or a run without cameras still prints the views
  // it reads.
  if (!dxf_read_camera_views || dxf_scan_mode() || Import_IO_Strip_Whitespace(name) == 0) return;
  dxf_make_camera(DXF_Lower(name), dxf_view_camera(v));
}

}  // namespace

// The eye is the target plus the direction, so the direction points from the target towards the
// viewer. The perspective case keeps that distance; the orthographic case keeps only its
// direction.
DXF_View_Camera dxf_view_camera(const DXF_View& v) {
  DXF_View_Camera cam;
  const double width = v.width, height = v.height;
  cam.perspective = v.mode & 0x01;
  if (cam.perspective) {
    // The window is the view's size divided by the whole part of its diagonal over 42. For 300 by
    // 400 the diagonal is 500, the divisor 11 and the window about 27.3 by 36.4. The range test
    // comes before the cast because converting a double too large for an int is undefined; a
    // divisor of 0, from a small view, becomes 1.
    const double d = std::trunc(std::sqrt(width * width + height * height) / 42.0);
    int divisor = d >= 1.0 && d < 2147483647.0 ? static_cast<int>(d) : (d >= 1.0 ? 2147483647 : 0);
    if ((width < 1e-6 && height < 1e-6) || divisor == 0) divisor = 1;
    cam.divisor = divisor;
    cam.window[0] = dxf_to_float(width / divisor);
    cam.window[1] = dxf_to_float(height / divisor);
  } else {
    // An orthographic window is square and takes the smaller side: 8 by 6 gives 6 by 6.
    const float m = dxf_to_float(width < height ? width : height);
    cam.window[0] = cam.window[1] = m;
  }
  to_scene(v.target, cam.look_at);
  to_scene(v.target + v.direction, cam.look_from);
  if (!cam.perspective) {
    double e[3] = {static_cast<double>(cam.look_from[0]) - cam.look_at[0],
                   static_cast<double>(cam.look_from[1]) - cam.look_at[1],
                   static_cast<double>(cam.look_from[2]) - cam.look_at[2]};
    const double length = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
    // A direction of zero or non-finite length cannot be normalised, so the eye is then placed
    // along the x axis.
    if (length > 0 && std::isfinite(length)) {
      for (double& c : e) c /= length;
    } else {
      e[0] = 1, e[1] = 0, e[2] = 0;
    }
    // The eye stands four window sides from the target, so a window of 6 puts it 24 away, however
    // long the direction was.
    const double distance = 4.0 * std::fmax(cam.window[0], cam.window[1]);
    for (int k = 0; k < 3; ++k) cam.look_from[k] = dxf_to_float(cam.look_at[k] + e[k] * distance);
  }
  double dir[3] = {static_cast<double>(cam.look_at[0]) - cam.look_from[0],
                   static_cast<double>(cam.look_at[1]) - cam.look_from[1],
                   static_cast<double>(cam.look_at[2]) - cam.look_from[2]};
  const double length = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
  // A line of sight within about 10 degrees of vertical (cosine above 0.9848) is nearly parallel
  // to the scene's Y axis, which could not serve as up; the x axis is used there.
  if (length > 0 && std::isfinite(length) && std::fabs(dir[1] / length) > 0.9848) {
    cam.up[0] = 1, cam.up[1] = 0, cam.up[2] = 0;
  }
  cam.lens = v.lens;
  cam.twist = -v.twist;
  return cam;
}

void read_view_table() {
  // Groups between the table's name and its first record also land in this view. It has no name,
  // so process_view drops it at the first group 0.
  DXF_View view;
  bool listed = false;
  for (;;) {
    const int token = DXF_Next_Token();
    switch (token) {
      case DXF_T_EOF:
        return;
      case DXF_GC_0: {
        // A group 0 closes the view filled so far, whatever word follows it, so the last view is
        // also handled on ENDTAB. The fresh DXF_View then keeps values of one view from leaking
        // into the next.
        const int next = DXF_Next_Token();
        process_view(view, &listed);
        view = DXF_View{};
        if (next == DXF_KW_ENDTAB || next == DXF_T_EOF) {
          DXF_Debug("\n");
          return;
        }
        break;
      }
      case DXF_GC_2:
        get_string(&view.name);
        if (view.name.size() > 63) view.name.resize(63);
        break;
      case DXF_GC_10:
      case DXF_GC_20: {
        const double value = get_double();
        // Clamped before the cast, since a double outside the 16-bit range has no defined
        // conversion: 40000 becomes 32767.
        const double clamped = value < -32768.0 ? -32768.0 : (value > 32767.0 ? 32767.0 : value);
        view.centre[token == DXF_GC_10 ? 0 : 1] = static_cast<std::int16_t>(clamped);
        break;
      }
      case DXF_GC_11: view.direction.x = get_double(); break;
      case DXF_GC_21: view.direction.y = get_double(); break;
      case DXF_GC_31: view.direction.z = get_double(); break;
      case DXF_GC_12: view.target.x = get_double(); break;
      case DXF_GC_22: view.target.y = get_double(); break;
      case DXF_GC_32: view.target.z = get_double(); break;
      case DXF_GC_40: view.height = dxf_to_float(get_double()); break;
      case DXF_GC_41: view.width = dxf_to_float(get_double()); break;
      case DXF_GC_42: view.lens = dxf_to_float(get_double()); break;
      case DXF_GC_43: view.front_clip = dxf_to_float(get_double()); break;
      case DXF_GC_44: view.back_clip = dxf_to_float(get_double()); break;
      case DXF_GC_50: view.twist = dxf_to_float(get_double()); break;
      case DXF_GC_70: view.flags = get_int(); break;
      case DXF_GC_71: view.mode = get_int(); break;
      // The value must be consumed even when unused, or it would be read as the next group code.
      default: DXF_Skip_Value(); break;
    }
  }
}
