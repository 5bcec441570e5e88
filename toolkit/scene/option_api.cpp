// Lx_Option: the global options of the current scene (render mode and
// shading, clipping and culling, anti-aliasing, texturing, subdivisions and
// NURBS tessellation, display aids, confirmations, collision settings and
// the host callbacks), read from a token list and stored in the scene
// record. The renderer's parameter groups are option_groups.cpp's.
#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <limits>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_scene.h"
#include "toolkit/runtime/arg_list.h"
#include "toolkit/runtime/arg_parsers.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/collision_services.h"
#include "toolkit/scene/geometry_services.h"
#include "toolkit/scene/option_groups.h"
#include "toolkit/scene/option_loop.h"
#include "toolkit/scene/option_tables.h"
#include "toolkit/scene/removal.h"
#include "toolkit/scene/scene_record.h"

namespace {

// Walks one option call word by word. LX_Option_List builds an Option_Setting on the argument
// list, status() drives the inherited run(), and option() picks the branch or handler for a
// keyword. They read from the shared list_, so each must take exactly the words that belong to it
// and return a step code: the list ended, goes on or failed. Many values reach the scene record as
// soon as they are read, so a later failure doesn't undo them; some handlers gather values first
// and store them when their list closes. range_error_ carries a readable but rejected value to the
// final status.
constexpr const char* kOption = "Lx_Option()";
// Floor for SURFDEV and CURVEDEV: a smaller value, zero or a negative one is raised to it without
// a report.
constexpr float kMinDeviation = 1e-4f;
// Floor for TIMETOLERANCE, applied in the same silent way before the value goes to the collision
// seam.
constexpr float kMinTimeTolerance = 1e-10f;

// Narrows by clamping rather than wrapping, since the scene record keeps these values in 16 bits:
// 70000 is stored as 32767, where a plain cast would give 4464.
std::int16_t option_short(std::int32_t v) {
  return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, std::numeric_limits<std::int16_t>::min(),
                                                            std::numeric_limits<std::int16_t>::max()));
}

// Lives for one call only. It adds to the base loop the scene being written and the memory of a
// range error; a handler that meets a member list gets its entries through next_entry, and one
// that takes a fixed set of words finishes with after().
class Option_Setting : public LX_Option_Loop {
 public:
  // curr_scene is taken once, here, for the options handled in this class; the renderer's groups
  // read curr_scene themselves.
  explicit Option_Setting(LX_Arg_List& list) : LX_Option_Loop(kOption, list), s_(curr_scene) {}

  // The call's status: that of its last step.
  int status() {
    // A nonzero result of the loop wins; the range error counts only when the loop itself ended
    // with 0.
    const int r = run();
    return r ? r : (range_error_ ? 1 : 0);
  }

 private:
  LX_Scene* s_;
  // Holds the latest verdict, not a sum: option() clears it for each option, and ANTIALIAS, the
  // vector displays and COLLISIONDETECTION also renew it per entry. An OVERSAMPLE of {0, 4}
  // followed by a good SHADING therefore ends in status 0.
  bool range_error_ = false;

  // A range error: reported, nothing stored, the call goes on.
  void range_error() { range_error_ = true; }

  // Tries the plain switches first, then the options named here, then the renderer's groups. The
  // step code returned tells the base loop how to go on, so each branch must return one after its
  // words are consumed.
  int option(LdToken t) override {
    range_error_ = false;
    // The lookup gives a pointer to a member of the scene record, or null when the token is no
    // plain switch; a new on/off option that needs no other work belongs in that lookup and not in
    // this chain.
    if (auto field = LX_Option_Switch_Field(t))
      return LX_Parse_Enabled_OnOff(kOption, &(s_->*field), t, list_) ? kFailed : after(t);
    if (t == Lt_CULLING) {
      LdToken c = nullptr;
      // The value is parsed into a local token first, so a word outside the list leaves the stored
      // culling as it was.
      if (LX_Parse_Token_List(kOption, list_.next(), t, &c, {Lt_BACK, Lt_FRONT, Lt_OFF})) return kFailed;
      s_->culling = Convert_CullingType_To_Short(c);
      return after(t);
    }
    if (t == Lt_FIELD) {
      LdToken c = nullptr;
      if (LX_Parse_Token_List(kOption, list_.next(), t, &c, {Lt_UPPER, Lt_LOWER, Lt_OFF})) return kFailed;
      s_->field_rendering = LX_Option_Code_Of(kLX_Field_Codes, c);
      return after(t);
    }
    if (t == Lt_SHADING) {
      LdToken c = nullptr;
      if (LX_Parse_Token_List(kOption, list_.next(), t, &c, {Lt_OFF, Lt_FLAT, Lt_GOURAUD, Lt_SMOOTH}))
        return kFailed;
      s_->shading = LX_Option_Code_Of(kLX_Shading_Codes, c);
      return after(t);
    }
    if (t == Lt_CONFIRM) return confirm(t);
    if (t == Lt_AUTOREFLECTMAPRENDERCOUNT) {
      std::int32_t n = 0;
      if (LX_Parse_Pos_NZ_Long(kOption, list_.next(), &n, t)) return kFailed;
      // The count is read as 32 bits and clamped to the 16-bit field, so 40000 becomes 32767.
      s_->autoreflect_render_count = option_short(n);
      return after(t);
    }
    if (t == Lt_RESOLUTION) return resolution(t);
    if (t == Lt_ANTIALIAS) return antialias(t);
    if (t == Lt_SHOWNORMALS) return show_vectors(t, &s_->show_normals, &s_->normals_scale, &s_->normals_colour);
    if (t == Lt_SHOWTANGENTS) return show_vectors(t, &s_->show_tangents, &s_->tangents_scale, &s_->tangents_colour);
    if (t == Lt_TEXTURE) return texture(t);
    if (t == Lt_RENDERLEVEL) return render_level(t);
    if (t == Lt_SUBDIVISIONS) return subdivisions(t);
    if (t == Lt_MULTIPROCESSOR) {
      // callback_words works on a plain data pointer, so the typed callback is copied out and cast
      // back afterwards. Starting from the current value means a list without CBPTR writes the
      // same callback back.
      const void* cb = reinterpret_cast<const void*>(s_->thread_services.callback);
      const int r = callback_words(t, &cb, &s_->thread_services.param1, &s_->thread_services.param2);
      // Written back whatever r says: a CBPTR read before a later word fails still takes effect,
      // just as PARAM1 and PARAM2 do, which are written straight into the record.
      s_->thread_services.callback = reinterpret_cast<LX_T_Services_Callback>(const_cast<void*>(cb));
      return r;
    }
    if (t == Lt_NURBSTESSCALLBACK) {
      const void* cb = s_->nurbs_callback;
      const int r = callback_words(t, &cb, &s_->nurbs_param[0], &s_->nurbs_param[1]);
      s_->nurbs_callback = const_cast<void*>(cb);
      return r;
    }
    if (t == Lt_COLLISIONDETECTION) return collision(t);
    // A negative result means that no group owns the token. Other results are returned unchanged
    // as this option's step, so the LX_LIST_ codes must be non-negative and agree with kEnd, kMore
    // and kFailed.
    const int group = LX_Option_Render_Group(kOption, t, list_);
    if (group >= 0) return group;
    // The keyword belongs to nobody: a zero result here lets the call carry on with further
    // options instead of ending it.
    return LX_ShowError_And_SkiptoNext(kOption, t, list_) ? kFailed : kMore;
  }

  int confirm(LdToken t) {
    LdToken which = nullptr;
    if (LX_Parse_Token_List(kOption, list_.next(), t, &which, {Lt_OVERWRITES, Lt_SHADOWMAPS, Lt_AUTOREFLECTMAPS}))
      return kFailed;
    // The token list above admits just three words, so the last branch can only be
    // AUTOREFLECTMAPS; a fourth word added there needs its own case here.
    std::int16_t* flag = which == Lt_OVERWRITES    ? &s_->confirm_overwrites
                         : which == Lt_SHADOWMAPS ? &s_->confirm_shadowmaps
                                                  : &s_->confirm_autoreflect_maps;
    return LX_Parse_Enabled_OnOff(kOption, flag, which, list_) ? kFailed : after(t);
  }

  // Takes both sides or neither: a pair that is turned down leaves the old resolution in place,
  // and the call continues with its next option.
  int resolution(LdToken t) {
    const std::int32_t* xy = nullptr;
    if (LX_Parse_PtrToLdIntArray(kOption, 2, 0, list_.next(), &xy, t)) return kFailed;
    // Two sides at or below zero are accepted as a pair, and so are two sides of at least 2. Mixed
    // pairs fail both tests: {0, 512} and {1, 480} are reported and not stored.
    const bool none = xy[0] <= 0 && xy[1] <= 0;
    const bool both = xy[0] >= 2 && xy[1] >= 2;
    if (none || both) {
      s_->resolution_x = option_short(xy[0]);
      s_->resolution_y = option_short(xy[1]);
      // Must follow both assignments, so that the export never runs with one new and one old side.
      export_camera_values();
    } else {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_SCR_REZ", kOption, static_cast<int>(xy[0]), static_cast<int>(xy[1]));
      range_error();
    }
    return after(t);
  }

  // Each entry is stored as it is read, so ENABLED stays changed even if a later OVERSAMPLE fails.
  // The loop leaves through next_entry's step or a parse failure.
  int antialias(LdToken t) {
    for (;;) {
      LdToken m = nullptr;
      const int step = next_entry(t, &m, {Lt_ENABLED, Lt_OVERSAMPLE});
      if (step != kEntry) return step;
      // Cleared per entry, so a bad OVERSAMPLE followed by a good entry no longer shows in the
      // status, though it has been reported.
      range_error_ = false;
      if (m == Lt_ENABLED) {
        if (LX_Parse_OnOff(kOption, list_.next(), &s_->antialias, m)) return kFailed;
        continue;
      }
      const std::int32_t* xy = nullptr;
      if (LX_Parse_PtrToLdIntArray(kOption, 2, 1, list_.next(), &xy, m)) return kFailed;
      // A zero in either direction rejects the pair as a whole: {4, 0} keeps both old factors, and
      // the list goes on with its next entry.
      if (xy[0] == 0 || xy[1] == 0) {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_AA_OSP", kOption, static_cast<int>(xy[0]), static_cast<int>(xy[1]));
        range_error();
      } else {
        s_->antialias_x = option_short(xy[0]);
        s_->antialias_y = option_short(xy[1]);
      }
    }
  }

  // The three settings change together: a copy is stored when the list ends.
  int show_vectors(LdToken t, std::int16_t* on, float* scale, LX_RGBA* colour) {
    // Shared by SHOWNORMALS and SHOWTANGENTS, which differ only in the three fields passed in.
    // Work is done on these copies, so members that aren't named in the list are written back
    // unchanged.
    std::int16_t on_copy = *on;
    float scale_copy = *scale;
    LX_RGBA colour_copy = *colour;
    for (;;) {
      LdToken m = nullptr;
      const int step = next_entry(t, &m, {Lt_ENABLED, Lt_SCALE, Lt_COLOR});
      // Leaves before the copies are stored, so a list that fails at its third entry changes
      // nothing, not even the two good entries before it.
      if (step == kFailed) return kFailed;
      if (step != kEntry) {
        *on = on_copy;
        *scale = scale_copy;
        *colour = colour_copy;
        return step;
      }
      range_error_ = false;
      if (m == Lt_ENABLED) {
        if (LX_Parse_OnOff(kOption, list_.next(), &on_copy, m)) return kFailed;
      } else if (m == Lt_SCALE) {
        float v = 0;
        if (LX_Parse_Pos_Float(kOption, list_.next(), &v, m)) return kFailed;
        // Zero is turned down as a range error, not a parse failure: the previous scale stays in
        // the copy and the other members are still stored at the end.
        if (v == 0.0f) {
          Lx_Report_Error(LX_RECOVERABLE, "ERR_SHOWNORM_SF", kOption);
          range_error();
        } else {
          scale_copy = v;
        }
      } else {
        std::int16_t model = 0;
        // Starts from the current colour; only a fully parsed colour reaches colour_copy.
        LX_RGBA c = colour_copy;
        // Two words of the list are used in order, the colour model and then the colour, which is
        // read according to that model. The || guarantees this order and skips the second read
        // when the first fails.
        if (LX_Parse_Color_Type(kOption, list_.next(), m, &model) || LX_Parse_Color(kOption, list_.next(), &c, model, m))
          return kFailed;
        // Alpha is kept from the old colour; COLOR sets red, green and blue only.
        colour_copy = {c.r, c.g, c.b, colour_copy.a};
      }
    }
  }

  // Stores each member at once, so entries before a failure remain. FILTEROVERRIDE with EWA is the
  // special case, because it may take further words or even finish the option.
  int texture(LdToken t) {
    for (;;) {
      LdToken m = nullptr;
      const int step =
          next_entry(t, &m, {Lt_ENABLED, Lt_COMPRESSMIPMAP, Lt_PRELOAD, Lt_SAVEMIPMAP, Lt_FILTEROVERRIDE});
      if (step != kEntry) return step;
      if (m == Lt_ENABLED) {
        if (LX_Parse_OnOff(kOption, list_.next(), &s_->texturing, m)) return kFailed;
      } else if (m == Lt_COMPRESSMIPMAP || m == Lt_PRELOAD || m == Lt_SAVEMIPMAP) {
        std::int16_t* flag = m == Lt_COMPRESSMIPMAP ? &s_->compress_mipmaps
                             : m == Lt_PRELOAD      ? &s_->preload_textures
                                                    : &s_->save_mipmaps;
        if (LX_Parse_Enabled_OnOff(kOption, flag, m, list_)) return kFailed;
      } else {
        LdToken f = nullptr;
        if (LX_Parse_Token_List(kOption, list_.next(), m, &f,
                                {Lt_DISABLED, Lt_POINTSAMPLE, Lt_BILINEAR, Lt_MIPMAP, Lt_EWA}))
          return kFailed;
        s_->texture_filter_override = LX_Option_Code_Of(kLX_Filter_Codes, f);
        if (f == Lt_EWA) {
          s_->texture_filter_param[0] = 1;  // a texture pyramid
          // Supplies 20 only when no positive clamp is stored, so an EWACLAMP from an earlier call
          // survives a plain EWA.
          if (s_->texture_filter_param[1] <= 0) s_->texture_filter_param[1] = 20;
          const int r = after_ewa();
          // kEntry means that a clamp was read and the TEXTURE list continues. Any other result
          // already is the step for the whole option, so the loop must not read another word.
          if (r != kEntry) return r;
        }
      }
    }
  }

  // The word after EWA: EWACLAMP keeps the TEXTURE list going (kEntry);
  // any other keyword is the call's next option.
  int after_ewa() {
    const void* w = list_.next();
    // The end and the separator are tested before the lookup because neither is a keyword.
    if (is_end(w)) return kEnd;
    if (is_sep(w)) return kMore;
    const LdToken next = LX_Lookup_Token(kOption, w);
    if (!next) return kFailed;
    // The word has already been taken from the list, so it is handled right here by a nested
    // option() call, whose step becomes the step of TEXTURE. With EWA, SHADING, FLAT the shading
    // is therefore set from within this call.
    if (next != Lt_EWACLAMP) return option(next);
    std::int32_t clamp = 0;
    if (LX_Parse_Pos_NZ_Long(kOption, list_.next(), &clamp, next)) return kFailed;
    s_->texture_filter_param[1] = option_short(clamp);
    return kEntry;
  }

  // The mode comes first, followed by members in any order. The mode is stored only when the list
  // closes properly, while PROCESSINGMODE and the CUSTOM members are stored as they are read.
  int render_level(LdToken t) {
    LdToken mode = nullptr;
    if (LX_Parse_Token_List(kOption, list_.next(), t, &mode,
                            {Lt_HIDDENRAS, Lt_IRISPIPE, Lt_ZBUFFER, Lt_PAINTERS, Lt_WIREFRAME, Lt_ZSCANLINE, Lt_CUSTOM,
                             Lt_RAYTRACE}))
      return kFailed;
    // Worked out before the loop because MAXPOLYGONS depends on it.
    const std::int16_t code = LX_Option_Code_Of(kLX_Render_Modes, mode);
    for (;;) {
      LdToken m = nullptr;
      const int step = next_entry(t, &m,
                                  {Lt_PARAMS, Lt_PROCESSINGMODE, Lt_CUSTOMCBPTR, Lt_CUSTOMPARAM1, Lt_CUSTOMPARAM2,
                                   Lt_MAXPOLYGONS});
      if (step == kFailed) return kFailed;
      if (step != kEntry) {
        // Reached at the end or at the separator; a failed member returns earlier and leaves the
        // old render level.
        s_->render_level = code;
        return step;
      }
      if (m == Lt_PARAMS) {
        // The three numbers are parsed to consume and check the word, then dropped; nothing in the
        // scene takes them.
        const std::int32_t* unused = nullptr;
        if (LX_Parse_PtrToLdIntArray(kOption, 3, 1, list_.next(), &unused, m)) return kFailed;
      } else if (m == Lt_PROCESSINGMODE) {
        LdToken p = nullptr;
        if (LX_Parse_Token_List(kOption, list_.next(), m, &p, {Lt_DEFERRED, Lt_PREPROCESS})) return kFailed;
        s_->processing_mode = p == Lt_DEFERRED ? 1 : 0;
      } else if (m == Lt_CUSTOMCBPTR) {
        const void* cb = nullptr;
        if (LX_Parse_Raw_Address(kOption, list_, list_.next(), &cb, m)) return kFailed;
        s_->custom_renderer_callback = const_cast<void*>(cb);
      } else if (m == Lt_CUSTOMPARAM1 || m == Lt_CUSTOMPARAM2) {
        std::int32_t v = 0;
        if (LX_Parse_Long(kOption, list_.next(), &v, m)) return kFailed;
        s_->custom_renderer_param[m == Lt_CUSTOMPARAM1 ? 0 : 1] = v;
      } else {
        std::int32_t v = 0;
        if (LX_Parse_Pos_NZ_Long(kOption, list_.next(), &v, m)) return kFailed;
        // The limit is parsed for any mode, so that the list stays in step, but stored only for
        // this one; with WIREFRAME the number has no effect.
        if (code == kLX_Render_IrisPipe) s_->pipeline_polygon_limit = v;
      }
    }
  }

  // Common to MULTIPROCESSOR and NURBSTESSCALLBACK. It writes through the pointers as it goes, and
  // a word that isn't given keeps its old value.
  int callback_words(LdToken t, const void** callback, std::intptr_t* word1, std::intptr_t* word2) {
    for (;;) {
      LdToken m = nullptr;
      const int step = next_entry(t, &m, {Lt_CBPTR, Lt_PARAM1, Lt_PARAM2});
      if (step != kEntry) return step;
      if (m == Lt_CBPTR) {
        if (LX_Parse_Raw_Address(kOption, list_, list_.next(), callback, m)) return kFailed;
      } else {
        std::int32_t v = 0;
        if (LX_Parse_Long(kOption, list_.next(), &v, m)) return kFailed;
        *(m == Lt_PARAM1 ? word1 : word2) = v;
      }
    }
  }

  // TRIANGLES and NURBS have their own syntax and leave early. The other kinds gather up to four
  // counts, which are judged together once the list has ended, since which of them matter depends
  // on the kind.
  int subdivisions(LdToken t) {
    LdToken kind = nullptr;
    if (LX_Parse_Token_List(kOption, list_.next(), t, &kind,
                            {Lt_CONE, Lt_CYLINDER, Lt_DISC, Lt_NURBPATCH, Lt_PATCH, Lt_SPHERE, Lt_SUPERQUADRIC,
                             Lt_SWEPTCYL, Lt_REVOLVE, Lt_GENCYL, Lt_TRIANGLES, Lt_NURBS}))
      return kFailed;
    if (kind == Lt_TRIANGLES) {
      if (LX_Parse_Enabled_OnOff(kOption, &s_->triangulate_patches, kind, list_)) return kFailed;
      return after(t);
    }
    if (kind == Lt_NURBS) return nurbs(kind);

    // USUBDIV, VSUBDIV, PATH, CONTOUR; -1 until given.
    std::int32_t counts[4] = {-1, -1, -1, -1};
    // Declared outside the loop because the step that ended the list is still needed after
    // apply_subdivisions.
    int step = kEnd;
    for (;;) {
      LdToken m = nullptr;
      step = next_entry(kind, &m, {Lt_USUBDIV, Lt_VSUBDIV, Lt_PATH, Lt_CONTOUR});
      if (step == kFailed) return kFailed;
      if (step != kEntry) break;
      std::int32_t v = 0;
      if (LX_Parse_Long(kOption, list_.next(), &v, m)) return kFailed;
      // Reported and skipped, without marking a range error here. SPHERE with USUBDIV 16 and
      // VSUBDIV 0 leaves counts at {16, -1, -1, -1}: u becomes 16 and v keeps its stored value.
      if (v <= 0) {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_SUBDIV_GT0", kOption, LX_Token_Text(m), static_cast<int>(v));
        continue;
      }
      const int at = m == Lt_USUBDIV ? 0 : m == Lt_VSUBDIV ? 1 : m == Lt_PATH ? 2 : 3;
      // A member given twice keeps its last positive count.
      counts[at] = v;
    }
    apply_subdivisions(kind, counts);
    return step;
  }

  // Maps the counts to the kind's own fields: cone, cylinder and disc use USUBDIV, swept cylinders
  // PATH, revolve and gencyl PATH and CONTOUR, the rest USUBDIV and VSUBDIV. Counts that the kind
  // doesn't use are ignored.
  void apply_subdivisions(LdToken kind, const std::int32_t counts[4]) {
    // Skips a count that wasn't given, so the -1 marker never reaches the scene record.
    const auto set = [&](std::int16_t* field, std::int32_t v) {
      if (v > 0) *field = option_short(v);
    };
    // Tells whether a count meant for this kind arrived. CONE with only VSUBDIV 8 leaves it false,
    // which ends in the report below.
    bool used = false;
    if (kind == Lt_CONE || kind == Lt_CYLINDER || kind == Lt_DISC) {
      used = counts[0] > 0;
      set(kind == Lt_CONE ? &s_->subdiv_cone : kind == Lt_CYLINDER ? &s_->subdiv_cylinder : &s_->subdiv_disc,
          counts[0]);
    } else if (kind == Lt_SWEPTCYL) {
      used = counts[2] > 0;
      set(&s_->subdiv_sweptcyl, counts[2]);
    } else if (kind == Lt_REVOLVE || kind == Lt_GENCYL) {
      used = counts[2] > 0 || counts[3] > 0;
      set(kind == Lt_REVOLVE ? &s_->subdiv_revolve_rotation : &s_->subdiv_gencyl_path, counts[2]);
      set(kind == Lt_REVOLVE ? &s_->subdiv_revolve_spline : &s_->subdiv_gencyl_contour, counts[3]);
    } else {
      // One count is enough; the other direction keeps its value.
      used = counts[0] > 0 || counts[1] > 0;
      std::int16_t* u = kind == Lt_NURBPATCH ? &s_->subdiv_nurb_u
                        : kind == Lt_PATCH   ? &s_->subdiv_patch_u
                        : kind == Lt_SPHERE  ? &s_->subdiv_sphere_u
                                             : &s_->subdiv_superq_u;
      std::int16_t* v = kind == Lt_NURBPATCH ? &s_->subdiv_nurb_v
                        : kind == Lt_PATCH   ? &s_->subdiv_patch_v
                        : kind == Lt_SPHERE  ? &s_->subdiv_sphere_v
                                             : &s_->subdiv_superq_v;
      set(u, counts[0]);
      set(v, counts[1]);
    }
    if (!used) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_SUBDIV_OPT", kOption, LX_Token_Text(kind));
      range_error();
      return;
    }
    // Comes after the fields are set and passes both of them, so a call that gave only one
    // direction still hands over the full pair.
    if (kind == Lt_PATCH) Lv_Scene_Geometry_Seam.reset_patch_subdivisions(s_->subdiv_patch_u, s_->subdiv_patch_v);
    if (kind == Lt_SPHERE) Lv_Scene_Geometry_Seam.reset_sphere_subdivisions(s_->subdiv_sphere_u, s_->subdiv_sphere_v);
  }

  // Exactly one NURBS member; a change that alters tessellation discards
  // every cached tessellation of the scene.
  int nurbs(LdToken kind) {
    LdToken m = nullptr;
    if (LX_Parse_Token_List(kOption, list_.next(), kind, &m,
                            {Lt_SUBDIVTYPE, Lt_SURFDEV, Lt_CURVEDEV, Lt_ENATRIMCURVES, Lt_DISPLAYTRIMCTRLPOLYGON,
                             Lt_DISPLAYTRIMCURVE, Lt_IGNOREBADLYTRIMMEDPATCHES}))
      return kFailed;
    // Set by comparing the new value with the stored one, so repeating a setting keeps the cached
    // tessellations.
    bool discard = false;
    if (m == Lt_SUBDIVTYPE) {
      LdToken type = nullptr;
      if (LX_Parse_Token_List(kOption, list_.next(), m, &type, {Lt_UNIFORM, Lt_ADAPTIVE})) return kFailed;
      const std::int16_t code = LX_Option_Code_Of(kLX_Subdiv_Types, type);
      discard = code != s_->subdiv_kind;
      s_->subdiv_kind = code;
    } else if (m == Lt_SURFDEV || m == Lt_CURVEDEV) {
      float v = 0;
      if (LX_Parse_Float(kOption, list_.next(), &v, m)) return kFailed;
      // Clamped before the comparison: SURFDEV 0 becomes 0.0001, and when that is already stored
      // nothing is discarded.
      v = std::max(v, kMinDeviation);
      float& stored = m == Lt_SURFDEV ? s_->surface_deviation : s_->curve_deviation;
      discard = v != stored;
      stored = v;
    } else if (m == Lt_ENATRIMCURVES) {
      // Parsed into a local, not into the field, because the old value is needed for the
      // comparison.
      std::int16_t on = 0;
      if (LX_Parse_Enabled_OnOff(kOption, &on, m, list_)) return kFailed;
      discard = on != s_->trim_curves;
      s_->trim_curves = on;
    } else {
      // These three switches go straight into their fields and never cause a discard.
      std::int16_t* flag = m == Lt_DISPLAYTRIMCTRLPOLYGON ? &s_->show_trim_polygon
                           : m == Lt_DISPLAYTRIMCURVE     ? &s_->show_trim_curve
                                                          : &s_->ignore_bad_trims;
      if (LX_Parse_Enabled_OnOff(kOption, flag, m, list_)) return kFailed;
    }
    // Runs after the new value is in the record, so meshes built from then on use it.
    if (discard) LX_DeleteAllPrimitiveTempMeshes();
    return after(kind);
  }

  // Settings go to the collision seam rather than the scene record. Each is applied as it is read,
  // except for the two step-size members, which the seam takes in one call.
  int collision(LdToken t) {
    LX_Scene_Collision_Seam& seam = Lv_Scene_Collision_Seam;
    // Defaults for the half that isn't given: USERSPECIFIEDSTEPSIZE alone passes 0.5, and
    // OVERLAPPINGSTEPSIZE alone passes the user step as off.
    float step_size = 0.5f;
    std::int16_t user_step = 0;
    bool step_given = false;
    for (;;) {
      LdToken m = nullptr;
      const int step = next_entry(
          t, &m,
          {Lt_DISTANCETOLERANCE, Lt_TIMETOLERANCE, Lt_MAXSLIDINGITERATIONS, Lt_ALGORITHM, Lt_OVERLAPPINGSTEPSIZE,
           Lt_USERSPECIFIEDSTEPSIZE, Lt_SLIDINGMODE, Lt_SLIDINGTOLERANCE, Lt_CONTBACKUPDETECTIONS});
      if (step == kFailed) return kFailed;
      if (step != kEntry) {
        // Applied once, when the list closes, so the two members may come in either order; a parse
        // failure returns above and drops them.
        if (step_given && seam.apply_step_size(kOption, user_step, step_size)) range_error();
        return step;
      }
      // Stays 0 for the step-size members, which have nothing to apply yet.
      int r = 0;
      if (m == Lt_DISTANCETOLERANCE || m == Lt_SLIDINGTOLERANCE) {
        float v = 0;
        if (LX_Parse_Pos_NZ_Float(kOption, list_.next(), &v, m)) return kFailed;
        r = seam.apply_setting(kOption,
                               m == Lt_DISTANCETOLERANCE ? LX_Collision_Setting::distance_tolerance
                                                         : LX_Collision_Setting::sliding_tolerance,
                               v);
      } else if (m == Lt_TIMETOLERANCE) {
        float v = 0;
        if (LX_Parse_Float(kOption, list_.next(), &v, m)) return kFailed;
        r = seam.apply_setting(kOption, LX_Collision_Setting::time_tolerance, std::max(v, kMinTimeTolerance));
      } else if (m == Lt_MAXSLIDINGITERATIONS) {
        std::int32_t v = 0;
        if (LX_Parse_Pos_NZ_Long(kOption, list_.next(), &v, m)) return kFailed;
        r = seam.apply_setting(kOption, LX_Collision_Setting::max_sliding_iterations, v);
      } else if (m == Lt_ALGORITHM) {
        LdToken a = nullptr;
        if (LX_Parse_Token_List(kOption, list_.next(), m, &a, {Lt_SLIDINGBOX, Lt_AXISALIGNED})) return kFailed;
        r = seam.apply_setting(kOption, LX_Collision_Setting::algorithm, a == Lt_SLIDINGBOX ? 1 : 2);
      } else if (m == Lt_OVERLAPPINGSTEPSIZE) {
        if (LX_Parse_Pos_NZ_Float(kOption, list_.next(), &step_size, m)) return kFailed;
        step_given = true;
      } else if (m == Lt_USERSPECIFIEDSTEPSIZE) {
        if (LX_Parse_Enabled_OnOff(kOption, &user_step, m, list_)) return kFailed;
        step_given = true;
      } else {
        std::int16_t on = 0;
        if (LX_Parse_Enabled_OnOff(kOption, &on, m, list_)) return kFailed;
        r = seam.apply_setting(kOption,
                               m == Lt_SLIDINGMODE ? LX_Collision_Setting::sliding : LX_Collision_Setting::backup, on);
      }
      // Overwrites the verdict of the previous entry: a refused tolerance followed by an accepted
      // SLIDINGMODE leaves no range error.
      range_error_ = r != 0;
    }
  }
};

}  // namespace

// Entry for a list that is already built; Lx_Option comes through here too, so both follow the
// same path.
int LX_Option_List(LX_Arg_List& list) {
  // Kept ahead of Option_Setting, whose constructor reads curr_scene.
  LX_Init_Lx_Function(kOption);
  return Option_Setting(list).status();
}

// The first option is a named parameter, as va_start requires, so it is handed to the list
// separately from the rest.
int Lx_Option(LdToken token, ...) {
  va_list ap;
  va_start(ap, token);
  LX_Arg_List list(token, ap);
  const int status = LX_Option_List(list);
  // The list is built on ap, so va_end has to wait until LX_Option_List has finished reading.
  va_end(ap);
  return status;
}
