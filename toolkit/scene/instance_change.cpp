// Lx_Instance: changes to an instance's attributes: shadow and hidden
// flags, culling override, opened flags, local axes, matrix reset or
// replacement, light
// overrides, animation channels, area-light emitter and radiosity receptor
// settings, and its automatic environment and reflection maps.
#include <cstdarg>
#include <cstring>
#include <initializer_list>
#include <limits>

#include "toolkit/runtime/api/lx_object.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/arg_list.h"
#include "toolkit/runtime/arg_parsers.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/scene/animation_services.h"
#include "toolkit/scene/channel_record.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/instance_api.h"
#include "toolkit/scene/instance_services.h"
#include "toolkit/scene/option_loop.h"
#include "toolkit/scene/render_params.h"
#include "toolkit/scene/scene_record.h"

namespace {

// Applies changes to one named instance from a variable argument list of keywords and values.
// Lx_Instance finds the node and gives it, with the list, to an Instance_Change, whose run() feeds
// keywords to option(). That method makes a simple change itself or passes on to a member that
// reads a nested block of entries. They all take words from the same list, so the order of the
// list_.next() calls must match the order of the arguments. Their answers kMore, kEnd and kFailed
// steer the loop. Values are stored as they are read, so a failure part-way keeps the changes
// already made.
constexpr const char* kCaller = "Lx_Instance()";
// Bit that flag() sets in curr_scene->change_flags when a hidden bit is written; the two shadow
// flags do not raise it.
constexpr std::uint32_t kHiddenChanged = 0x8000;

// Caps at 32767, so a sampling count of 40000 is stored as 32767 instead of wrapping in the 16-bit
// field. Only the upper side is capped, because the callers pass counts accepted by
// LX_Parse_Pos_NZ_Long.
std::int16_t to_short(std::int32_t v) {
  return static_cast<std::int16_t>(v > std::numeric_limits<std::int16_t>::max() ? std::numeric_limits<std::int16_t>::max()
                                                                                 : v);
}

class Instance_Change : public LX_Option_Loop {
 public:
  Instance_Change(Comm_Type* node, LX_Arg_List& list)
      : LX_Option_Loop(kCaller, list), node_(node), rec_(LX_Instance_Of(node)) {}

 private:
  // Both members describe the same instance: rec_ is the payload of node_. The methods use
  // rec_->attributes without a null test, so the node must already carry that record.
  Comm_Type* node_;
  LX_Instance_Struct* rec_;

  // Sets or clears one attribute bit and leaves the others alone. The switch is parsed into a
  // local first, so a failed parse does not touch the flags. With flags at 3, switching bit 4 on
  // gives 7, and then switching bit 1 off gives 6.
  int flag(LdToken item, std::int16_t bit) {
    std::int16_t on = 0;
    if (LX_Parse_Enabled_OnOff(kCaller, &on, item, list_)) return kFailed;
    std::int16_t& flags = rec_->attributes->flags;
    flags = static_cast<std::int16_t>(on ? flags | bit : flags & ~bit);
    // Raised whenever either hidden bit is written, even if its value stays the same.
    if (bit == LX_ATTR_HIDDEN || bit == LX_ATTR_INHERIT_HIDDEN) curr_scene->change_flags |= kHiddenChanged;
    return after(item);
  }

  // Handles one top-level keyword. Branches that take plain values finish with after(item), which
  // deals with the word behind them; the block members work through their own entries and return
  // the step that ended the block.
  int option(LdToken item) override {
    if (item == Lt_CASTSSHADOWS) return flag(item, LX_ATTR_CASTS_SHADOWS);
    if (item == Lt_SHADOWED) return flag(item, LX_ATTR_SHADOWED);
    if (item == Lt_HIDDEN) return flag(item, LX_ATTR_HIDDEN);
    if (item == Lt_INHERITHIDDENFLAG) return flag(item, LX_ATTR_INHERIT_HIDDEN);
    if (item == Lt_CULLINGOVERRIDE) {
      LdToken culling = nullptr;
      if (LX_Parse_Token_List(kCaller, list_.next(), item, &culling, {Lt_DISABLED, Lt_BACK, Lt_FRONT, Lt_OFF}))
        return kFailed;
      rec_->attributes->culling_override = Convert_CullingType_To_Short(culling);
      return after(item);
    }
    if (item == Lt_OPENED || item == Lt_ANIMCHANOPENED) {
      std::int16_t on = 0;
      if (LX_Parse_Enabled_OnOff(kCaller, &on, item, list_)) return kFailed;
      (item == Lt_OPENED ? rec_->opened : rec_->channels_opened) = on;
      return after(item);
    }
    if (item == Lt_LOCALAXES) {
      const void* axes = nullptr;
      if (LX_Parse_Raw_Address(kCaller, list_, list_.next(), &axes, item)) return kFailed;
      // The axes are copied into the record's own storage, so the caller keeps ownership of the
      // memory it passed.
      std::memcpy(rec_->axes, axes, sizeof(LdAxes));
      return after(item);
    }
    if (item == Lt_RESETMATRIX) {
      // An instance without a matrix has nothing to reset and stays without one;
      // Lx_Inquire_Instance answers identity for it.
      if (node_->matrix) make_identity(node_->matrix);
      return after(item);
    }
    if (item == Lt_MATRIX) return matrix(item);
    if (item == Lt_LIGHTOVERRIDE) return light_override(item);
    if (item == Lt_ANIMCHAN) return channel(item);
    if (item == Lt_REPLACECHANNELS) {
      LdToken form = nullptr;
      if (LX_Parse_Token_List(kCaller, list_.next(), item, &form, {Lt_EULERROTATE, Lt_QUATROTATE})) return kFailed;
      Lv_Scene_Animation_Seam.replace_channels(node_, form);
      return after(item);
    }
    if (item == Lt_EULERORDER) {
      // The order is read before the channel is looked up, so its word is consumed even when there
      // is no Euler rotation channel. In that case the value is dropped and the call goes on
      // without an error.
      std::int32_t order = 0;
      if (LX_Parse_Pos_Long(kCaller, list_.next(), &order, item)) return kFailed;
      Comm_Type* euler = nullptr;
      Lv_Scene_Animation_Seam.find_channel(&euler, rec_->anim_channels, Lt_EULERROTATE);
      if (euler) LX_Channel_Of(euler)->euler_order = order;
      return after(item);
    }
    if (item == Lt_MOVEALLCHANNELS) return move_channels(item);
    if (item == Lt_AREALIGHTEMITTER) return emitter(item);
    if (item == Lt_RADIOSITYRECEPTOR) return receptor(item);
    if (item == Lt_AUTOCUBENVMAP || item == Lt_AUTOREFLECTMAP) return automatic_map(item);
    // An unknown keyword is reported and the list is moved on to the next option; the call fails
    // only if that skip answers nonzero.
    return LX_ShowError_And_SkiptoNext(kCaller, item, list_) ? kFailed : kMore;
  }

  // The instance's own matrix replaced by the given one (16 floats row by
  // row, row vectors, translation in the last row).
  int matrix(LdToken item) {
    const void* value = nullptr;
    if (LX_Parse_Ptr(kCaller, list_.next(), &value, item)) return kFailed;
    LdMatrix given;
    std::memcpy(&given, value, sizeof given);
    // The matrix is allocated the first time one is given and reused afterwards. This comes after
    // the parse, so a bad argument leaves a node without a matrix as it was.
    if (!node_->matrix) node_->matrix = static_cast<LdMatrix*>(LX_Alloc_Mem(kCaller, 1, 0, sizeof(LdMatrix)));
    LX_Matrix_Convert(&given, node_->matrix);
    return after(item);
  }

  // Reads the light's name, then any number of channel and switch pairs for it. Each pair takes
  // effect before the next one is read.
  int light_override(LdToken item) {
    const void* word = list_.next();
    const void* name = nullptr;
    if (LX_Parse_Ptr(kCaller, word, &name, item)) return kFailed;
    const char* light = static_cast<const char*>(name);
    if (!LX_Check_Name(kCaller, light, 0)) return kFailed;
    for (;;) {
      LdToken entry = nullptr;
      const int step = next_entry(item, &entry, {Lt_DIFFUSE, Lt_SPECULAR, Lt_ILLUMINATION});
      if (step != kEntry) return step;
      std::int16_t on = 0;
      if (LX_Parse_Enabled_OnOff(kCaller, &on, entry, list_)) return kFailed;
      // next_entry accepts just the three listed words, so the last case can only be
      // Lt_ILLUMINATION.
      const std::int16_t code = entry == Lt_DIFFUSE    ? LX_CODE_DIFFUSE
                                : entry == Lt_SPECULAR ? LX_CODE_SPECULAR
                                                       : LX_CODE_ILLUMINATION;
      // Switching a channel on only changes an override that exists.
      if (on && !LX_Instance_Light_Override(node_, light)) continue;
      change_disabled_light(node_, light, code, on);
    }
  }

  // Picks a channel of the animation tree and then carries out the entries that follow; without
  // Lt_REMOVE nothing is changed.
  int channel(LdToken item) {
    Comm_Type* selected = LX_Parse_AnimChan_Pointers(kCaller, list_);
    if (!selected) return kFailed;
    for (;;) {
      LdToken entry = nullptr;
      const int step = next_entry(item, &entry, {Lt_REMOVE});
      if (step != kEntry) return step;
      if (selected && remove_channel(selected)) return kFailed;
      selected = nullptr;  // removed once; a second Lt_REMOVE has nothing left
    }
  }

  // The channel and its descendants leave the chain that holds them.
  int remove_channel(Comm_Type* channel) {
    // The head of the chain depends on the parent: the children of a parent channel, or
    // anim_channels of a parent instance. The seam needs the address of that head so that removing
    // the first node can update it.
    LX_AnimChannel_Struct* ch = LX_Channel_Of(channel);
    Comm_Type** chain = nullptr;
    if (ch->parent_kind == Lt_ANIMCHAN && ch->parent)
      chain = &static_cast<Comm_Type*>(ch->parent)->children;
    else if (ch->parent_kind == Lt_INSTANCE && ch->parent)
      chain = &LX_Instance_Of(static_cast<Comm_Type*>(ch->parent))->anim_channels;
    // A channel with no parent, or with another kind of parent, is in no chain known here. It is
    // reported before anything is deleted.
    if (!chain) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_BAD_CHANNELID", kCaller);
      return 1;
    }
    // Descendants go first, while channel->children can still be reached.
    Lv_Scene_Animation_Seam.delete_channel_nodes(&channel->children);
    Lv_Scene_Animation_Seam.delete_channel_node(channel, chain);
    return 0;
  }

  int move_channels(LdToken item) {
    const void* w = list_.next();
    // The list may end right after the keyword; then nothing is moved and the call ends normally.
    if (is_end(w)) return kEnd;
    if (LX_Check_Against_Expected_Token(kCaller, Lt_INSTANCE, w)) return kFailed;
    const void* name = nullptr;
    if (LX_Parse_Ptr(kCaller, list_.next(), &name, item)) return kFailed;
    if (!LX_Check_Name(kCaller, static_cast<const char*>(name), 0)) return kFailed;
    // The target must be an existing instance; otherwise no channel is moved.
    Comm_Type* target = find_instance(static_cast<const char*>(name));
    if (!target) return kFailed;
    Lv_Scene_Animation_Seam.move_channels(node_, target);
    return after(item);
  }

  // Shared by the cutoff, delta and distance entries of both blocks. Emitter intensity does not
  // use it and goes through LX_Parse_Float.
  int non_negative_float(LdToken entry, float* out) { return LX_Parse_Pos_Float(kCaller, list_.next(), out, entry); }

  int emitter(LdToken item) {
    for (;;) {
      LdToken e = nullptr;
      const int step = next_entry(item, &e,
                                  {Lt_COLOR, Lt_CUTOFF, Lt_DELTA, Lt_DISTANCE, Lt_INTENSITY, Lt_DECAY, Lt_DROPOFF,
                                   Lt_NUMSAMPLINGLOCATIONSONEMITTER, Lt_ENABLED, Lt_RANDOMDIRECTION, Lt_SHADOWTYPE});
      if (step != kEntry) return step;
      int bad = 0;
      std::int32_t n = 0;
      if (e == Lt_COLOR) {
        std::int16_t model = 0;
        // The colour model is read first because it tells LX_Parse_Color how to read the value.
        // The || stops after a bad model, so the colour word is then not taken from the list.
        bad = LX_Parse_Color_Type(kCaller, list_.next(), e, &model) ||
              LX_Parse_Color(kCaller, list_.next(), &rec_->emitter_colour, model, e);
      } else if (e == Lt_CUTOFF) {
        bad = non_negative_float(e, &rec_->emitter_cutoff);
      } else if (e == Lt_DELTA) {
        bad = non_negative_float(e, &rec_->emitter_delta);
      } else if (e == Lt_DISTANCE) {
        bad = non_negative_float(e, &rec_->emitter_distance);
      } else if (e == Lt_INTENSITY) {
        bad = LX_Parse_Float(kCaller, list_.next(), &rec_->emitter_intensity, e);
      } else if (e == Lt_DECAY) {
        bad = LX_Parse_Pos_Long(kCaller, list_.next(), &rec_->emitter_decay, e);
      } else if (e == Lt_DROPOFF) {
        bad = LX_Parse_Pos_NZ_Long(kCaller, list_.next(), &rec_->emitter_dropoff, e);
      } else if (e == Lt_NUMSAMPLINGLOCATIONSONEMITTER) {
        // Parsed as 32 bits into n and narrowed only on success, so a bad count leaves the stored
        // one unchanged.
        bad = LX_Parse_Pos_NZ_Long(kCaller, list_.next(), &n, e);
        if (!bad) rec_->emitter_samples = to_short(n);
      } else if (e == Lt_ENABLED) {
        bad = LX_Parse_OnOff(kCaller, list_.next(), &rec_->emitter_enabled, e);
      } else if (e == Lt_RANDOMDIRECTION) {
        bad = LX_Parse_Enabled_OnOff(kCaller, &rec_->emitter_short[LX_EMITTER_RANDOM_DIRECTION], e, list_);
      } else {
        // Lt_SHADOWTYPE is the only listed word left. The token is stored as a number, for example
        // 843 for Lt_CENTROID.
        LdToken type = nullptr;
        bad = LX_Parse_Token_List(kCaller, list_.next(), e, &type, {Lt_OFF, Lt_CENTROID, Lt_SHADOWMAP, Lt_RAYTRACE});
        if (!bad) rec_->emitter_shadow_type = LX_Shadow_Type_Code(type);
      }
      if (bad) return kFailed;
    }
  }

  int receptor(LdToken item) {
    for (;;) {
      LdToken e = nullptr;
      const int step = next_entry(item, &e,
                                  {Lt_ENABLED, Lt_CAPCYLINDER, Lt_DOUBLESIDED, Lt_FLIPNORMALS, Lt_RANDOMANGLE,
                                   Lt_RANDOMDIRECTION, Lt_GENERATEDLIGHTSSHADOWTYPE, Lt_GENERATEDLIGHTSCUTOFF,
                                   Lt_GENERATEDLIGHTSDELTA, Lt_GENERATEDLIGHTSDISTANCE, Lt_NUMRECEPTORS});
      if (step != kEntry) return step;
      int bad = 0;
      std::int32_t n = 0;
      if (e == Lt_ENABLED) {
        bad = LX_Parse_OnOff(kCaller, list_.next(), &rec_->receptor_enabled, e);
      } else if (e == Lt_CAPCYLINDER) {
        bad = LX_Parse_Enabled_OnOff(kCaller, &rec_->receptor_cap_cylinder, e, list_);
      } else if (e == Lt_DOUBLESIDED) {
        bad = LX_Parse_Enabled_OnOff(kCaller, &rec_->receptor_double_sided, e, list_);
      } else if (e == Lt_FLIPNORMALS) {
        bad = LX_Parse_Enabled_OnOff(kCaller, &rec_->receptor_flip_normals, e, list_);
      } else if (e == Lt_RANDOMANGLE) {
        bad = LX_Parse_Enabled_OnOff(kCaller, &rec_->receptor_random_angle, e, list_);
      } else if (e == Lt_RANDOMDIRECTION) {
        bad = LX_Parse_Enabled_OnOff(kCaller, &rec_->receptor_random_direction, e, list_);
      } else if (e == Lt_GENERATEDLIGHTSSHADOWTYPE) {
        // Lt_CENTROID is not accepted here, unlike in the emitter block, so the codes stored are
        // 271, 487 or 808.
        LdToken type = nullptr;
        bad = LX_Parse_Token_List(kCaller, list_.next(), e, &type, {Lt_OFF, Lt_SHADOWMAP, Lt_RAYTRACE});
        if (!bad) rec_->generated_shadow_type = LX_Shadow_Type_Code(type);
      } else if (e == Lt_GENERATEDLIGHTSCUTOFF) {
        bad = non_negative_float(e, &rec_->generated_cutoff);
      } else if (e == Lt_GENERATEDLIGHTSDELTA) {
        bad = non_negative_float(e, &rec_->generated_delta);
      } else if (e == Lt_GENERATEDLIGHTSDISTANCE) {
        bad = non_negative_float(e, &rec_->generated_distance);
      } else {
        bad = LX_Parse_Pos_NZ_Long(kCaller, list_.next(), &n, e);
        if (!bad) rec_->receptor_count = to_short(n);
      }
      if (bad) return kFailed;
    }
  }

  int automatic_map(LdToken item) {
    const bool cubical = item == Lt_AUTOCUBENVMAP;
    LX_Instance_Attributes* a = rec_->attributes;
    // A null record stands for default values not made yet. It has to be made before the pointers
    // below are taken, since they point into it.
    if (cubical && !a->cubenvmap) Init_AutoCubEnvMap_Attributes(node_);
    if (!cubical && !a->reflectmap) Init_AutoReflectMap_Attributes(node_);
    std::int16_t* use_global = cubical ? &a->cubenvmap->use_global_values : &a->reflectmap->use_global_values;
    LX_AutoEnvMap_Common_Params* params = cubical ? &a->cubenvmap->params : &a->reflectmap->params;
    LX_Disabled_Instance** disabled = cubical ? &a->cubenvmap->disabled : &a->reflectmap->disabled;
    // The loop reads words itself instead of using next_entry, because most keywords belong to the
    // parser shared by both kinds of map, and that parser may also consume the word that ends the
    // block.
    for (;;) {
      const void* w = list_.next();
      if (is_end(w)) return kEnd;
      if (is_sep(w)) return kMore;
      const LdToken e = LX_Lookup_Token(kCaller, w);
      if (!e) return kFailed;
      // Only the cubical map has an origin offset; for a reflection map the word goes on to the
      // common parser.
      if (cubical && e == Lt_ORIGINOFFSET) {
        if (LX_Parse_Vector(kCaller, list_.next(), &a->cubenvmap->origin_offset, e)) return kFailed;
        continue;
      }
      if (e == Lt_USEGLOBALVALUES) {
        if (LX_Parse_Enabled_OnOff(kCaller, use_global, e, list_)) return kFailed;
        continue;
      }
      const void* last = nullptr;
      const int r = LX_Parse_Common_AutoEnvMap_Params(e, disabled, node_->name, params, item, list_, &last);
      if (r == LX_AUTOMAP_FAILED) return kFailed;
      // last holds the word that closed the block. It has already left the list, so it is passed
      // on rather than read again.
      if (r == LX_AUTOMAP_BLOCK_CLOSED) return LX_Automap_Block_Closed(kCaller, item, last, list_);
    }
  }
};

}  // namespace

int Lx_Instance(const char* name, ...) {
  LX_Init_Lx_Function(kCaller);
  // The name and the node are checked before va_start, so these early returns need no va_end.
  if (!LX_Check_Name(kCaller, name, 0)) return 1;
  Comm_Type* node = find_instance(name);
  if (!node) return 1;
  va_list ap;
  va_start(ap, name);
  LX_Arg_List list(ap);
  const int status = Instance_Change(node, list).run();
  va_end(ap);
  return status;
}
