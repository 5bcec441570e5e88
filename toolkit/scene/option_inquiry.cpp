// Lx_Inquire_Option: the settings Lx_Option stores, answered keyword for
// keyword through result addresses. It may be asked inside an object
// definition. The thread and NURBS-tessellation callbacks are not answered.
#include <cstdarg>
#include <cstdint>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_scene.h"
#include "toolkit/runtime/arg_list.h"
#include "toolkit/runtime/arg_parsers.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/scene/collision_services.h"
#include "toolkit/scene/option_groups.h"
#include "toolkit/scene/option_loop.h"
#include "toolkit/scene/option_tables.h"
#include "toolkit/scene/scene_record.h"

namespace {

// Answers queries about the current scene's options by writing stored values out through the
// addresses in the argument list. The variadic entry wraps its arguments in a list, and the list
// entry hands that to Option_Inquiry, whose inherited run() drives the override option(). That
// method dispatches on the option token and returns a step: kFailed, kMore after a separator, or
// kEnd. Options with members loop over next_entry() until it yields something other than kEntry.
// The list is one shared cursor, so each branch must consume exactly the items that belong to it.
constexpr const char* kInquire = "Lx_Inquire_Option()";

// Any nonzero flag counts as on, so a stored 2 answers Lt_ON just as 1 does.
LdToken on_off_token(std::int16_t flag) { return flag ? Lt_ON : Lt_OFF; }

// Holds the scene pointer taken from curr_scene at construction, so one inquiry reads the same
// scene from its first option to its last. The values are read straight from the record as each
// member is met, except the collision settings, which are fetched as a block.
class Option_Inquiry : public LX_Option_Loop {
 public:
  explicit Option_Inquiry(LX_Arg_List& list) : LX_Option_Loop(kInquire, list), s_(curr_scene) {}

 private:
  LX_Scene* s_;

  // One answer and then the separator or the end.
  template <typename T>
  int single(LdToken t, const T& value) {
    // A nonzero result from put() means failure. Only after a successful write may after() read
    // on, because it consumes the item behind the address.
    return put(t, value) ? kFailed : after(t);
  }
  // Both numbers go out as one two-element array in a single put(). Success returns kEntry without
  // looking at what follows, so a member loop can carry on directly, while a caller that takes no
  // members must call after() itself.
  int pair(LdToken t, std::int32_t a, std::int32_t b) {
    const std::int32_t v[2] = {a, b};
    return put(t, v) ? kFailed : kEntry;
  }

  int option(LdToken t) override {
    // Plain switches are looked up first, as a pointer to the scene's flag member. A token found
    // in that table is answered here and never reaches the tests below.
    if (auto field = LX_Option_Switch_Field(t)) return put_enabled(t, s_->*field) ? kFailed : after(t);
    if (t == Lt_CULLING) return single(t, Convert_CullingType_To_LdToken(s_->culling));
    if (t == Lt_FIELD) {
      // A stored code with no entry in the table gives a null token, which is answered as Lt_OFF.
      // The shading answer below follows the same rule.
      const LdToken f = LX_Option_Token_Of(kLX_Field_Codes, s_->field_rendering);
      return single(t, f ? f : Lt_OFF);
    }
    if (t == Lt_SHADING) {
      const LdToken f = LX_Option_Token_Of(kLX_Shading_Codes, s_->shading);
      return single(t, f ? f : Lt_OFF);
    }
    if (t == Lt_CONFIRM) {
      LdToken which = nullptr;
      // CONFIRM takes a second token that picks the flag. With Lt_SHADOWMAPS, for example,
      // confirm_shadowmaps is the value written. The parser admits just these three tokens, so the
      // last arm of the choice can only mean Lt_AUTOREFLECTMAPS.
      if (LX_Parse_Token_List(kInquire, list_.next(), t, &which, {Lt_OVERWRITES, Lt_SHADOWMAPS, Lt_AUTOREFLECTMAPS}))
        return kFailed;
      const std::int16_t flag = which == Lt_OVERWRITES    ? s_->confirm_overwrites
                                : which == Lt_SHADOWMAPS ? s_->confirm_shadowmaps
                                                         : s_->confirm_autoreflect_maps;
      return put_enabled(which, flag) ? kFailed : after(t);
    }
    if (t == Lt_AUTOREFLECTMAPRENDERCOUNT) return single(t, static_cast<std::int32_t>(s_->autoreflect_render_count));
    // pair() stops right behind the address, so after() is needed here to take the separator or
    // the end.
    if (t == Lt_RESOLUTION) return pair(t, s_->resolution_x, s_->resolution_y) == kFailed ? kFailed : after(t);
    if (t == Lt_ANTIALIAS) return antialias(t);
    if (t == Lt_SHOWNORMALS) return show_vectors(t, s_->show_normals, s_->normals_scale, s_->normals_colour);
    if (t == Lt_SHOWTANGENTS) return show_vectors(t, s_->show_tangents, s_->tangents_scale, s_->tangents_colour);
    if (t == Lt_TEXTURE) return texture(t);
    if (t == Lt_RENDERLEVEL) return render_level(t);
    if (t == Lt_SUBDIVISIONS) return subdivisions(t);
    if (t == Lt_COLLISIONDETECTION) return collision(t);
    // The render group reader gives -1 for a token it does not own and otherwise the step reached
    // in the list. It has by then consumed its members, so the step is returned as it is.
    const int group = LX_Inquire_Option_Render_Group(kInquire, t, list_);
    if (group >= 0) return group;
    // An unknown option does not end the inquiry by itself: if the skip to the next option
    // succeeds, kMore lets the loop go on from there.
    return LX_ShowError_And_SkiptoNext(kInquire, t, list_) ? kFailed : kMore;
  }

  int antialias(LdToken t) {
    for (;;) {
      LdToken m = nullptr;
      const int step = next_entry(t, &m, {Lt_ENABLED, Lt_OVERSAMPLE});
      if (step != kEntry) return step;
      // r is only a failed-or-not flag: put() gives nonzero on failure, and the comparison turns
      // pair()'s step into the same form.
      const int r = m == Lt_ENABLED ? put(m, on_off_token(s_->antialias))
                                    : (pair(m, s_->antialias_x, s_->antialias_y) == kFailed);
      if (r) return kFailed;
    }
  }

  // Serves both normals and tangents. The caller passes the three stored values, so the member
  // handling stays the same for both.
  int show_vectors(LdToken t, std::int16_t on, float scale, const LX_RGBA& colour) {
    for (;;) {
      LdToken m = nullptr;
      const int step = next_entry(t, &m, {Lt_ENABLED, Lt_SCALE, Lt_COLOR});
      if (step != kEntry) return step;
      const int r = m == Lt_ENABLED ? put(m, on_off_token(on)) : m == Lt_SCALE ? put(m, scale) : put_colour(m, colour);
      if (r) return kFailed;
    }
  }

  int texture(LdToken t) {
    for (;;) {
      LdToken m = nullptr;
      const int step =
          next_entry(t, &m, {Lt_ENABLED, Lt_COMPRESSMIPMAP, Lt_PRELOAD, Lt_SAVEMIPMAP, Lt_FILTEROVERRIDE});
      if (step != kEntry) return step;
      if (m == Lt_ENABLED) {
        if (put(m, on_off_token(s_->texturing))) return kFailed;
      } else if (m == Lt_COMPRESSMIPMAP || m == Lt_PRELOAD || m == Lt_SAVEMIPMAP) {
        const std::int16_t flag = m == Lt_COMPRESSMIPMAP ? s_->compress_mipmaps
                                  : m == Lt_PRELOAD      ? s_->preload_textures
                                                         : s_->save_mipmaps;
        if (put_enabled(m, flag)) return kFailed;
      } else {
        // The address is fetched by hand because the token written decides how the list is read
        // next. Fetching it consumes the item even when no filter code matches, in which case the
        // caller's variable is left untouched.
        void* at = LX_Get_Inquiry_Data_Ptr(kInquire, m, list_);
        if (!at) return kFailed;
        const LdToken f = LX_Option_Token_Of(kLX_Filter_Codes, s_->texture_filter_override);
        if (f) std::memcpy(at, &f, sizeof f);
        // Only an EWA answer may be followed by the clamp member, so the list is read differently
        // for this one filter. A result of kEntry means the clamp was answered and more texture
        // members may follow.
        if (f == Lt_EWA) {
          const int r = after_ewa();
          if (r != kEntry) return r;
        }
      }
    }
  }

  // Reads one raw item and sorts it out: the end, a separator, the clamp keyword, or another
  // token. That other token has already been taken from the list and cannot be read again, so it
  // is handed to option() and the step from there becomes the result.
  int after_ewa() {
    const void* w = list_.next();
    if (is_end(w)) return kEnd;
    if (is_sep(w)) return kMore;
    const LdToken next = LX_Lookup_Token(kInquire, w);
    if (!next) return kFailed;
    if (next != Lt_EWACLAMP) return option(next);
    return put(next, static_cast<std::int32_t>(s_->texture_filter_param[1])) ? kFailed : kEntry;
  }

  int render_level(LdToken t) {
    const LdToken mode = LX_Option_Token_Of(kLX_Render_Modes, s_->render_level);
    // The mode itself is written first, through the address directly behind the option token; the
    // members come after it and are optional.
    if (put(t, mode)) return kFailed;
    for (;;) {
      LdToken m = nullptr;
      const int step = next_entry(t, &m,
                                  {Lt_PARAMS, Lt_PROCESSINGMODE, Lt_CUSTOMCBPTR, Lt_CUSTOMPARAM1, Lt_CUSTOMPARAM2,
                                   Lt_MAXPOLYGONS});
      if (step != kEntry) return step;
      int r = 0;
      if (m == Lt_PARAMS) {
        const std::int32_t zeros[3] = {0, 0, 0};
        r = put(m, zeros);
      } else if (m == Lt_PROCESSINGMODE) {
        r = put(m, s_->processing_mode ? Lt_DEFERRED : Lt_PREPROCESS);
      } else if (m == Lt_CUSTOMCBPTR) {
        r = put(m, s_->custom_renderer_callback);
      } else if (m == Lt_CUSTOMPARAM1 || m == Lt_CUSTOMPARAM2) {
        // Lt_CUSTOMPARAM1 reads index 0 and Lt_CUSTOMPARAM2 index 1.
        r = put(m, static_cast<std::int32_t>(s_->custom_renderer_param[m == Lt_CUSTOMPARAM1 ? 0 : 1]));
      } else {
        r = put(m, s_->pipeline_polygon_limit);
      }
      if (r) return kFailed;
    }
  }

  int subdivisions(LdToken t) {
    LdToken kind = nullptr;
    if (LX_Parse_Token_List(kInquire, list_.next(), t, &kind,
                            {Lt_CONE, Lt_CYLINDER, Lt_DISC, Lt_NURBPATCH, Lt_PATCH, Lt_SPHERE, Lt_SUPERQUADRIC,
                             Lt_SWEPTCYL, Lt_REVOLVE, Lt_GENCYL, Lt_TRIANGLES, Lt_NURBS}))
      return kFailed;
    // NURBS settings are not u/v or path counts, so they branch off before the loop, which knows
    // only count members and the triangle switch.
    if (kind == Lt_NURBS) return nurbs(kind);
    for (;;) {
      LdToken m = nullptr;
      // The loop accepts the members of all kinds together; whether one fits the kind at hand is
      // decided by subdivision_count(). A cone asked for Lt_PATH passes here and is rejected
      // there.
      const int step = next_entry(kind, &m, {Lt_ENABLED, Lt_PATH, Lt_CONTOUR, Lt_USUBDIV, Lt_VSUBDIV});
      if (step != kEntry) return step;
      if (kind == Lt_TRIANGLES && m == Lt_ENABLED) {
        if (put(m, on_off_token(s_->triangulate_patches))) return kFailed;
        continue;
      }
      const std::int16_t* count = subdivision_count(kind, m);
      // A member that does not fit is reported as recoverable and the loop goes on. Its address
      // must still be consumed, or the next read would take it for a keyword.
      if (!count) {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_SUBDIV_INQOPT", kInquire, LX_Token_Text(kind));
        if (!LX_Get_Inquiry_Data_Ptr(kInquire, m, list_)) return kFailed;  // its address is passed over
        continue;
      }
      // The count is stored in 16 bits but handed to put() as a 32-bit integer.
      if (put(m, static_cast<std::int32_t>(*count))) return kFailed;
    }
  }

  // The stored count of that kind and member, or null when it has none.
  const std::int16_t* subdivision_count(LdToken kind, LdToken m) const {
    if (kind == Lt_CONE || kind == Lt_CYLINDER || kind == Lt_DISC) {
      if (m != Lt_USUBDIV) return nullptr;
      return kind == Lt_CONE ? &s_->subdiv_cone : kind == Lt_CYLINDER ? &s_->subdiv_cylinder : &s_->subdiv_disc;
    }
    if (kind == Lt_SWEPTCYL) return m == Lt_PATH ? &s_->subdiv_sweptcyl : nullptr;
    if (kind == Lt_REVOLVE) {
      return m == Lt_PATH ? &s_->subdiv_revolve_rotation : m == Lt_CONTOUR ? &s_->subdiv_revolve_spline : nullptr;
    }
    if (kind == Lt_GENCYL) {
      return m == Lt_PATH ? &s_->subdiv_gencyl_path : m == Lt_CONTOUR ? &s_->subdiv_gencyl_contour : nullptr;
    }
    // From here on only kinds with separate u and v counts remain. The final return stands for
    // Lt_SUPERQUADRIC without testing it, so a kind newly added to the list in subdivisions()
    // needs its own test above that return.
    if (kind == Lt_TRIANGLES || (m != Lt_USUBDIV && m != Lt_VSUBDIV)) return nullptr;
    const bool u = m == Lt_USUBDIV;
    if (kind == Lt_NURBPATCH) return u ? &s_->subdiv_nurb_u : &s_->subdiv_nurb_v;
    if (kind == Lt_PATCH) return u ? &s_->subdiv_patch_u : &s_->subdiv_patch_v;
    if (kind == Lt_SPHERE) return u ? &s_->subdiv_sphere_u : &s_->subdiv_sphere_v;
    return u ? &s_->subdiv_superq_u : &s_->subdiv_superq_v;
  }

  // Answers a single member and then expects the separator or the end, unlike the looping options.
  int nurbs(LdToken kind) {
    LdToken m = nullptr;
    if (LX_Parse_Token_List(kInquire, list_.next(), kind, &m,
                            {Lt_SUBDIVTYPE, Lt_SURFDEV, Lt_CURVEDEV, Lt_ENATRIMCURVES, Lt_DISPLAYTRIMCTRLPOLYGON,
                             Lt_DISPLAYTRIMCURVE, Lt_IGNOREBADLYTRIMMEDPATCHES}))
      return kFailed;
    int r = 0;
    if (m == Lt_SUBDIVTYPE) {
      // Code 836 is uniform; any other stored value is answered as adaptive.
      r = put(m, s_->subdiv_kind == 836 ? Lt_UNIFORM : Lt_ADAPTIVE);
    } else if (m == Lt_SURFDEV || m == Lt_CURVEDEV) {
      r = put(m, m == Lt_SURFDEV ? s_->surface_deviation : s_->curve_deviation);
    } else {
      const std::int16_t flag = m == Lt_ENATRIMCURVES          ? s_->trim_curves
                                : m == Lt_DISPLAYTRIMCTRLPOLYGON ? s_->show_trim_polygon
                                : m == Lt_DISPLAYTRIMCURVE       ? s_->show_trim_curve
                                                                 : s_->ignore_bad_trims;
      r = put_enabled(m, flag);
    }
    return r ? kFailed : after(kind);
  }

  int collision(LdToken t) {
    LX_Collision_Option_Values v{};
    // The settings live behind the collision seam and are copied into v once, before any member is
    // read. If that fails, the inquiry stops with no collision answer written.
    if (Lv_Scene_Collision_Seam.read_settings(kInquire, &v)) return kFailed;
    for (;;) {
      LdToken m = nullptr;
      const int step = next_entry(
          t, &m,
          {Lt_DISTANCETOLERANCE, Lt_TIMETOLERANCE, Lt_MAXSLIDINGITERATIONS, Lt_ALGORITHM, Lt_OVERLAPPINGSTEPSIZE,
           Lt_USERSPECIFIEDSTEPSIZE, Lt_SLIDINGMODE, Lt_SLIDINGTOLERANCE, Lt_CONTBACKUPDETECTIONS});
      if (step != kEntry) return step;
      int r = 0;
      if (m == Lt_DISTANCETOLERANCE) r = put(m, v.distance_tolerance);
      else if (m == Lt_TIMETOLERANCE) r = put(m, v.time_tolerance);
      else if (m == Lt_SLIDINGTOLERANCE) r = put(m, v.sliding_tolerance);
      else if (m == Lt_OVERLAPPINGSTEPSIZE) r = put(m, v.step_size);
      else if (m == Lt_MAXSLIDINGITERATIONS) r = put(m, static_cast<std::int32_t>(v.max_sliding_iterations));
      else if (m == Lt_ALGORITHM) r = put(m, v.algorithm == 1 ? Lt_SLIDINGBOX : Lt_AXISALIGNED);
      else if (m == Lt_USERSPECIFIEDSTEPSIZE) r = put_enabled(m, static_cast<std::int16_t>(v.user_step_size));
      else if (m == Lt_SLIDINGMODE) r = put_enabled(m, static_cast<std::int16_t>(v.sliding));
      else r = put_enabled(m, static_cast<std::int16_t>(v.backup));
      if (r) return kFailed;
    }
  }
};

}  // namespace

int LX_Inquire_Option_List(LX_Arg_List& list) {
  LX_Check_If_Initialized(kInquire);
  // Cleared before the run, so an error left by an earlier call is not mistaken for one from this
  // inquiry.
  if (curr_scene) curr_scene->last_error = {};
  return Option_Inquiry(list).run();
}

int Lx_Inquire_Option(LdToken token, ...) {
  va_list ap;
  va_start(ap, token);
  // The first token is a named parameter and so is passed apart from ap, which starts behind it.
  // va_end waits until the whole list has been answered, and the single exit keeps it paired with
  // va_start.
  LX_Arg_List list(token, ap);
  const int status = LX_Inquire_Option_List(list);
  va_end(ap);
  return status;
}
