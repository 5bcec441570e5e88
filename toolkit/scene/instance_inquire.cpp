// Lx_Inquire_Instance: an instance's attributes written through the
// caller's result addresses, in the vocabulary of Lx_Instance: master
// object, surface, parent, children, matrix, local axes, flags, light
// overrides, animation channels, emitter and receptor settings, and its
// automatic maps.
#include <cstdarg>
#include <cstring>
#include <initializer_list>

#include "toolkit/runtime/api/lx_math.h"
#include "toolkit/runtime/api/lx_object.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/arg_list.h"
#include "toolkit/runtime/arg_parsers.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/scene/animation_services.h"
#include "toolkit/scene/channel_record.h"
#include "toolkit/scene/child_list.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/instance_api.h"
#include "toolkit/scene/instance_services.h"
#include "toolkit/scene/option_loop.h"
#include "toolkit/scene/render_params.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"

namespace {

// Answers questions about one named instance by writing results to addresses that the caller
// passes in the argument list. Lx_Inquire_Instance finds the node and runs an Instance_Inquiry
// over the list; option() answers single values itself and sends block keywords to members that
// loop over entries. Results are written as the words are read, so those before a failing word
// have already been delivered. Keywords, result addresses and index values come from one shared
// list and must be consumed in argument order.
constexpr const char* kCaller = "Lx_Inquire_Instance()";

class Instance_Inquiry : public LX_Option_Loop {
 public:
  Instance_Inquiry(Comm_Type* node, LX_Arg_List& list)
      : LX_Option_Loop(kCaller, list), node_(node), rec_(LX_Instance_Of(node)) {}

 private:
  // rec_ is the payload of node_. option() reads rec_->attributes for every keyword, so that
  // record must exist whatever is asked.
  Comm_Type* node_;
  LX_Instance_Struct* rec_;

  int option(LdToken item) override {
    const std::int16_t flags = rec_->attributes->flags;
    int bad = 0;
    if (item == Lt_MASTEROBJECT) {
      // An instance without a master object answers a null name, not an error.
      bad = put<const char*>(item, rec_->master ? rec_->master->name : nullptr);
    } else if (item == Lt_SURFACELINK) {
      // Null means that the instance has no surface of its own; an inherited one is not looked up.
      bad = put<const char*>(item, rec_->surface ? rec_->surface->name : nullptr);
    } else if (item == Lt_PARENT) {
      return parent(item);
    } else if (item == Lt_NUMCHILDREN) {
      bad = put(item, static_cast<std::int32_t>(LX_Child_Count(node_)));
    } else if (item == Lt_CHILDINSTANCE) {
      // The index counts from zero. With children A, B and C, index 1 takes one step and answers
      // B, while index 3 runs off the list and answers a null name. The list holds link nodes, and
      // the child itself is the payload of its link.
      std::int32_t n = 0;
      if (LX_Parse_Pos_Long(kCaller, list_.next(), &n, item)) return kFailed;
      const Comm_Type* link = node_->children;
      for (; link && n > 0; --n) link = link->next;
      const auto* child = link ? static_cast<const Comm_Type*>(link->payload) : nullptr;
      bad = put<const char*>(item, child ? child->name : nullptr);
    } else if (item == Lt_MATRIX) {
      // The stored form is converted back into a local copy, so the node's matrix is not altered.
      // A node without a matrix answers identity.
      LdMatrix m;
      if (node_->matrix)
        LX_Matrix_Unconvert(node_->matrix, &m);
      else
        Lx_Matrix_Identity(&m);
      bad = put(item, m);
    } else if (item == Lt_LOCALAXES) {
      // Hands out the address of the record's own axes, so the caller sees the live data and must
      // not free it.
      bad = put<LdAxes*>(item, rec_->axes);
    } else if (item == Lt_CULLINGOVERRIDE) {
      bad = put<LdToken>(item, Convert_CullingType_To_LdToken(rec_->attributes->culling_override));
    } else if (item == Lt_CASTSSHADOWS) {
      bad = put_enabled(item, flags & LX_ATTR_CASTS_SHADOWS);
    } else if (item == Lt_SHADOWED) {
      bad = put_enabled(item, flags & LX_ATTR_SHADOWED);
    } else if (item == Lt_HIDDEN) {
      bad = put_enabled(item, flags & LX_ATTR_HIDDEN);
    } else if (item == Lt_INHERITHIDDENFLAG) {
      bad = put_enabled(item, flags & LX_ATTR_INHERIT_HIDDEN);
    } else if (item == Lt_OPENED) {
      bad = put_enabled(item, rec_->opened);
    } else if (item == Lt_ANIMCHANOPENED) {
      bad = put_enabled(item, rec_->channels_opened);
    } else if (item == Lt_EULERORDER) {
      Comm_Type* euler = nullptr;
      Lv_Scene_Animation_Seam.find_channel(&euler, rec_->anim_channels, Lt_EULERROTATE);
      // -1 tells the caller that the instance has no Euler rotation channel.
      bad = put<std::int32_t>(item, euler ? LX_Channel_Of(euler)->euler_order : -1);
    } else if (item == Lt_LIGHTOVERRIDE) {
      return light_override(item);
    } else if (item == Lt_ANIMCHAN) {
      return channels(item);
    } else if (item == Lt_AREALIGHTEMITTER) {
      return emitter(item);
    } else if (item == Lt_RADIOSITYRECEPTOR) {
      return receptor(item);
    } else if (item == Lt_AUTOCUBENVMAP || item == Lt_AUTOREFLECTMAP) {
      return automatic_map(item);
    } else {
      return LX_ShowError_And_SkiptoNext(kCaller, item, list_) ? kFailed : kMore;
    }
    return bad ? kFailed : after(item);
  }

  // Takes two result addresses, first for the parent's kind and then for its name. Both are
  // fetched before either is written, so a missing second address leaves the first result
  // untouched.
  int parent(LdToken item) {
    void* kind_at = LX_Get_Inquiry_Data_Ptr(kCaller, item, list_);
    if (!kind_at) return kFailed;
    void* name_at = LX_Get_Inquiry_Data_Ptr(kCaller, item, list_);
    if (!name_at) return kFailed;
    LdToken kind = nullptr;
    const char* name = nullptr;
    // Only an attached instance (state 1) has a parent to look for. Otherwise both results stay
    // null and the inquiry succeeds.
    if (node_->state == 1) {
      const Comm_Type* p = search_for_parent(node_);
      // An attached instance whose parent cannot be found is reported as an error, not answered as
      // top-level.
      if (!p) {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_FIND_PARENT_OF_INST", kCaller, node_->name);
        return kFailed;
      }
      // State -1 marks an object node, so any other state means that the parent is an instance.
      kind = p->state == -1 ? Lt_OBJECT : Lt_INSTANCE;
      name = p->name;
    }
    std::memcpy(kind_at, &kind, sizeof kind);
    // The pointer to the parent's own name is written, not a copy of the text.
    std::memcpy(name_at, &name, sizeof name);
    return after(item);
  }

  int light_override(LdToken item) {
    const void* name = nullptr;
    if (LX_Parse_Ptr(kCaller, list_.next(), &name, item)) return kFailed;
    const char* light = static_cast<const char*>(name);
    // The light itself must exist, besides being named in an override.
    if (!LX_Check_Name(kCaller, light, 0) || !find_light(light)) return kFailed;
    const LX_Light_Override* o = LX_Instance_Light_Override(node_, light);
    // With no override there are no values to answer: the report is only a warning, but the call
    // still ends as failed.
    if (!o) {
      Lx_Report_Error(LX_WARNING, "ERR_FIND_LIGHTOVERRIDE", kCaller, light, node_->name);
      return kFailed;
    }
    for (;;) {
      LdToken e = nullptr;
      const int step = next_entry(item, &e, {Lt_DIFFUSE, Lt_SPECULAR, Lt_ILLUMINATION});
      if (step != kEntry) return step;
      const std::int16_t on = e == Lt_DIFFUSE ? o->diffuse : e == Lt_SPECULAR ? o->specular : o->illumination;
      if (put_enabled(e, on)) return kFailed;
    }
  }

  // Channel inquiries; a keyword after the count's result address other
  // than Lt_ONLYKFCTRLRS is the next entry.
  int channels(LdToken item) {
    // Holds a word read too early. After Lt_NUMACTIVECHANNELS and its address, one more word is
    // taken to look for Lt_ONLYKFCTRLRS. If it is Lt_GETCHANNELID instead, it is kept here and
    // becomes w in the next round; an end or a separator is carried over in the same way.
    const void* pending = nullptr;
    bool has_pending = false;
    for (;;) {
      const void* w = has_pending ? pending : list_.next();
      has_pending = false;
      if (is_end(w)) return kEnd;
      if (is_sep(w)) return kMore;
      LdToken e = nullptr;
      if (LX_Parse_Token_List(kCaller, w, item, &e, {Lt_GETCHANNELID, Lt_GETCHANNELNAME, Lt_NUMACTIVECHANNELS}))
        return kFailed;
      if (e != Lt_NUMACTIVECHANNELS) {
        if (LX_Parse_AnimChan_Inquire_Pointers(kCaller, list_, e, &rec_->anim_channels, node_, Lt_INSTANCE,
                                               nullptr))
          return kFailed;
        continue;
      }
      void* at = LX_Get_Inquiry_Data_Ptr(kCaller, e, list_);
      if (!at) return kFailed;
      const void* next = list_.next();
      // LX_Is_Token comes first because the word may be the end or a separator, and only a token
      // may be compared as one.
      const bool keyframed_only = LX_Is_Token(next) && static_cast<LdToken>(next) == Lt_ONLYKFCTRLRS;
      if (!keyframed_only) {
        pending = next;
        has_pending = true;
      }
      std::int32_t count = 0;
      // The second argument is 1 when Lt_ONLYKFCTRLRS was given and 0 otherwise.
      Lv_Scene_Animation_Seam.count_active_channels(&count, keyframed_only ? 1 : 0, rec_->anim_channels);
      std::memcpy(at, &count, sizeof count);
    }
  }

  // Mirrors the entries of the Lx_Instance emitter block, with a result address after each
  // keyword. Lt_ENABLED answers Lt_ON or Lt_OFF, while the random-direction switch goes through
  // put_enabled. The sample count is stored in 16 bits and widened, so the caller must supply room
  // for 32.
  int emitter(LdToken item) {
    for (;;) {
      LdToken e = nullptr;
      const int step = next_entry(item, &e,
                                  {Lt_COLOR, Lt_CUTOFF, Lt_DELTA, Lt_DISTANCE, Lt_INTENSITY, Lt_DECAY, Lt_DROPOFF,
                                   Lt_NUMSAMPLINGLOCATIONSONEMITTER, Lt_ENABLED, Lt_RANDOMDIRECTION, Lt_SHADOWTYPE});
      if (step != kEntry) return step;
      int bad;
      if (e == Lt_COLOR)
        bad = put_colour(e, rec_->emitter_colour);
      else if (e == Lt_CUTOFF)
        bad = put(e, rec_->emitter_cutoff);
      else if (e == Lt_DELTA)
        bad = put(e, rec_->emitter_delta);
      else if (e == Lt_DISTANCE)
        bad = put(e, rec_->emitter_distance);
      else if (e == Lt_INTENSITY)
        bad = put(e, rec_->emitter_intensity);
      else if (e == Lt_DECAY)
        bad = put<std::int32_t>(e, rec_->emitter_decay);
      else if (e == Lt_DROPOFF)
        bad = put<std::int32_t>(e, rec_->emitter_dropoff);
      else if (e == Lt_NUMSAMPLINGLOCATIONSONEMITTER)
        bad = put<std::int32_t>(e, rec_->emitter_samples);
      else if (e == Lt_ENABLED)
        bad = put<LdToken>(e, rec_->emitter_enabled ? Lt_ON : Lt_OFF);
      else if (e == Lt_RANDOMDIRECTION)
        bad = put_enabled(e, rec_->emitter_short[LX_EMITTER_RANDOM_DIRECTION]);
      else
        bad = put<LdToken>(e, LX_Shadow_Type_Token(rec_->emitter_shadow_type, Lt_SHADOWMAP));
      if (bad) return kFailed;
    }
  }

  // Works like emitter(), with the count again widened to 32 bits. A shadow code missing from the
  // table answers Lt_RAYTRACE here, where the emitter answers Lt_SHADOWMAP; code 271 gives Lt_OFF
  // in both.
  int receptor(LdToken item) {
    for (;;) {
      LdToken e = nullptr;
      const int step = next_entry(item, &e,
                                  {Lt_ENABLED, Lt_CAPCYLINDER, Lt_DOUBLESIDED, Lt_FLIPNORMALS, Lt_RANDOMANGLE,
                                   Lt_RANDOMDIRECTION, Lt_GENERATEDLIGHTSSHADOWTYPE, Lt_GENERATEDLIGHTSCUTOFF,
                                   Lt_GENERATEDLIGHTSDELTA, Lt_GENERATEDLIGHTSDISTANCE, Lt_NUMRECEPTORS});
      if (step != kEntry) return step;
      int bad;
      if (e == Lt_ENABLED)
        bad = put<LdToken>(e, rec_->receptor_enabled ? Lt_ON : Lt_OFF);
      else if (e == Lt_CAPCYLINDER)
        bad = put_enabled(e, rec_->receptor_cap_cylinder);
      else if (e == Lt_DOUBLESIDED)
        bad = put_enabled(e, rec_->receptor_double_sided);
      else if (e == Lt_FLIPNORMALS)
        bad = put_enabled(e, rec_->receptor_flip_normals);
      else if (e == Lt_RANDOMANGLE)
        bad = put_enabled(e, rec_->receptor_random_angle);
      else if (e == Lt_RANDOMDIRECTION)
        bad = put_enabled(e, rec_->receptor_random_direction);
      else if (e == Lt_GENERATEDLIGHTSSHADOWTYPE)
        bad = put<LdToken>(e, LX_Shadow_Type_Token(rec_->generated_shadow_type, Lt_RAYTRACE));
      else if (e == Lt_GENERATEDLIGHTSCUTOFF)
        bad = put(e, rec_->generated_cutoff);
      else if (e == Lt_GENERATEDLIGHTSDELTA)
        bad = put(e, rec_->generated_delta);
      else if (e == Lt_GENERATEDLIGHTSDISTANCE)
        bad = put(e, rec_->generated_distance);
      else
        bad = put<std::int32_t>(e, rec_->receptor_count);
      if (bad) return kFailed;
    }
  }

  int automatic_map(LdToken item) {
    const bool cubical = item == Lt_AUTOCUBENVMAP;
    LX_Instance_Attributes* a = rec_->attributes;
    // Even an inquiry makes the record when it is null, so that the default values can be read
    // from it like any others. This has to happen before the lines below read through the pointer.
    if (cubical && !a->cubenvmap) Init_AutoCubEnvMap_Attributes(node_);
    if (!cubical && !a->reflectmap) Init_AutoReflectMap_Attributes(node_);
    const std::int16_t use_global = cubical ? a->cubenvmap->use_global_values : a->reflectmap->use_global_values;
    const LX_AutoEnvMap_Common_Params* params = cubical ? &a->cubenvmap->params : &a->reflectmap->params;
    for (;;) {
      const void* w = list_.next();
      if (is_end(w)) return kEnd;
      if (is_sep(w)) return kMore;
      const LdToken e = LX_Lookup_Token(kCaller, w);
      if (!e) return kFailed;
      // The offset exists only in the cubical record; for a reflection map the keyword goes on to
      // the common reader.
      if (cubical && e == Lt_ORIGINOFFSET) {
        void* at = LX_Get_Inquiry_Data_Ptr(kCaller, e, list_);
        if (!at) return kFailed;
        LX_Retrieve_Vector(at, &a->cubenvmap->origin_offset);
        continue;
      }
      if (e == Lt_USEGLOBALVALUES) {
        if (put_enabled(e, use_global)) return kFailed;
        continue;
      }
      // The cubical map's disabled instances are not answered here.
      if (cubical && e == Lt_DISABLEDINSTANCE) {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_BAD_TOKEN2", kCaller, LX_Token_Text(e));
        return kFailed;
      }
      const void* last = nullptr;
      const int r = LX_Retrieve_Common_AutoEnvMap_Params(e, params, nullptr, list_, &last);
      if (r == LX_AUTOMAP_FAILED) return kFailed;
      // The common reader has already taken the word that closed the block, so the next step is
      // decided from last and not from a fresh read.
      if (r == LX_AUTOMAP_BLOCK_CLOSED) return LX_Automap_Block_Closed(kCaller, item, last, list_);
    }
  }
};

}  // namespace

int Lx_Inquire_Instance(const char* name, ...) {
  LX_Init_Lx_Function(kCaller);
  // A bad or unknown name returns before va_start, so no result address is touched and no va_end
  // is due.
  if (!LX_Check_Name(kCaller, name, 0)) return 1;
  Comm_Type* node = find_instance(name);
  if (!node) return 1;
  va_list ap;
  va_start(ap, name);
  LX_Arg_List list(ap);
  const int status = Instance_Inquiry(node, list).run();
  va_end(ap);
  return status;
}
