// Camera records: defaults, creation, the built-in camera "default" (the
// active camera of a new scene), copying, removal, the output settings of
// the active camera, and the window, viewport, drtparams and mirror-plane
// settings with the window scales of the fit types.
#include "toolkit/scene/camera_record.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/runtime/vecmath.h"
#include "toolkit/scene/animation_services.h"
#include "toolkit/scene/channel_record.h"
#include "toolkit/scene/images_services.h"
#include "toolkit/scene/notify.h"
#include "toolkit/scene/render_params.h"
#include "toolkit/scene/render_services.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/shadowmap_list.h"

namespace {

constexpr double kCameraPi = 3.14159265358979323846;
// Lower bound for window width and height, which are used as divisors for aspect ratios.
constexpr float kSmallWindow = 0.00001f;

// A null source gives a null copy. The copy is member by member, so the node pointer in an
// inversion record still refers to the same scene node as the source's.
template <typename T>
T* duplicate(const T* source, const char* caller) {
  if (!source) return nullptr;
  auto* copy = static_cast<T*>(LX_Alloc_Mem(caller, 0, 0, sizeof(T)));
  *copy = *source;
  return copy;
}

// Starts as the plane through the origin spanned by the X and Y axes, switched on.
void new_inversion(LX_Invert_Struct* v) {
  *v = {};
  v->enabled = 1;
  v->origin = {0, 0, 0, 1};
  v->x_point = {1, 0, 0, 1};
  v->y_point = {0, 1, 0, 1};
}

}  // namespace

void default_eye_vectors(Camera_Type* c) {
  c->look_from = {10, 10, 10, 1};
  c->look_at = {0, 0, 0, 1};
  c->up = {0, 1, 0, 1};
}

// Overwrites the whole record without freeing anything, so sub-records it already owns must be
// released first.
void init_camera_to_default(Camera_Type* c) {
  *c = {};
  c->bdf_save = 1;
  c->projection = 304;
  // Not above zero, which the listing reads as no override.
  c->pixel_aspect = -1.0f;
  c->form_aspect = 1.0f;
  c->fit_type = 610;
  default_eye_vectors(c);
  // Width 10 at distance 10 is a horizontal field of view of about 53.13 degrees.
  c->window_width = c->window_height = c->window_distance = 10.0f;
  c->hither = 0.1f;
  c->yon = 100000.0f;
  c->spare1 = 5.0f;
  c->spare2 = 1.0f;
}

// The pointers are cleared after the release so that the record can be refilled or freed again. A
// record whose pointers were merely copied from another must not come here, or the other is left
// with freed memory.
void free_camera_substructs(Camera_Type* c) {
  Lv_Scene_Animation_Seam.delete_channel_nodes(&c->anim_channels);
  std::free(c->viewport);
  std::free(c->drtparams);
  std::free(c->inversion);
  c->viewport = nullptr;
  c->drtparams = nullptr;
  c->inversion = nullptr;
}

// The copy is shallow: the new record takes the source's pointers, so the caller must not free
// them afterwards.
Camera_Type* alloc_camera(const char* name, const Camera_Type* source, std::int16_t refill) {
  static const char* const caller = "alloc_camera()";
  Comm_Type* node = lookup_name(&curr_scene->cameras, name);
  Camera_Type* c = nullptr;
  if (refill) {
    if (!node) return nullptr;
    c = LX_Camera_Of(node);
    // Runs before the source is copied in, so the source must not share sub-records with the
    // camera being refilled.
    free_camera_substructs(c);
  } else {
    if (node) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_EXISTS_CAMERA", caller, name);
      return nullptr;
    }
    node = alloc_node(&curr_scene->cameras, name, false);
    c = static_cast<Camera_Type*>(LX_Alloc_Mem(caller, 1, 0, sizeof(Camera_Type)));
    node->payload = c;
  }
  *c = *source;
  // The assignment brought in the source's node pointer, so it has to be set after the copy.
  c->node = node;
  // The channels still name their former owner as parent and are handed to the new node one by
  // one.
  for (Comm_Type* ch = c->anim_channels; ch; ch = LX_Channel_Of(ch)->next) LX_Channel_Of(ch)->parent = node;
  return c;
}

// The local record holds no sub-records, so nothing is shared once it goes out of scope. The
// active camera is set before the export, which reads its values. If the name is taken, the active
// camera stays as it was.
void add_default_camera() {
  Camera_Type c;
  init_camera_to_default(&c);
  if (!alloc_camera(LX_DEFAULT_NAME, &c, 0)) return;
  curr_scene->active_camera = lookup_name(&curr_scene->cameras, LX_DEFAULT_NAME);
  export_camera_values();
}

void delete_camera_node(Comm_Type* node) {
  Camera_Type* c = LX_Camera_Of(node);
  // The callback runs first, while the record holding its request and the name it points to still
  // exist.
  if (c->display_list_callback) {
    c->display_list_request = {0, node->name, Lt_CAMERA};
    std::int32_t answer = 0;
    c->display_list_callback(&c->display_list_request, &answer);
  }
  free_camera_substructs(c);
  std::free(c);
  std::free(node->matrix);
  if (curr_scene->active_camera == node) curr_scene->active_camera = nullptr;
  // The name is kept aside because node cannot be read after delete_node, and is freed only once
  // the node has left the list.
  char* name = node->name;
  delete_node(node, &curr_scene->cameras);
  std::free(name);
}

// The default camera is refused because it takes over when the active camera is deleted.
int delete_camera(const char* name) {
  static const char* const caller = "delete_camera()";
  if (name && std::strcmp(name, LX_DEFAULT_NAME) == 0) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_RM_DEF_CAMERA", caller);
    return 1;
  }
  Comm_Type* node = find_camera(name);
  if (!node) return 1;
  // Notification and shadow-map cleanup both use the node's name, so they come before
  // delete_camera_node frees it.
  LX_Notify_Deleted(Lt_CAMERA, node->name);
  if (curr_scene->active_camera == node) {
    Comm_Type* fallback = lookup_name(&curr_scene->cameras, LX_DEFAULT_NAME);
    if (!fallback) return 1;
    curr_scene->active_camera = fallback;
  }
  remove_camera_from_shadowmaps(node->name);
  delete_camera_node(node);
  return 0;
}

// Equal names are refused at the start: overwriting an existing target frees its sub-records,
// which would then be the source's own.
int copy_camera(const char* source_name, const char* target_name) {
  static const char* const caller = "copy_camera()";
  if (std::strcmp(source_name, target_name) == 0) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_COPY_CAMERA", caller, source_name);
    return 1;
  }
  Comm_Type* source = find_camera(source_name);
  if (!source) return 1;
  Camera_Type* s = LX_Camera_Of(source);
  Comm_Type* target = lookup_name(&curr_scene->cameras, target_name);
  Camera_Type* t = nullptr;
  if (target) {
    t = LX_Camera_Of(target);
    free_camera_substructs(t);
    *t = *s;
    t->node = target;
  } else {
    // Hides the channels from alloc_camera, which would otherwise make the new node the parent of
    // the source's channels. They are put back before the result is tested, so a failure leaves
    // the source whole.
    Comm_Type* channels = s->anim_channels;
    s->anim_channels = nullptr;
    t = alloc_camera(target_name, s, 0);
    s->anim_channels = channels;
    if (!t) return 1;
    target = t->node;
  }
  // The copy's sub-records are its own: later changes of one camera leave
  // the other alone.
  t->viewport = duplicate(s->viewport, caller);
  t->drtparams = duplicate(s->drtparams, caller);
  t->inversion = duplicate(s->inversion, caller);
  // An overwritten target still holds the source's list pointer here; it is cleared so that
  // copy_local_channels starts from an empty list. Its status is the result, and the camera itself
  // stays even if that copy fails.
  t->anim_channels = nullptr;
  return Lv_Scene_Animation_Seam.copy_local_channels(s->anim_channels, &t->anim_channels, target, nullptr);
}

Camera_Type* LX_Active_Camera() {
  Comm_Type* node = curr_scene ? curr_scene->active_camera : nullptr;
  return node ? LX_Camera_Of(node) : nullptr;
}

// Notes the render size, refreshes the record and closes the output device only if width or height
// changed. A missing record counts as 0 by 0.
void export_camera_values() {
  const std::int32_t width = Lv_Rodi ? Lv_Rodi->render_width : 0;
  const std::int32_t height = Lv_Rodi ? Lv_Rodi->render_height : 0;
  Lv_Scene_Render_Seam.set_rodi(nullptr, -1, -1, -1.0f);
  if (Lv_Rodi && (Lv_Rodi->render_width != width || Lv_Rodi->render_height != height))
    Lv_Scene_Render_Seam.close_output_device();
}

int set_camera_viewport(Camera_Type* c, float lx, float ly, float ux, float uy) {
  static const char* const caller = "set_camera_viewport()";
  // The negated test refuses equal corners and NaN as well as reversed ones.
  if (!(ux > lx)) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_VIEWP_UPPER_X", caller, static_cast<double>(ux), static_cast<double>(lx));
    return 1;
  }
  if (!(uy > ly)) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_VIEWP_UPPER_Y", caller, static_cast<double>(uy), static_cast<double>(ly));
    return 1;
  }
  // Allocated only after both checks, so a refused call leaves the camera as it was. The record
  // stores y before x: lower corner x 0, y 0.5 goes in as 0.5, 0.
  if (!c->viewport) c->viewport = static_cast<LX_Viewport_Struct*>(LX_Alloc_Mem(caller, 1, 0, sizeof(LX_Viewport_Struct)));
  *c->viewport = {ly, lx, uy, ux};
  return 0;
}

// An existing record also gives null, so callers that only need one to exist read c->drtparams, as
// change_drt_values does.
LX_DRT_Struct* LX_Alloc_DRT_Struct(Camera_Type* c) {
  if (!c || c->drtparams) return nullptr;
  c->drtparams = static_cast<LX_DRT_Struct*>(LX_Alloc_Mem("LX_Alloc_DRT_Struct()", 1, 0, sizeof(LX_DRT_Struct)));
  c->drtparams->values[6] = 1.0f;
  c->drtparams->values[7] = 8.0f;
  return c->drtparams;
}

// The first count values are considered one by one, and a value out of range keeps the old
// setting. With count 3 and values 0.5, 0.5, 2 the pixel offset is set and the lens x is skipped.
// From the third value on, the slot is two higher than the index.
void change_drt_values(Camera_Type* c, std::int16_t count, const float* v) {
  LX_Alloc_DRT_Struct(c);
  float* d = c->drtparams->values;
  if (count >= 7) Lx_Report_Error(LX_WARNING, "ERR_EXTRA_DRTPARAMS", "change_drt_values()", static_cast<int>(count));
  if (count >= 1) d[0] = v[0];
  if (count >= 2) d[1] = v[1];
  if (count >= 3 && std::fabs(v[2]) <= 1.0f) d[4] = v[2];
  if (count >= 4 && std::fabs(v[3]) <= 1.0f) d[5] = v[3];
  if (count >= 5 && v[4] >= 0.0f) d[6] = v[4];
  if (count >= 6 && v[5] >= 0.0f) d[7] = v[5];
}

// With values_given 0 only the switch changes, and a camera without a record gets the default
// plane. Node lookup and geometry checks come before the first write, so a refusal changes
// nothing.
int change_camera_invert_params(Camera_Type* c, std::int16_t values_given, std::int16_t enabled, std::int16_t kind,
                                const char* node_name, float ox, float oy, float oz, float xx, float xy, float xz,
                                float yx, float yy, float yz) {
  static const char* const caller = "change_camera_invert_params()";
  Comm_Type* node = nullptr;
  const LdHVector o{ox, oy, oz, 1}, x{xx, xy, xz, 1}, y{yx, yy, yz, 1};
  if (values_given) {
    if (kind == 281) {
      node = find_instance(node_name);
      if (!node) return 1;
    } else if (kind == 280) {
      node = find_object(node_name);
      if (!node) return 1;
    }
    float a[3], b[3];
    const float la = direction(&x.x, &o.x, a);
    const float lb = direction(&y.x, &o.x, b);
    if (!(la >= 0.0f) || !(lb >= 0.0f) || !std::isfinite(la) || !std::isfinite(lb)) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_INVERT_CAM_ORIGIN", caller);
      return 1;
    }
    // The dot product of the two directions nears 1 or -1 as the axes become parallel and stop
    // spanning a plane. For unit directions the limit refuses angles within about 10 degrees of a
    // straight line.
    if (std::fabs(a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) > 0.9848f) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_INVERT_CAM_ANGLE", caller);
      return 1;
    }
  }
  if (!c->inversion) {
    c->inversion = static_cast<LX_Invert_Struct*>(LX_Alloc_Mem(caller, 1, 0, sizeof(LX_Invert_Struct)));
    new_inversion(c->inversion);
  }
  LX_Invert_Struct* v = c->inversion;
  v->enabled = enabled;
  if (values_given) {
    v->origin = o;
    v->x_point = x;
    v->y_point = y;
    // Kind and node are stored as a pair: a kind that led to no lookup is saved as 0 with a null
    // node.
    v->node_kind = node ? kind : 0;
    v->node = node;
  }
  return 0;
}

int change_window_values(Camera_Type* c, std::int16_t form, std::int16_t count, float* values) {
  static const char* const caller = "change_window_values()";
  // Extra values are checked too, and the negated test also refuses NaN.
  for (int i = 0; i < count; ++i) {
    if (!(values[i] >= 0.0f)) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_WIND_PARAM_POS", caller, static_cast<double>(values[i]));
      return 1;
    }
  }
  if (form == 320) {
    if (count != 1 && count != 2) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_WIND_NUM_PARAMS", caller, static_cast<int>(count));
      return 1;
    }
    const float w = values[0];
    // A single value changes the width only and leaves the height as it is.
    const float h = count == 2 ? values[1] : c->window_height;
    if (w < kSmallWindow || h < kSmallWindow) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_WIND_WH_SMALL", caller, static_cast<double>(kSmallWindow));
      return 1;
    }
    c->window_width = w;
    c->window_height = h;
    return 0;
  }
  if (count < 1) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_WIND_NUM_PARAMS", caller, static_cast<int>(count));
    return 1;
  }
  // Written back into the caller's array. The tangent of half the angle has no finite value at 180
  // degrees.
  if (values[0] >= 180.0f) values[0] = 179.0f;
  const float fov = values[0];
  // Without a given aspect the current one is kept, so it must be read before the width is
  // replaced.
  const float aspect = count >= 2 ? values[1] : c->window_width / c->window_height;
  if (count >= 3) Lx_Report_Error(LX_WARNING, "ERR_WIND2_NUM_ARGS", caller, static_cast<int>(count));
  const float half = static_cast<float>(fov * kCameraPi / 180.0 * 0.5);
  // A field of view of 90 degrees at distance 10 gives 2 * tan(45) * 10 = 20, and an aspect of 2
  // then gives height 10. An angle of 0 gives width 0 and is refused below.
  const float w = static_cast<float>(2.0 * std::tan(static_cast<double>(half)) * c->window_distance);
  if (!(w >= kSmallWindow) || !(w / aspect >= kSmallWindow)) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_WIND_TOO_SMALL", caller, static_cast<double>(kSmallWindow));
    return 1;
  }
  c->window_width = w;
  c->window_height = w / aspect;
  return 0;
}

// Both scaled types make sy / sx equal r, the window aspect over the image aspect. Type 611 does
// it with factors of at least 1, type 778 with factors of at most 1. For a 20 by 10 window and
// aspect 1, r is 2: type 611 sets sy to 2, type 778 sets sx to 0.5.
std::int16_t LX_Compute_Window_Scale_Values(const Camera_Type* c, float aspect, float* sx, float* sy) {
  *sx = 1.0f;
  *sy = 1.0f;
  if (c->fit_type != 611 && c->fit_type != 778) return c->fit_type;
  const float r = (c->window_width / c->window_height) / aspect;
  if (c->fit_type == 611) {
    if (r > 1.0f)
      *sy = r;
    else
      *sx = 1.0f / r;
  } else {
    if (r > 1.0f)
      *sx = 1.0f / r;
    else
      *sy = r;
  }
  return c->fit_type;
}
