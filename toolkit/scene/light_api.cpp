// Lx_Light and Lx_Inquire_Light: a light created or changed from a token
// list (with its shadow maps and display-list callback), and its values
// answered through result addresses.
#include <cmath>
#include <cstdarg>
#include <cstring>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_scene.h"
#include "toolkit/runtime/arg_list.h"
#include "toolkit/runtime/arg_parsers.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/runtime/unique_name.h"
#include "toolkit/scene/light_record.h"
#include "toolkit/scene/option_loop.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/shadowmap_list.h"

namespace {

// Turns variadic token lists into changes to a light's record, and the record back into answers.
// Lx_Light finds the named light in curr_scene or starts from a default record on the stack, then
// runs a Light_Change over the list; Lx_Inquire_Light needs an existing light and runs a
// Light_Inquiry. Both classes build on LX_Option_Loop: option() handles one token of the main
// list, while callback() and shadow_map() walk a nested sub-list through next_entry(). A non-zero
// status from run() means failure, and the light is then neither validated by check_light_params
// nor added by alloc_light.
constexpr const char* kLight = "Lx_Light()";
constexpr const char* kInquireLight = "Lx_Inquire_Light()";

LdToken light_on_off(std::int16_t flag) { return flag ? Lt_ON : Lt_OFF; }

// The record keeps the shadow type as one of three numbers: 271 for off, 487 for shadow map, 808
// for ray tracing. Both this function and shadow_token fall through to ray tracing, so callers
// must rule out other tokens beforehand, as the Lt_SHADOWTYPE option does with its token list.
std::int16_t shadow_code(LdToken t) { return t == Lt_OFF ? 271 : t == Lt_SHADOWMAP ? 487 : 808; }
LdToken shadow_token(std::int16_t code) { return code == 271 ? Lt_OFF : code == 487 ? Lt_SHADOWMAP : Lt_RAYTRACE; }

// A whole number cut to 16 bits, as the decay divisor is kept.
float decay_divisor(float value) {
  // The fraction is dropped first, then the low 16 bits are reread as a signed number: 70000.9
  // becomes 70000 and then 4464, while 40000 becomes -25536. Values of 9.0e15 and up are first
  // reduced modulo 65536 so that the 64-bit conversion stays in range; the negated test also
  // catches NaN, which ends as 0 just as positive infinity does.
  double whole = std::trunc(static_cast<double>(value));
  if (!(whole < 9.0e15)) whole = std::fmod(std::isfinite(whole) ? whole : 0.0, 65536.0);
  return static_cast<float>(static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::int64_t>(whole))));
}

// The sub-list of Lt_DISPLAYLISTCALLBACK, shared with Lx_Camera.
class Light_Change : public LX_Option_Loop {
 public:
  Light_Change(const char* name, LX_Light_Struct* record, bool existing, LX_Arg_List& list)
      : LX_Option_Loop(kLight, list), name_(name), rec_(record), existing_(existing) {}

  // Set as soon as Lt_DISTANCE turns up, and read by Lx_Light after run() so that
  // check_light_params or alloc_light can tell a distance from the caller from one that was
  // already in the record.
  bool distance_given = false;

 private:
  const char* name_;
  // Points at the live record of an existing light, or at the stack record in Lx_Light for a new
  // one. Options write straight through it, so on an existing light the options handled before a
  // failing one keep their effect.
  LX_Light_Struct* rec_;
  bool existing_;

  int enabled(LdToken item, std::int16_t* flag) {
    return LX_Parse_Enabled_OnOff(kLight, flag, item, list_) ? kFailed : after(item);
  }
  int non_negative(LdToken item, float* out) {
    return LX_Parse_Pos_Float(kLight, list_.next(), out, item) ? kFailed : after(item);
  }
  // The parser fills a three-part vector, so w is set to 1 here to make a homogeneous point. The
  // target is assigned after a successful parse and keeps its old value otherwise.
  int point(LdToken item, LdHVector* out) {
    LdVector v{};
    if (LX_Parse_Vector(kLight, list_.next(), &v, item)) return kFailed;
    *out = {v.x, v.y, v.z, 1.0f};
    return after(item);
  }

  int option(LdToken item) override {
    if (item == Lt_ANIMCHANOPENED) return enabled(item, &rec_->channels_opened);
    if (item == Lt_BDFSAVE) return enabled(item, &rec_->bdf_save);
    if (item == Lt_DIFFUSE) return enabled(item, &rec_->diffuse);
    if (item == Lt_SPECULAR) return enabled(item, &rec_->specular);
    if (item == Lt_COLOR) {
      std::int16_t model = 0;
      // The colour model word comes first in the list because it decides how the words after it
      // are read. Parsing goes into a copy, and the record's own alpha is put back, so Lt_COLOR
      // changes red, green and blue but leaves alpha as it was.
      LX_RGBA c = rec_->colour;
      if (LX_Parse_Color_Type(kLight, list_.next(), item, &model) ||
          LX_Parse_Color(kLight, list_.next(), &c, model, item))
        return kFailed;
      rec_->colour = {c.r, c.g, c.b, rec_->colour.a};
      return after(item);
    }
    if (item == Lt_CUTOFF) return non_negative(item, &rec_->cutoff);
    if (item == Lt_DELTA) return non_negative(item, &rec_->delta);
    if (item == Lt_DISTANCE) {
      distance_given = true;
      return non_negative(item, &rec_->unity_distance);
    }
    if (item == Lt_DECAY) {
      std::int32_t v = 0;
      if (LX_Parse_Pos_Long(kLight, list_.next(), &v, item)) return kFailed;
      rec_->decay = static_cast<std::int16_t>(v);
      return after(item);
    }
    if (item == Lt_DECAYDISTANCEDIVISOR) {
      float v = 0;
      if (LX_Parse_Pos_Float(kLight, list_.next(), &v, item)) return kFailed;
      rec_->decay_divisor = decay_divisor(v);
      return after(item);
    }
    if (item == Lt_DROPOFF) {
      std::int32_t v = 0;
      if (LX_Parse_Pos_NZ_Long(kLight, list_.next(), &v, item)) return kFailed;
      // The field has 16 bits, so larger numbers are held at its maximum: 40000 is stored as 32767
      // instead of wrapping to a negative value.
      rec_->dropoff = static_cast<std::int16_t>(v > 32767 ? 32767 : v);
      return after(item);
    }
    if (item == Lt_ENABLED) return LX_Parse_OnOff(kLight, list_.next(), &rec_->enabled, item) ? kFailed : after(item);
    if (item == Lt_INTENSITY) return LX_Parse_Float(kLight, list_.next(), &rec_->intensity, item) ? kFailed : after(item);
    if (item == Lt_MODEL) {
      LdToken model = nullptr;
      if (LX_Parse_Token_List(kLight, list_.next(), item, &model, {Lt_AMBIENT, Lt_DIRECTION, Lt_POINT, Lt_SPOT}))
        return kFailed;
      // Must run before rec_->type is overwritten, since the comparison needs the old model. The
      // flush goes by light name, and a light still being created has no entry in the scene under
      // that name, hence the existing_ test. Naming the model the light already has flushes
      // nothing.
      if (existing_ && model != rec_->type) LX_Flush_Shadowmaps(name_, nullptr);
      rec_->type = model;
      return after(item);
    }
    if (item == Lt_SHADOWTYPE) {
      LdToken t = nullptr;
      if (LX_Parse_Token_List(kLight, list_.next(), item, &t, {Lt_OFF, Lt_SHADOWMAP, Lt_RAYTRACE})) return kFailed;
      rec_->shadow_type = shadow_code(t);
      return after(item);
    }
    if (item == Lt_SHINEAT) return point(item, &rec_->shine_at);
    // Position and direction share one field, so when a list holds both tokens the later one wins.
    if (item == Lt_SHINEFROM || item == Lt_SHINEDIR) return point(item, &rec_->location);
    if (item == Lt_DISPLAYLISTCALLBACK) return callback(item);
    if (item == Lt_SHADOWMAP) return shadow_map(item);
    return LX_ShowError_And_SkiptoNext(kLight, item, list_) ? kFailed : kMore;
  }

  // Entries are stored as they are read. Whatever next_entry reports other than an entry, be it
  // the end of the sub-list or a failure, is passed back unchanged for the outer loop to act on.
  int callback(LdToken item) {
    for (;;) {
      LdToken e = nullptr;
      const int step = next_entry(item, &e, {Lt_CBPTR, Lt_PARAM1, Lt_PARAM2});
      if (step != kEntry) return step;
      if (e == Lt_CBPTR) {
        // Only a compiled caller can hand over a function address.
        const void* f = nullptr;
        if (LX_Parse_Raw_Address(kLight, list_, list_.next(), &f, e)) return kFailed;
        rec_->display_list_callback = reinterpret_cast<LX_DisplayList_Callback>(const_cast<void*>(f));
      } else if (LX_Parse_Long(kLight, list_.next(), &rec_->display_list_param[e == Lt_PARAM1 ? 0 : 1], e)) {
        return kFailed;
      }
    }
  }

  // Reads the map's name, then gathers the sub-list into locals and applies them in one go when
  // next_entry reports that the entries are over. A bad entry therefore leaves the map's settings
  // alone. Lt_RENAME is the exception: it takes effect at once, and stays in effect if a later
  // entry fails.
  int shadow_map(LdToken item) {
    const void* id = nullptr;
    if (LX_Parse_Ptr(kLight, list_.next(), &id, item)) return kFailed;
    const char* map = static_cast<const char*>(id);
    if (!LX_Check_Name(kLight, map, 0)) return kFailed;
    // The slots are, in order, attenuation, number of samples, resolution factor, bias 0, bias 1,
    // minimum samples and minimum size. The indices passed to float_at and count_at below rely on
    // this order. A slot without an entry reaches LX_Change_Shadowmap with its starting -1 or 0.
    float values[7] = {-1, 0, -1, -1, -1, 0, -1};
    std::int32_t size = -1;
    std::int16_t enabled = LX_SM_KEEP_ENABLED, use_global = LX_SM_KEEP, culling = LX_SM_KEEP;
    const char* file = nullptr;
    const char* camera = nullptr;
    // The two given flags exist because file and camera start as null: they tell
    // LX_Change_Shadowmap whether an entry was read at all, independently of the pointer.
    bool file_given = false, camera_given = false, remove = false;
    for (;;) {
      LdToken e = nullptr;
      const int step = next_entry(item, &e,
                                  {Lt_ATTENUATION, Lt_BIAS0, Lt_BIAS1, Lt_CULLINGOVERRIDE, Lt_ENABLED, Lt_MINSAMPLES,
                                   Lt_MINSIZE, Lt_NUMSAMPLES, Lt_RESFACTOR, Lt_SHADOWMAPFILENAME, Lt_SHADOWMAPSIZE,
                                   Lt_USECAMERA, Lt_USEGLOBALVALUES, Lt_REMOVE, Lt_RENAME});
      if (step == kFailed) return kFailed;
      if (step != kEntry) {
        // Removal wins over all other settings in the sub-list, wherever Lt_REMOVE stood in it. If
        // the light has no map of that name, a warning is reported and the step is still returned
        // as it came, so the call does not fail for it.
        if (remove) {
          if (LX_Shadowmap_Node* node = lookup_shadowmap_node(map, rec_))
            remove_shadowmap_node(node, rec_);
          else
            Lx_Report_Error(LX_WARNING, "ERR_LIGHT_SM_DEL", kLight, map, name_);
        } else {
          // The lookup is done here and not at the start, because a rename may have changed the
          // name in between.
          LX_Change_Shadowmap(map, lookup_shadowmap_node(map, rec_), file, file_given ? 1 : 0, camera,
                              camera_given ? 1 : 0, rec_, enabled, size, use_global, culling, values);
        }
        return step;
      }
      int bad = 0;
      std::int32_t n = 0;
      const auto float_at = [&](int i) { return LX_Parse_Pos_Float(kLight, list_.next(), &values[i], e); };
      // Counts are parsed as whole numbers but travel in the float array, which holds them exactly
      // up to 16777216. The slot is left untouched when the parse fails.
      const auto count_at = [&](int i) {
        const int b = LX_Parse_Pos_Long(kLight, list_.next(), &n, e);
        if (!b) values[i] = static_cast<float>(n);
        return b;
      };
      if (e == Lt_ATTENUATION) {
        bad = float_at(0);
      } else if (e == Lt_NUMSAMPLES) {
        bad = count_at(1);
      } else if (e == Lt_RESFACTOR) {
        bad = float_at(2);
      } else if (e == Lt_BIAS0) {
        bad = float_at(3);
      } else if (e == Lt_BIAS1) {
        bad = float_at(4);
      } else if (e == Lt_MINSAMPLES) {
        bad = count_at(5);
      } else if (e == Lt_MINSIZE) {
        bad = float_at(6);
      } else if (e == Lt_CULLINGOVERRIDE) {
        LdToken t = nullptr;
        bad = LX_Parse_Token_List(kLight, list_.next(), e, &t, {Lt_DISABLED, Lt_BACK, Lt_FRONT, Lt_OFF});
        if (!bad) culling = Convert_CullingType_To_Short(t);
      } else if (e == Lt_ENABLED) {
        bad = LX_Parse_OnOff(kLight, list_.next(), &enabled, e);
      } else if (e == Lt_SHADOWMAPFILENAME) {
        // Only stored here: the map-file writer confines the name.
        bad = LX_Parse_Filename(kLight, 1, list_.next(), &file, e);
        file_given = !bad;
      } else if (e == Lt_SHADOWMAPSIZE) {
        bad = LX_Parse_Pos_NZ_Long(kLight, list_.next(), &size, e);
      } else if (e == Lt_USECAMERA) {
        const void* p = nullptr;
        bad = LX_Parse_Ptr(kLight, list_.next(), &p, e);
        camera = static_cast<const char*>(p);
        // An empty camera name skips the name check and is passed on as given, so it reaches
        // LX_Change_Shadowmap as an entry in its own right and not as an absent one.
        if (!bad && *camera && !LX_Check_Name(kLight, camera, 0)) bad = 1;
        camera_given = !bad;
      } else if (e == Lt_USEGLOBALVALUES) {
        bad = LX_Parse_Enabled_OnOff(kLight, &use_global, e, list_);
      } else if (e == Lt_REMOVE) {
        remove = true;
      } else if (e == Lt_RENAME) {
        const void* p = nullptr;
        bad = LX_Parse_Ptr(kLight, list_.next(), &p, e);
        const char* to = static_cast<const char*>(p);
        if (!bad && !LX_Check_Name(kLight, to, 0)) bad = 1;
        // After a successful rename the node answers to the new name, so map must follow or the
        // final lookup would search for the old one. If the rename is refused, the remaining
        // entries go on applying to the old name.
        if (!bad && rename_shadowmap_node(rec_, map, to)) map = to;
      }
      if (bad) return kFailed;
    }
  }
};

// Mirrors Light_Change, with result addresses in the list where that class expects values. The
// record is held as const, so an inquiry cannot alter its fields.
class Light_Inquiry : public LX_Option_Loop {
 public:
  Light_Inquiry(const LX_Light_Struct* record, LX_Arg_List& list) : LX_Option_Loop(kInquireLight, list), rec_(record) {}

 private:
  const LX_Light_Struct* rec_;

  // Hands out x, y and z and drops w, the reverse of point() in Light_Change. A null result
  // address counts as failure.
  int vector(LdToken item, const LdHVector& v) {
    void* at = LX_Get_Inquiry_Data_Ptr(kInquireLight, item, list_);
    if (!at) return 1;
    const LdVector three{v.x, v.y, v.z};
    LX_Retrieve_Vector(at, &three);
    return 0;
  }

  // Diffuse and specular expect the word Lt_ENABLED ahead of the result address, and the answer is
  // Lt_ON or Lt_OFF. The end and separator test comes first so that a list that stops early is
  // reported as such, and is not compared with the expected token.
  int switch_answer(LdToken item, std::int16_t flag) {
    const void* w = list_.next();
    if (is_end(w) || is_sep(w)) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_UNEXPECTED_END", kInquireLight, LX_Token_Text(item));
      return 1;
    }
    if (LX_Check_Against_Expected_Token(kInquireLight, Lt_ENABLED, w)) return 1;
    return put(item, light_on_off(flag));
  }

  int option(LdToken item) override {
    int bad = 0;
    if (item == Lt_ANIMCHANOPENED) {
      bad = put_enabled(item, rec_->channels_opened);
    } else if (item == Lt_BDFSAVE) {
      bad = put_enabled(item, rec_->bdf_save);
    } else if (item == Lt_DIFFUSE) {
      bad = switch_answer(item, rec_->diffuse);
    } else if (item == Lt_SPECULAR) {
      bad = switch_answer(item, rec_->specular);
    } else if (item == Lt_COLOR) {
      bad = put_colour(item, rec_->colour);
    } else if (item == Lt_CUTOFF) {
      bad = put(item, rec_->cutoff);
    } else if (item == Lt_DELTA) {
      bad = put(item, rec_->delta);
    } else if (item == Lt_DISTANCE) {
      bad = put(item, rec_->unity_distance);
    } else if (item == Lt_INTENSITY) {
      bad = put(item, rec_->intensity);
    } else if (item == Lt_DECAYDISTANCEDIVISOR) {
      bad = put(item, rec_->decay_divisor);
    } else if (item == Lt_DECAY) {
      // Decay and drop-off are kept in 16 bits but answered as 32-bit integers; the explicit
      // template argument sets the width written to the caller's variable.
      bad = put<std::int32_t>(item, rec_->decay);
    } else if (item == Lt_DROPOFF) {
      bad = put<std::int32_t>(item, rec_->dropoff);
    } else if (item == Lt_ENABLED) {
      bad = put(item, light_on_off(rec_->enabled));
    } else if (item == Lt_MODEL) {
      bad = put(item, rec_->type);
    } else if (item == Lt_SHADOWTYPE) {
      bad = put(item, shadow_token(rec_->shadow_type));
    } else if (item == Lt_SHINEAT) {
      bad = vector(item, rec_->shine_at);
    } else if (item == Lt_SHINEFROM || item == Lt_SHINEDIR) {
      bad = vector(item, rec_->location);
    } else if (item == Lt_DISPLAYLISTCALLBACK) {
      // The two sub-list handlers return a loop step and not an error flag, so they leave here
      // directly. Passing their result through the last line would treat a step as a failure flag
      // and call after() once too often.
      return callback(item);
    } else if (item == Lt_SHADOWMAP) {
      return shadow_map(item);
    } else {
      return LX_ShowError_And_SkiptoNext(kInquireLight, item, list_) ? kFailed : kMore;
    }
    return bad ? kFailed : after(item);
  }

  int callback(LdToken item) {
    for (;;) {
      LdToken e = nullptr;
      const int step = next_entry(item, &e, {Lt_CBPTR, Lt_PARAM1, Lt_PARAM2});
      if (step != kEntry) return step;
      const int bad = e == Lt_CBPTR ? put(e, rec_->display_list_callback)
                                    : put<std::int32_t>(e, rec_->display_list_param[e == Lt_PARAM1 ? 0 : 1]);
      if (bad) return kFailed;
    }
  }

  int shadow_map(LdToken item) {
    const void* id = nullptr;
    if (LX_Parse_Ptr(kInquireLight, list_.next(), &id, item)) return kFailed;
    const LX_Shadowmap_Node* n = lookup_shadowmap_node(static_cast<const char*>(id), rec_);
    // An unknown map is reported as a warning, yet it fails the inquiry, since there is nothing to
    // answer the entries from. This is stricter than removing an unknown map in Lx_Light.
    if (!n) {
      Lx_Report_Error(LX_WARNING, "ERR_FIND_SHADOWMAP", kInquireLight, static_cast<const char*>(id));
      return kFailed;
    }
    const LX_Shadowmap_Common_Params& p = n->params;
    for (;;) {
      LdToken e = nullptr;
      const int step = next_entry(item, &e,
                                  {Lt_ATTENUATION, Lt_BIAS0, Lt_BIAS1, Lt_CULLINGOVERRIDE, Lt_ENABLED, Lt_MINSAMPLES,
                                   Lt_MINSIZE, Lt_NUMSAMPLES, Lt_RESFACTOR, Lt_SHADOWMAPFILENAME, Lt_SHADOWMAPSIZE,
                                   Lt_USECAMERA, Lt_USEGLOBALVALUES});
      if (step != kEntry) return step;
      int bad = 0;
      if (e == Lt_ATTENUATION) bad = put(e, p.attenuation);
      else if (e == Lt_BIAS0) bad = put(e, p.bias0);
      else if (e == Lt_BIAS1) bad = put(e, p.bias1);
      else if (e == Lt_MINSIZE) bad = put(e, p.min_size);
      else if (e == Lt_RESFACTOR) bad = put(e, p.res_factor);
      else if (e == Lt_CULLINGOVERRIDE) bad = put(e, Convert_CullingType_To_LdToken(p.culling_override));
      else if (e == Lt_ENABLED) bad = put(e, light_on_off(n->enabled));
      else if (e == Lt_MINSAMPLES) bad = put<std::int32_t>(e, p.min_samples);
      else if (e == Lt_NUMSAMPLES) bad = put<std::int32_t>(e, p.num_samples);
      else if (e == Lt_SHADOWMAPSIZE) bad = put<std::int32_t>(e, p.resolution);
      else if (e == Lt_SHADOWMAPFILENAME) bad = put<const char*>(e, n->file_name);
      else if (e == Lt_USECAMERA) bad = put<const char*>(e, n->camera ? n->camera->name : nullptr);
      else if (e == Lt_USEGLOBALVALUES) bad = put_enabled(e, n->use_global_values);
      if (bad) return kFailed;
    }
  }
};

}  // namespace

// Creates or changes a light; 0 means success. An existing light is edited in place and checked
// afterwards, while a new one is built completely in fresh and enters the scene through
// alloc_light only if the whole list was accepted. The list must be fully read by run() before
// va_end, because LX_Arg_List draws on ap.
int Lx_Light(const char* name, ...) {
  LX_Init_Lx_Function(kLight);
  if (!LX_Check_Name(kLight, name, 0)) return 1;
  Comm_Type* node = lookup_name(&curr_scene->lights, name);
  LX_Light_Struct fresh;
  LX_Light_Struct* record = node ? LX_Light_Of(node) : &fresh;
  if (!node) init_light_to_default(&fresh);
  va_list ap;
  va_start(ap, name);
  LX_Arg_List list(ap);
  Light_Change change(name, record, node != nullptr, list);
  int status = change.run();
  va_end(ap);
  const std::int16_t distance_given = change.distance_given ? 1 : 0;
  if (node) {
    if (!status) check_light_params(record, distance_given);
    return status;
  }
  if (!status && alloc_light(name, &fresh, distance_given)) status = 1;
  // Shadow maps read from the list already hang on fresh, which vanishes on return. If the light
  // was not added, nothing else holds them, so they are released here; after a successful
  // alloc_light they must be left alone.
  if (status) remove_all_shadowmaps(&fresh);
  return status;
}

// Unlike Lx_Light, an unknown name is an error here and no light is made. That return comes before
// va_start, so it has no argument list to close.
int Lx_Inquire_Light(const char* name, ...) {
  LX_Init_Lx_Function(kInquireLight);
  if (!LX_Check_Name(kInquireLight, name, 0)) return 1;
  Comm_Type* node = lookup_name(&curr_scene->lights, name);
  if (!node) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_LIGHT_NOT_FOUND", kInquireLight, name);
    return 1;
  }
  va_list ap;
  va_start(ap, name);
  LX_Arg_List list(ap);
  const int status = Light_Inquiry(LX_Light_Of(node), list).run();
  va_end(ap);
  return status;
}
