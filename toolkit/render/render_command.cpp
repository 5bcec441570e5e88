// Lx_Render: what is rendered (the scene, one instance's sub-tree, the
// selected or pick-changed instances, a cropped area, in bands of
// scanlines), the shadow and automatic maps the options ask for first, and
// the display function that renders. Lx_Flush: emptying the scene or
// releasing cached images (MIP maps, images, shadow-map depth images,
// postage stamps, automatic-map images).
#include "toolkit/render/render_command.h"

#include <cstdarg>
#include <cstdint>
#include <limits>
#include <algorithm>
#include <new>

#include "toolkit/animation/scene_eval.h"
#include "toolkit/render/display.h"
#include "toolkit/render/pipeline.h"
#include "toolkit/runtime/api/lx_render.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/arg_list.h"
#include "toolkit/runtime/arg_parsers.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/runtime/unique_name.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/shadowmap_list.h"
#include "toolkit/surfaces/image_nodes.h"
#include "toolkit/surfaces/snapshot.h"
#include "toolkit/surfaces/texture_images.h"

// Reads the null-terminated argument lists of the two commands and carries out what they ask.
// Lx_Render gathers its options in one Render_Request through render_item and starts render only
// when the list has ended, so a bad option later in the list stops the command before any drawing.
// render_steps then makes stamps and maps, picks one display function and collects statistics,
// calling the renderer through Lv_Render_Steps. Lx_Flush takes a single target for each call and
// passes any name that follows it to the matching release function.
extern constexpr LX_Render_Steps Lv_Render_Steps_Defaults = {
    .create_all_shadowmaps = LX_Create_All_Shadowmaps,
    .create_all_automatic_environment_maps = LX_Create_All_Automatic_Environment_Maps,
    .display_children = display_children,
    .display_subset_of_children = display_subset_of_children,
    .display_selected = display_selected,
    .display_pick_changed_instances = display_pick_changed_instances,
    .display_area = display_area,
    .stuff_rendering_statistics = LX_Stuff_Rendering_Statistics,
    .evaluate_scene = LX_Anim_EvaluateScene,
};
// The writable copy is the one the commands call through; the constant table stays unchanged, so
// assigning it back restores the renderer's own functions.
LX_Render_Steps Lv_Render_Steps = Lv_Render_Steps_Defaults;

namespace {

constexpr const char* kRender = "Lx_Render()";
constexpr const char* kFlush = "Lx_Flush()";

bool list_end(const void* w) { return w == nullptr; }
// A null word ends the whole argument list, while the value 1 ends only the current item, after
// which another option may follow.
bool list_sep(const void* w) { return reinterpret_cast<std::uintptr_t>(w) == 1; }

// Clamps instead of narrowing directly: 40000 becomes 32767, where a plain cast would wrap to
// -25536.
std::int16_t scanline_short(std::int32_t v) {
  return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, std::numeric_limits<std::int16_t>::min(),
                                                            std::numeric_limits<std::int16_t>::max()));
}

// Collects the options across all items of one call; an item given twice overwrites what the
// earlier one stored. The crop, instance and statistics pointers belong to the caller and have to
// stay valid until the render returns.
struct Render_Request {
  bool area = false;
  float aspect = 0;
  const float* crop = nullptr;
  const char* instance = nullptr;
  bool selected = false;
  bool changed = false;
  void* statistics = nullptr;
  bool bands = false;
  // These defaults make a SUBSCANLINES item without members valid: one-line bands from scanline 0
  // to the last of the image.
  LX_SubScanlines_Info record{1, 0, -1, 1, 0, 1};
};

// One of the items; LX_LIST_END, LX_LIST_MORE or LX_LIST_FAILED.
int render_item(LdToken t, Render_Request& r, LX_Arg_List& list) {
  // Both the aspect ratio and the crop window are required, but they may come in either order, so
  // their presence is checked only when the item ends.
  if (t == Lt_AREA) {
    bool ratio_given = false;
    for (;;) {
      const void* w = list.next();
      if (list_end(w) || list_sep(w)) {
        if (!ratio_given) {
          Lx_Report_Error(LX_RECOVERABLE, "ERR_RENDER_NO_AR", kRender);
          return LX_LIST_FAILED;
        }
        if (!r.crop) {
          Lx_Report_Error(LX_RECOVERABLE, "ERR_RENDER_CROP", kRender);
          return LX_LIST_FAILED;
        }
        r.area = true;
        return list_end(w) ? LX_LIST_END : LX_LIST_MORE;
      }
      LdToken m = nullptr;
      if (LX_Parse_Token_List(kRender, w, t, &m, {Lt_IMAGEASPECTRATIO, Lt_CROPWINDOW})) return LX_LIST_FAILED;
      if (m == Lt_IMAGEASPECTRATIO) {
        if (LX_Parse_Float(kRender, list.next(), &r.aspect, m)) return LX_LIST_FAILED;
        // The negated comparison refuses NaN as well as zero and negative ratios.
        if (!(r.aspect > 0)) {
          Lx_Report_Error(LX_RECOVERABLE, "ERR_RENDER_AR_NZ", kRender, static_cast<double>(r.aspect));
          return LX_LIST_FAILED;
        }
        ratio_given = true;
      } else if (LX_Parse_PtrToLdFloatArray(kRender, 4, 1, 1, list.next(), &r.crop, m)) {
        return LX_LIST_FAILED;
      }
    }
  }
  if (t == Lt_SUBSCANLINES) {
    // Set before any member is read, because the bare option already asks for bands.
    r.bands = true;
    for (;;) {
      const void* w = list.next();
      if (list_end(w)) return LX_LIST_END;
      if (list_sep(w)) return LX_LIST_MORE;
      LdToken m = nullptr;
      if (LX_Parse_Token_List(kRender, w, t, &m, {Lt_START, Lt_END, Lt_HEIGHT, Lt_DELTA, Lt_OUTPUTRENDEREDONLY}))
        return LX_LIST_FAILED;
      std::int32_t v = 0;
      int bad = 0;
      // In this chain the comma operator makes the parse finish before v is narrowed and stored.
      // The store happens even after a failed parse, but a failed item ends Lx_Render without
      // rendering, so that value goes unused.
      if (m == Lt_START) bad = LX_Parse_Pos_Long(kRender, list.next(), &v, m), r.record.start = scanline_short(v);
      else if (m == Lt_END) bad = LX_Parse_Long(kRender, list.next(), &v, m), r.record.end = scanline_short(v);
      else if (m == Lt_HEIGHT) bad = LX_Parse_Pos_NZ_Long(kRender, list.next(), &v, m), r.record.height = scanline_short(v);
      else if (m == Lt_DELTA) bad = LX_Parse_Pos_Long(kRender, list.next(), &v, m), r.record.delta = scanline_short(v);
      else bad = LX_Parse_Enabled_OnOff(kRender, &r.record.output_rendered_only, m, list);
      if (bad) return LX_LIST_FAILED;
    }
  }
  if (t == Lt_SELECTED) {
    const void* w = list.next();
    // SELECTED may stand alone or be followed by CHANGED. With CHANGED both flags are set, and
    // render_steps then prefers the pick-changed display.
    r.selected = true;
    if (list_end(w)) return LX_LIST_END;
    if (list_sep(w)) return LX_LIST_MORE;
    if (LX_Check_Against_Expected_Token(kRender, Lt_CHANGED, w)) return LX_LIST_FAILED;
    r.changed = true;
    return LX_After_Values(kRender, list, t);
  }
  if (t == Lt_INSTANCE) {
    const void* name = nullptr;
    if (LX_Parse_Ptr(kRender, list.next(), &name, t)) return LX_LIST_FAILED;
    // LX_Check_Name returns nonzero for an acceptable name, the reverse of the parse functions
    // around it, which return nonzero on failure.
    if (!LX_Check_Name(kRender, static_cast<const char*>(name), 0)) return LX_LIST_FAILED;
    r.instance = static_cast<const char*>(name);
    return LX_After_Values(kRender, list, t);
  }
  if (t == Lt_STATISTICS) {
    const void* record = nullptr;
    if (LX_Parse_Raw_Address(kRender, list, list.next(), &record, t)) return LX_LIST_FAILED;
    // Constness is cast away because the statistics step writes its results into the caller's
    // record.
    r.statistics = const_cast<void*>(record);
    return LX_After_Values(kRender, list, t);
  }
  return LX_ShowError_And_SkiptoNext(kRender, t, list) ? LX_LIST_FAILED : LX_LIST_MORE;
}

bool builds_maps(const LX_Scene* s) {
  const std::int16_t mode = s->render_level;
  const bool scanline_mode = mode == 808 || mode == 413 || mode == 511 || mode == 325;
  // Level and shading must both match; a scene at one of the four levels with another shading gets
  // no maps built before its frame.
  return scanline_mode && s->shading == 376;
}

int render_steps(Render_Request& r) {
  const LX_Scene* s = curr_scene;
  LX_Render_Steps& steps = Lv_Render_Steps;
  // Stamps not made yet are made before any rendering thread samples one.
  if (s->use_postage_stamps)
    for (LX_Image_Node* node = s->image_nodes; node; node = node->next) LX_Postage_Stamp_Of(node);
  if (builds_maps(s)) {
    // A builder's failure is its own; the frame is rendered all the same.
    if (s->shadows) steps.create_all_shadowmaps();
    if (s->compute_autoreflect_maps && s->texturing) steps.create_all_automatic_environment_maps();
  }
  // The record lies inside the request, a local of Lx_Render, so a display function must not keep
  // the pointer after it returns.
  LX_SubScanlines_Info* record = r.bands ? &r.record : nullptr;
  int result = 0;
  // The first matching branch decides, so options can mask each other. AREA with SELECTED and
  // CHANGED calls display_area with its last argument 1, and INSTANCE is ignored when SELECTED is
  // given. The pick-changed display gets no band record.
  if (r.selected && !r.changed && !r.area) result = steps.display_selected(record);
  else if (r.area) result = steps.display_area(r.aspect, r.crop, record, r.selected ? 1 : 0);
  else if (r.changed) result = steps.display_pick_changed_instances();
  else if (r.instance) result = steps.display_subset_of_children(r.instance, record);
  else result = steps.display_children(record);
  // Statistics are read after the display, once the counters belong to this frame. The command
  // then returns the statistics function's value, which for the default one is the render level,
  // instead of the display's result.
  return r.statistics ? steps.stuff_rendering_statistics(r.statistics) : result;
}

// A shortage that leaves a render as std::bad_alloc is said where it is
// caught (as one that left the frame whole once it was in place); a frame
// not yet written goes without being written.
int render(Render_Request& r) {
  try {
    return render_steps(r);
  } catch (const std::bad_alloc&) {
    LX_Abandon_Frame();
    throw;
  }
}

// The optional name of MIPMAPS, IMAGES, AUTOCUBENVMAPS, AUTOREFLECTMAPS:
// 0 with *name set (null for all), 1 after a report.
int flush_target_name(LdToken target, LdToken expected, LX_Arg_List& list, const char** name) {
  *name = nullptr;
  const void* w = list.next();
  if (list_end(w)) return 0;
  if (LX_Check_Against_Expected_Token(kFlush, expected, w)) return 1;
  const void* value = nullptr;
  if (LX_Parse_Ptr(kFlush, list.next(), &value, expected)) return 1;
  if (!LX_Check_Name(kFlush, static_cast<const char*>(value), 0)) return 1;
  *name = static_cast<const char*>(value);
  // The name has to be the last argument. If something follows it, the nonzero result makes
  // Lx_Flush release nothing, although *name is already set.
  return LX_Expect_End(kFlush, list, target);
}

// Reads LIGHT and SHADOWMAP names in any order, a repeated one replacing the earlier. Either may
// be left out and is then passed on as null. The flush comes after the whole list is read, so a
// bad name releases nothing.
int flush_shadowmaps(LdToken target, LX_Arg_List& list) {
  const char* light = nullptr;
  const char* map = nullptr;
  for (;;) {
    const void* w = list.next();
    if (list_end(w) || list_sep(w)) break;
    const LdToken m = LX_Lookup_Token(kFlush, w);
    // A word that is no known token ends the command, while a known token that does not belong
    // here goes to the skip helper and reading may go on.
    if (!m) return 1;
    if (m != Lt_LIGHT && m != Lt_SHADOWMAP) {
      if (LX_ShowError_And_SkiptoNext(kFlush, m, list)) return 1;
      continue;
    }
    const void* value = nullptr;
    if (LX_Parse_Ptr(kFlush, list.next(), &value, m)) return 1;
    if (!LX_Check_Name(kFlush, static_cast<const char*>(value), 0)) return 1;
    (m == Lt_LIGHT ? light : map) = static_cast<const char*>(value);
  }
  (void)target;
  return LX_Flush_Shadowmaps(light, map);
}

// Drops the stamps but leaves the image nodes in their list. With use_postage_stamps set,
// render_steps asks for each node's stamp again before the next rendering.
int flush_postage_stamps() {
  for (LX_Image_Node* node = curr_scene->image_nodes; node; node = node->next) {
    node->stamp_wanted = 0;
    if (node->postage_stamp) Free_SnapShotImage_Info(&node->postage_stamp);
  }
  return 0;
}

}  // namespace

int Lx_Render(LdToken token, ...) {
  LX_Init_Lx_Function(kRender);
  va_list ap;
  va_start(ap, token);
  LX_Arg_List list(token, ap);
  Render_Request request;
  int status = 0;
  for (;;) {
    LdToken t = nullptr;
    const int step = LX_Next_Option(kRender, list, &t);
    if (step == LX_LIST_FAILED) {
      status = 1;
      break;
    }
    // The list ends here when the previous item stopped at a separator or no option was given; an
    // item that consumes the final null itself reports the end further down. Both ends must start
    // the render.
    if (step == LX_LIST_END) {
      status = render(request);
      break;
    }
    // Evaluates at once and ends the command with status 0: nothing is rendered, options read
    // earlier are dropped and later ones are not read.
    if (t == Lt_EVALSCENE) {
      Lv_Render_Steps.evaluate_scene();
      break;
    }
    const int item = render_item(t, request, list);
    if (item == LX_LIST_FAILED) {
      status = 1;
      break;
    }
    if (item == LX_LIST_END) {
      status = render(request);
      break;
    }
  }
  // The loop is left by break instead of return so that va_end matches va_start in the same
  // function.
  va_end(ap);
  return status;
}

int Lx_Flush(LdToken token, ...) {
  LX_Init_Lx_Function(kFlush);
  va_list ap;
  va_start(ap, token);
  LX_Arg_List list(token, ap);
  // Starts as failure; a branch changes it only when its arguments parsed, so an unsuitable target
  // returns 1 after its report.
  int status = 1;
  const LdToken t = LX_Lookup_Token(kFlush, list.next());
  const char* name = nullptr;
  if (!t) {
    status = 1;
  } else if (t == Lt_STRUCTURES) {
    if (!LX_Expect_End(kFlush, list, t)) {
      // Before the library is initialised the scene is left alone, and the call still returns 0.
      if (Lv_library_initialized) clear_data_structures(curr_scene);
      status = 0;
    }
  } else if (t == Lt_MIPMAPS || t == Lt_IMAGES) {
    if (!flush_target_name(t, Lt_TEXTURE, list, &name)) {
      if (t == Lt_MIPMAPS) LX_Flush_MIPmaps(name);
      else LX_Flush_Images_And_MIPmaps(name);
      status = 0;
    }
  } else if (t == Lt_AUTOCUBENVMAPS || t == Lt_AUTOREFLECTMAPS) {
    if (!flush_target_name(t, Lt_INSTANCE, list, &name))
      status = t == Lt_AUTOCUBENVMAPS ? LX_Flush_Instance_CubEnvMaps(name) : LX_Flush_Instance_ReflectMaps(name);
  } else if (t == Lt_SHADOWMAPS) {
    status = flush_shadowmaps(t, list);
  } else if (t == Lt_POSTAGESTAMP) {
    status = flush_postage_stamps();
  } else {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_BAD_TOKEN", kFlush, LX_Token_Text(t));
  }
  va_end(ap);
  return status;
}
