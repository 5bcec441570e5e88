// The option groups that fill the renderer's parameter records: ray
// tracing, the global shadow-map parameters, the default parameters of
// automatic cubical and planar maps, area-light emitters and receptor
// radiosity. One member table per group serves Lx_Option and
// Lx_Inquire_Option alike.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <vector>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/arg_list.h"
#include "toolkit/runtime/arg_parsers.h"
#include "toolkit/scene/instance_services.h"
#include "toolkit/scene/option_groups.h"
#include "toolkit/scene/option_tables.h"
#include "toolkit/scene/scene_record.h"

namespace {

// Turns the words of a renderer option into reads or writes of parameter fields, driven by tables.
// render_group finds the option and run_group walks its members; for each one the table row gives
// a field address and a Form, and the Form decides how set_member parses the value or
// answer_member returns it. The automatic-map options have no table and go through shared
// parameter functions instead. Setting and inquiry use the same walk, told apart by the inquiry
// flag, and members are handled one at a time, so those before a failure stay stored.
enum class Form : std::uint8_t {
  float_over_min,  // float > 1e-6
  float_non_negative,
  switch_value,  // ENABLED "on"/"off"
  on_off,        // "on"/"off"
  long_non_negative,
  long_positive,
  short_non_negative,
  short_positive,
  flag_bit,  // a switch kept as a bit of a 16-bit word
  culling,
  shadow_type,
};

// One row of a group's table. The field comes back as void*, so the compiler can't check it
// against the form: a float form needs a float field, a long form 32 bits, and the switch, short,
// flag, culling and shadow forms 16 bits.
struct Member {
  // Points to the token variable and is dereferenced when used, so the table holds no copy of the
  // token's value.
  LdToken* token;
  Form form;
  // A function instead of a fixed address, because the field must be found anew in whichever scene
  // is current.
  void* (*field)(LX_Scene*);
  // The mask for flag_bit rows; the other forms ignore it and carry 0.
  std::int16_t bit;
};

// The ray-tracing record may be missing (its allocation failed): values
// then go to a scratch record that nothing reads.
LX_RT_Params* rt(LX_Scene* s) {
  // Static, so an address taken from it stays valid after the return. An inquiry goes through rt()
  // as well and then answers from this same record.
  static LX_RT_Params scratch{};
  return s->rt_params ? s->rt_params : &scratch;
}

// A lambda without captures converts to the plain function pointer that Member holds. This one
// goes through rt(), so it also works for a scene whose record is missing.
#define LX_RT(f) [](LX_Scene* s) -> void* { return &rt(s)->f; }
#define LX_SM(f) [](LX_Scene* s) -> void* { return &s->shadowmap.f; }
#define LX_SC(f) [](LX_Scene* s) -> void* { return &s->f; }

// A new ray-tracing member needs a row here and nothing else, unless storing it has a side effect,
// as AATHRESHOLD has in set_member.
const Member kRaytrace[] = {
    {&Lt_AATHRESHOLD, Form::float_over_min, LX_RT(aa_threshold), 0},
    {&Lt_MINRAYCONTRIB, Form::float_over_min, LX_RT(min_ray_contrib), 0},
    {&Lt_MINRAYINTDIST, Form::float_over_min, LX_RT(min_ray_int_dist), 0},
    {&Lt_TRACESHADOWS, Form::switch_value, LX_RT(trace_shadows), 0},
    {&Lt_TRACEREFLECTIONS, Form::switch_value, LX_RT(trace_reflections), 0},
    {&Lt_TRACEREFRACTION, Form::switch_value, LX_RT(trace_refraction), 0},
    {&Lt_ENAOBJSUBGRIDS, Form::switch_value, LX_RT(obj_sub_grids), 0},
    {&Lt_ENAHIERBBOXES, Form::switch_value, LX_RT(hier_bboxes), 0},
    {&Lt_ENASCANPLUSRT, Form::switch_value, LX_RT(scan_plus_rt), 0},
    {&Lt_TRACEALLSHADOWS, Form::switch_value, LX_RT(trace_all_shadows), 0},
    {&Lt_DISPLAYSTATS, Form::switch_value, LX_RT(display_stats), 0},
    {&Lt_MAXOBJSUBGRIDDEPTH, Form::long_non_negative, LX_RT(max_obj_sub_grid_depth), 0},
    {&Lt_TRIANGPERVOXEL, Form::long_positive, LX_RT(triangles_per_voxel), 0},
    {&Lt_MAXSPAWNEDRAYS, Form::long_positive, LX_RT(max_spawned_rays), 0},
    {&Lt_MAXAARECURSION, Form::long_non_negative, LX_RT(max_aa_recursion), 0},
};

// FIX1, FIX2 and FIX3 share the one word fix_flags, so their masks 1, 2 and 4 must not overlap.
const Member kShadowmap[] = {
    {&Lt_ATTENUATION, Form::float_non_negative, LX_SM(attenuation), 0},
    {&Lt_BIAS0, Form::float_non_negative, LX_SM(bias0), 0},
    {&Lt_BIAS1, Form::float_non_negative, LX_SM(bias1), 0},
    {&Lt_MINSIZE, Form::float_non_negative, LX_SM(min_size), 0},
    {&Lt_RESFACTOR, Form::float_non_negative, LX_SM(res_factor), 0},
    {&Lt_FIX2DELTAZ, Form::float_non_negative, LX_SM(fix2_delta_z), 0},
    {&Lt_CULLINGOVERRIDE, Form::culling, LX_SM(culling_override), 0},
    {&Lt_NUMSAMPLES, Form::short_non_negative, LX_SM(num_samples), 0},
    {&Lt_MINSAMPLES, Form::short_non_negative, LX_SM(min_samples), 0},
    {&Lt_SHADOWMAPSIZE, Form::short_positive, LX_SM(resolution), 0},
    {&Lt_FIX1, Form::flag_bit, LX_SM(fix_flags), 1},
    {&Lt_FIX2, Form::flag_bit, LX_SM(fix_flags), 2},
    {&Lt_FIX3, Form::flag_bit, LX_SM(fix_flags), 4},
};

// ENABLED is itself the member here, so its on/off word follows directly and it uses on_off;
// UNIFORMSUBDIV expects the ENABLED keyword in between and uses switch_value.
const Member kReceptorRadiosity[] = {
    {&Lt_ENABLED, Form::on_off, LX_SC(receptor_radiosity), 0},
    {&Lt_UNIFORMSUBDIV, Form::switch_value, LX_SC(receptor_uniform_subdivision), 0},
    {&Lt_NUMITERATIONS, Form::long_positive, LX_SC(radiosity_iterations), 0},
    {&Lt_GLOBALDECAY, Form::short_non_negative, LX_SC(radiosity_global_decay), 0},
    {&Lt_GLOBALDROPOFF, Form::short_positive, LX_SC(radiosity_global_dropoff), 0},
    {&Lt_GENLIGHTMININTENSITYTHRESHOLD, Form::float_over_min, LX_SC(radiosity_min_intensity), 0},
    {&Lt_GENLIGHTMINGRAYSCALETHRESHOLD, Form::float_over_min, LX_SC(radiosity_min_grey), 0},
    {&Lt_SURVIVALPROB, Form::float_over_min, LX_SC(radiosity_survival), 0},
    {&Lt_GENERATEDLIGHTSSHADOWTYPEOVERRIDE, Form::shadow_type, LX_SC(radiosity_shadow_override), 0},
    {&Lt_RECOMPUTERECEPTORRADIOSITYEVERYNTHFRAME, Form::long_positive, LX_SC(radiosity_recompute_frames), 0},
};

// RALMINSAMPLES takes a shape first and is handled apart.
const Member kAreaLightEmitter[] = {
    {&Lt_ENABLED, Form::on_off, LX_SC(area_light_emitters), 0},
    {&Lt_RALMININTENSITY, Form::float_over_min, LX_SC(emitter_min_intensity), 0},
};

#undef LX_RT
#undef LX_SM
#undef LX_SC

// Ties an option token to its table. The span only refers to the rows, which is enough because the
// tables are static.
struct Group {
  LdToken* token;
  std::span<const Member> members;
};

// Searched by render_group; an option missing from this list is unknown to both setting and
// inquiry. ENABLED may occur in two groups since members are looked up within one group only.
const Group kGroups[] = {
    {&Lt_RAYTRACE, kRaytrace},
    {&Lt_SHADOWMAP, kShadowmap},
    {&Lt_RECEPTORRADIOSITY, kReceptorRadiosity},
    {&Lt_AREALIGHTEMITTER, kAreaLightEmitter},
};

// Null closes the whole argument list, not just the current group.
bool is_end_word(const void* w) { return w == nullptr; }
// The word with the value 1 closes the group's member list, after which another option may follow.
bool is_sep_word(const void* w) { return reinterpret_cast<std::uintptr_t>(w) == 1; }

// Guards the upper end only, so 40000 becomes 32767. It fits the two short forms, which take no
// negative numbers; a value below -32768 would not be clamped.
std::int16_t to_short(std::int32_t v) {
  return static_cast<std::int16_t>(std::min<std::int32_t>(v, std::numeric_limits<std::int16_t>::max()));
}

// Builds the words that run_group accepts. RALMINSAMPLES has no row, so it is added by hand, or
// the parser would refuse it.
std::vector<LdToken> member_tokens(const Group& g, bool emitter) {
  std::vector<LdToken> tokens;
  for (const Member& m : g.members) tokens.push_back(*m.token);
  if (emitter) tokens.push_back(Lt_RALMINSAMPLES);
  return tokens;
}

// Compares token values, not the addresses kept in the rows; null means the group has no such
// member.
const Member* find_member(const Group& g, LdToken t) {
  for (const Member& m : g.members)
    if (*m.token == t) return &m;
  return nullptr;
}

// The disc is what remains after four tests, so the caller has to admit only these five shapes.
std::int32_t* emitter_samples(LX_Scene* s, LdToken shape) {
  if (shape == Lt_CYLINDER) return &s->emitter_min_samples_cylinder;
  if (shape == Lt_RECTANGLE) return &s->emitter_min_samples_rectangle;
  if (shape == Lt_SPHERE) return &s->emitter_min_samples_sphere;
  if (shape == Lt_BOX) return &s->emitter_min_samples_box;
  return &s->emitter_min_samples_disc;
}

// Reads and stores one member's value; 0, or 1 after a report.
int set_member(const char* caller, const Member& m, LX_Scene* s, LX_Arg_List& list) {
  void* at = m.field(s);
  const LdToken t = *m.token;
  switch (m.form) {
    case Form::float_over_min: {
      if (LX_Parse_Pos_NZ_Float(caller, list.next(), static_cast<float*>(at), t)) return 1;
      // Keeps the squared copy in step with the threshold: 0.5 gives 0.25. Code that sets
      // aa_threshold in another way has to do the same.
      if (t == Lt_AATHRESHOLD) rt(s)->aa_threshold_squared = rt(s)->aa_threshold * rt(s)->aa_threshold;
      return 0;
    }
    case Form::float_non_negative: return LX_Parse_Pos_Float(caller, list.next(), static_cast<float*>(at), t);
    case Form::switch_value: return LX_Parse_Enabled_OnOff(caller, static_cast<std::int16_t*>(at), t, list);
    case Form::on_off: return LX_Parse_OnOff(caller, list.next(), static_cast<std::int16_t*>(at), t);
    case Form::long_non_negative: return LX_Parse_Pos_Long(caller, list.next(), static_cast<std::int32_t*>(at), t);
    case Form::long_positive: return LX_Parse_Pos_NZ_Long(caller, list.next(), static_cast<std::int32_t*>(at), t);
    case Form::short_non_negative:
    case Form::short_positive: {
      std::int32_t v = 0;
      const int r = m.form == Form::short_positive ? LX_Parse_Pos_NZ_Long(caller, list.next(), &v, t)
                                                   : LX_Parse_Pos_Long(caller, list.next(), &v, t);
      // Narrowed and stored only after a successful parse, so a bad word leaves the field alone.
      if (!r) *static_cast<std::int16_t*>(at) = to_short(v);
      return r;
    }
    case Form::flag_bit: {
      // Read into a local because the word holds other switches too. With a word of 5, FIX1 off
      // clears mask 1 and leaves 4, so FIX3 stays on.
      std::int16_t on = 0;
      if (LX_Parse_Enabled_OnOff(caller, &on, t, list)) return 1;
      auto* word = static_cast<std::int16_t*>(at);
      *word = static_cast<std::int16_t>(on ? (*word | m.bit) : (*word & ~m.bit));
      return 0;
    }
    case Form::culling: {
      LdToken c = nullptr;
      if (LX_Parse_Token_List(caller, list.next(), t, &c, {Lt_DISABLED, Lt_BACK, Lt_FRONT, Lt_OFF})) return 1;
      *static_cast<std::int16_t*>(at) = Convert_CullingType_To_Short(c);
      return 0;
    }
    case Form::shadow_type: {
      LdToken c = nullptr;
      if (LX_Parse_Token_List(caller, list.next(), t, &c, {Lt_OFF, Lt_SHADOWMAP, Lt_RAYTRACE})) return 1;
      *static_cast<std::int16_t*>(at) = LX_Option_Code_Of(kLX_Generated_Shadow_Types, c);
      return 0;
    }
  }
  // Not reached while each Form has its case above; a new Form without one fails here instead of
  // passing silently.
  return 1;
}

template <typename T>
int put_answer(const char* caller, LdToken t, LX_Arg_List& list, const T& value) {
  void* at = LX_Get_Inquiry_Data_Ptr(caller, t, list);
  // No place to write to counts as a failure, and run_group then stops the list.
  if (!at) return 1;
  std::memcpy(at, &value, sizeof value);
  return 0;
}

// The counterpart of set_member: each form returns the value in the shape in which it was given,
// so the two switches must change together.
int answer_member(const char* caller, const Member& m, LX_Scene* s, LX_Arg_List& list) {
  const void* at = m.field(s);
  const LdToken t = *m.token;
  switch (m.form) {
    case Form::float_over_min:
    case Form::float_non_negative: return put_answer(caller, t, list, *static_cast<const float*>(at));
    case Form::switch_value:
      return LX_Retrieve_Enabled_OnOff(caller, *static_cast<const std::int16_t*>(at), t, list);
    // Answers with a token, not with the stored number.
    case Form::on_off: return put_answer(caller, t, list, *static_cast<const std::int16_t*>(at) ? Lt_ON : Lt_OFF);
    case Form::long_non_negative:
    case Form::long_positive: return put_answer(caller, t, list, *static_cast<const std::int32_t*>(at));
    case Form::short_non_negative:
    case Form::short_positive:
      // Widened first, so that the caller receives 32 bits, the same as for the long forms.
      return put_answer(caller, t, list, static_cast<std::int32_t>(*static_cast<const std::int16_t*>(at)));
    case Form::flag_bit:
      // Reduced to 1 or 0: for FIX3 the masked word would be 4.
      return LX_Retrieve_Enabled_OnOff(caller, (*static_cast<const std::int16_t*>(at) & m.bit) ? 1 : 0, t, list);
    case Form::culling:
      return put_answer(caller, t, list, Convert_CullingType_To_LdToken(*static_cast<const std::int16_t*>(at)));
    case Form::shadow_type: {
      const std::int16_t code = *static_cast<const std::int16_t*>(at);
      // The codes are written out here, while set_member takes them from
      // kLX_Generated_Shadow_Types; the two must agree for an answer to match what was set. Any
      // code but these two answers RAYTRACE.
      return put_answer(caller, t, list, code == 271 ? Lt_OFF : code == 487 ? Lt_SHADOWMAP : Lt_RAYTRACE);
    }
  }
  return 1;
}

// The list of one member group: members until the separator or the end.
int run_group(const char* caller, const Group& g, LX_Scene* s, LX_Arg_List& list, bool inquiry) {
  const bool emitter = *g.token == Lt_AREALIGHTEMITTER;
  const std::vector<LdToken> allowed = member_tokens(g, emitter);
  for (;;) {
    const void* w = list.next();
    if (is_end_word(w)) return LX_LIST_END;
    if (is_sep_word(w)) return LX_LIST_MORE;
    LdToken t = nullptr;
    if (LX_Parse_Token_List(caller, w, *g.token, &t, allowed)) return LX_LIST_FAILED;
    // Needs two steps, the shape and then its count, or in an inquiry the place for the answer.
    // CYLINDER followed by 8 sets the cylinder's minimum alone.
    if (emitter && t == Lt_RALMINSAMPLES) {
      const void* shape_word = list.next();
      // A list that stops where the shape should be is closed normally and sets nothing.
      if (is_end_word(shape_word)) return LX_LIST_END;
      if (is_sep_word(shape_word)) return LX_LIST_MORE;
      LdToken shape = nullptr;
      if (LX_Parse_Token_List(caller, shape_word, t, &shape, {Lt_CYLINDER, Lt_RECTANGLE, Lt_SPHERE, Lt_BOX, Lt_DISC}))
        return LX_LIST_FAILED;
      std::int32_t* samples = emitter_samples(s, shape);
      const int r = inquiry ? put_answer(caller, t, list, *samples) : LX_Parse_Pos_NZ_Long(caller, list.next(), samples, t);
      if (r) return LX_LIST_FAILED;
      continue;
    }
    // Can't be null here: t was checked against a list made from these same rows, and
    // RALMINSAMPLES has been dealt with above.
    const Member* m = find_member(g, t);
    // Both functions have the same signature, so the flag picks one and the call is shared.
    if ((inquiry ? answer_member : set_member)(caller, *m, s, list)) return LX_LIST_FAILED;
  }
}

// The automatic-map groups go through the parameter functions that
// Lx_Instance shares.
int run_automap_group(const char* caller, LdToken option, LX_Scene* s, LX_Arg_List& list, bool inquiry) {
  const bool cubical = option == Lt_AUTOCUBENVMAP;
  LX_AutoEnvMap_Common_Params* params = cubical ? &s->auto_cubenvmap : &s->auto_reflectmap;
  std::vector<LdToken> allowed = {Lt_ANTIALIASOVERRIDE, Lt_ANTIALIAS, Lt_CULLINGOVERRIDE,
                                  Lt_FRAMECOUNT,        Lt_IMAGERESOLUTION, Lt_SHADOWS,
                                  Lt_SHADOWSOVERRIDE,   Lt_TEXTURE,   Lt_TEXTUREOVERRIDE};
  // Accepted only when setting a cubical map; in an inquiry or for AUTOREFLECTMAP the word fails
  // the token check below.
  if (cubical && !inquiry) allowed.push_back(Lt_ORIGINOFFSET);
  for (;;) {
    const void* w = list.next();
    if (is_end_word(w)) return LX_LIST_END;
    if (is_sep_word(w)) return LX_LIST_MORE;
    LdToken t = nullptr;
    if (LX_Parse_Token_List(caller, w, option, &t, allowed)) return LX_LIST_FAILED;
    if (t == Lt_ORIGINOFFSET) continue;  // kept per instance only
    // Receives the word at which the shared function stopped.
    const void* last = nullptr;
    const int r = inquiry ? LX_Retrieve_Common_AutoEnvMap_Params(t, params, nullptr, list, &last)
                          : LX_Parse_Common_AutoEnvMap_Params(t, nullptr, nullptr, params, option, list, &last);
    if (r == LX_AUTOMAP_FAILED) return LX_LIST_FAILED;
    // The closing word has already been taken from the list, so calling next() again would skip
    // into what follows. last shows which of the two closers it was.
    if (r == LX_AUTOMAP_BLOCK_CLOSED) return is_end_word(last) ? LX_LIST_END : LX_LIST_MORE;
  }
}

// Shared by both entry points below; curr_scene is read at each call. The automatic-map options
// are tested first because kGroups has no entry for them.
int render_group(const char* caller, LdToken option, LX_Arg_List& list, bool inquiry) {
  if (option == Lt_AUTOCUBENVMAP || option == Lt_AUTOREFLECTMAP)
    return run_automap_group(caller, option, curr_scene, list, inquiry);
  for (const Group& g : kGroups)
    if (*g.token == option) return run_group(caller, g, curr_scene, list, inquiry);
  // Not a failure: it tells the caller that the option belongs elsewhere, and no word has been
  // taken from the list.
  return -1;
}

}  // namespace

// The caller has already read the option token; the list must stand at the first word after it.
int LX_Option_Render_Group(const char* caller, LdToken option, LX_Arg_List& list) {
  return render_group(caller, option, list, false);
}

// Has the same contract as the setting function, but the words after a member say where the answer
// goes instead of giving a value.
int LX_Inquire_Option_Render_Group(const char* caller, LdToken option, LX_Arg_List& list) {
  return render_group(caller, option, list, true);
}
