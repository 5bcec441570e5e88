// The console listing of cameras and of the active camera's eye vectors.
#include <cmath>

#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/arg_parsers.h"
#include "toolkit/runtime/text_output.h"
#include "toolkit/scene/animation_services.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/scene_record.h"

namespace {

constexpr double kListingPi = 3.14159265358979323846;

// Widens a float to the double that the %g and %lg conversions read, so the arithmetic in this
// listing also runs in double.
double d(float v) { return static_cast<double>(v); }

// The slots follow the layout that change_drt_values writes: 0 and 1 for the pixel offset, 4 and 5
// for the lens, 6 for the focal distance, 7 for the f-stop. That function leaves slots 2 and 3
// alone.
void list_drtparams(const Camera_Type* c) {
  more_printf("\tCurrent 'drtparams' values:");
  if (!c->drtparams) {
    more_printf(" None currently specified.\n");
    return;
  }
  const float* v = c->drtparams->values;
  more_printf("\n");
  more_printf("\t\tSub-pixel window offset # 1 (in pixels) = (%g,%g)\n", d(v[0]), d(v[1]));
  more_printf("\t\tSub-pixel window offset # 2 (in eye-space on projection plane) = (%g,%g)\n", d(v[2]), d(v[3]));
  more_printf("\t\tLens world-space offset = (%g,%g)\n", d(v[4]), d(v[5]));
  more_printf("\t\tFocal distance = %g\n", d(v[6]));
  more_printf("\t\tCamera fstop = %g\n", d(v[7]));
  // The diameter is worked out here and not stored: a window distance of 10 with an f-stop of 8
  // prints 1.25.
  more_printf("\t\t(Current lens diameter (window distance / fstop) = %lg)\n", d(c->window_distance) / d(v[7]));
}

// A null record means the camera holds no mirror plane. A record that is switched off still lists
// its plane, because change_camera_invert_params keeps the values when it changes only the flag.
void list_inversion(const Camera_Type* c) {
  const LX_Invert_Struct* v = c->inversion;
  if (!v) {
    more_printf("\t'Invert' option is not enabled.\n");
    return;
  }
  more_printf("\t'Invert' option is ");
  print_on_off(v->enabled);
  more_printf(". Current parameters are:\n");
  more_printf("\t\tOrigin = ");
  print_vertex(&v->origin, 1);
  more_printf("\t\tX axis = ");
  print_vertex(&v->x_point, 1);
  more_printf("\t\tY axis = ");
  print_vertex(&v->y_point, 1);
  // change_camera_invert_params stores kind 0 together with a null node, so a plane tied to
  // nothing prints no attachment line.
  if (v->node && v->node_kind) {
    more_printf("\t\tPlane is attached to ");
    more_printf("%s", LX_Token_Text(v->node_kind == 280 ? Lt_OBJECT : Lt_INSTANCE));
    more_printf(" \"%s\".\n", v->node->name);
  }
}

}  // namespace

// Without a name the whole list is walked in link order; a name that find_camera cannot resolve
// lists nothing.
void list_cameras(const char* name) {
  if (name) {
    if (Comm_Type* node = find_camera(name)) list_camera(node);
    return;
  }
  more_printf("\nCurrently defined cameras:\n\n");
  for (Comm_Type* n = curr_scene->cameras.head; n; n = n->next) {
    if (n != curr_scene->cameras.head) more_printf("\n");
    list_camera(n);
  }
}

void list_camera(Comm_Type* node) {
  const Camera_Type* c = LX_Camera_Of(node);
  more_printf("camera \"%s\":", node->name);
  if (curr_scene->active_camera == node) more_printf("     --->>> Currently Active Camera <<<---");
  more_printf("\n");
  if (c->attached && c->attached_instance) {
    more_printf("\tCamera is attached to instance \"%s\".\n", c->attached_instance->name);
    more_printf("\t   (Note: eye vectors relative to instance's coordinate system!)\n");
  } else {
    more_printf("\tCamera is not attached to any instance.\n");
  }
  more_printf("\tBDF overwrite flag is ");
  print_on_off(c->bdf_overwrite);
  more_printf("\n\tBDF save flag is ");
  print_on_off(c->bdf_save);
  more_printf("\n\tClipping planes: near (hither) = %lg, far (yon) = %lg\n", d(c->hither), d(c->yon));
  more_printf("\tDistance to projection window = %lg\n", d(c->window_distance));
  list_drtparams(c);
  more_printf("\tEye look_from is: (%lg %lg %lg)\n", d(c->look_from.x), d(c->look_from.y), d(c->look_from.z));
  more_printf("\tEye look_at is: (%lg %lg %lg)\n", d(c->look_at.x), d(c->look_at.y), d(c->look_at.z));
  more_printf("\tEye look_up direction is: (%lg %lg %lg)\n", d(c->up.x), d(c->up.y), d(c->up.z));
  more_printf("\tForm aspect ratio is %g\n", d(c->form_aspect));
  more_printf("\tForm mapping type is ");
  print_token_name(Convert_TYPEx_To_LdToken(c->fit_type));
  more_printf("\n");
  list_inversion(c);
  // The default of -1, like zero, means no override.
  if (c->pixel_aspect > 0.0f)
    more_printf("\tPixel aspect ratio override value is %g\n", d(c->pixel_aspect));
  else
    more_printf("\tPixel aspect ratio is determined by the output driver\n");
  more_printf("\tProjection type is ");
  // Only code 307 prints as orthographic; other codes, among them the default 304, print as
  // perspective.
  print_token_name(c->projection == 307 ? Lt_ORTHOGRAPHIC : Lt_PERSPECTIVE);
  // The x value alone decides. It is 0 in a default record, which leaves the size to the option.
  if (c->resolution_x < 1)
    more_printf("\n\tScreen resolution is determined by 'option resolution' command\n");
  else
    more_printf("\n\tScreen resolution override for window is %d by %d\n", c->resolution_x, c->resolution_y);
  more_printf("\tTwist angle is %.2f degrees\n", d(c->twist));
  // A null viewport stands for the full window, so its corners are printed as constants.
  if (const LX_Viewport_Struct* v = c->viewport) {
    more_printf("\tLower left viewport corner (ndc) is (%g, %g).\n", d(v->lower_left_x), d(v->lower_left_y));
    more_printf("\t\tUpper right viewport corner (ndc) is (%g, %g).\n", d(v->upper_right_x), d(v->upper_right_y));
  } else {
    more_printf("\tLower left viewport corner (ndc) is (0,0).\n");
    more_printf("\t\tUpper right viewport corner (ndc) is (1,1).\n");
  }
  more_printf("\tWindow values: width = %lg, height = %lg\n", d(c->window_width), d(c->window_height));
  // The horizontal angle, the reverse of the field-of-view form in change_window_values: width 10
  // at distance 10 gives 2 * atan(0.5), about 53.13 degrees. With atan2 a zero distance needs no
  // division and gives 180 for a positive width.
  const double fov = 2.0 * std::atan2(d(c->window_width) * 0.5, d(c->window_distance)) * 180.0 / kListingPi;
  more_printf("\tWindow2 values: Fov (degrees) = %lg, frame aspect ratio = %lg\n", fov,
              d(c->window_width) / d(c->window_height));
  if (c->anim_channels) more_printf("\n\tCamera animation channels:\n");
}

// The name comes from the scene's active camera but the vectors come from c, so the two agree only
// when c is that camera's record.
void display_eye_vectors(const Camera_Type* c) {
  const Comm_Type* active = curr_scene->active_camera;
  more_printf("\tActive camera name: %s\n", active && active->name ? active->name : "");
  more_printf("\tEye look_from is: (%g %g %g)\n", d(c->look_from.x), d(c->look_from.y), d(c->look_from.z));
  more_printf("\tEye look_at is: (%g %g %g)\n", d(c->look_at.x), d(c->look_at.y), d(c->look_at.z));
  more_printf("\tEye look_up direction is: (%g %g %g)\n", d(c->up.x), d(c->up.y), d(c->up.z));
  // The nine numbers again on one line in the order from, at, up, cut to two significant digits:
  // 12.345 prints as 12 and 100 as 1e+02.
  more_printf("\t(eye %.2g %.2g %.2g %.2g %.2g %.2g %.2g %.2g %.2g)\n", d(c->look_from.x), d(c->look_from.y),
              d(c->look_from.z), d(c->look_at.x), d(c->look_at.y), d(c->look_at.z), d(c->up.x), d(c->up.y),
              d(c->up.z));
}
