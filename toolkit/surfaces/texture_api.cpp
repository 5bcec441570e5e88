// Lx_Texture: a texture defined or changed from one token list. Everything
// is gathered into a working copy of the record and handed to
// update_texture_node at the end, so that a call failing on the way leaves
// the texture as it was. A colour map named in the list is loaded at once
// but bound only when the call succeeds.
#include <cstdarg>
#include <cstdint>
#include <cstring>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_texture.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/arg_list.h"
#include "toolkit/runtime/arg_parsers.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/runtime/unique_name.h"
#include "toolkit/scene/option_loop.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/surfaces/colour_maps.h"
#include "toolkit/surfaces/image_nodes.h"
#include "toolkit/surfaces/snapshot.h"
#include "toolkit/surfaces/texture_images.h"
#include "toolkit/surfaces/textures.h"

namespace {

// Turns one option list into a new or changed texture. Lx_Texture wraps its variable arguments in
// an LX_Arg_List, and LX_Texture_Command checks the name and kind and seeds a working record from
// the existing texture or from defaults. Texture_Editor then writes options straight into that
// record and keeps beside it what update_texture_node takes as separate arguments: file, folder,
// image type and procedural code. The colour map and a changed alpha source are dealt with last,
// on the texture looked up again by name, so they depend on the update having succeeded.
constexpr const char* kTextureCaller = "Lx_Texture()";

// The colour map a call names: loaded (one reference held) while the call
// runs, handed to the texture when it succeeds, released when it fails.
struct Pending_Colormap {
  // Tells "no colour map option" from the name "none": both leave map null, but only "none" sets
  // given, and only then does the command take the texture's map away.
  bool given = false;
  LdColorMap* map = nullptr;
  // True only while this struct holds a reference of its own, so drop() may be called at any time
  // and releases at most once.
  bool owned = false;

  void drop() {
    if (owned) LX_Release_Colormap(map);
    map = nullptr;
    owned = false;
  }
  // The last usable name in the list wins. A map that cannot be loaded leaves the state untouched
  // and does not fail the call.
  void bind(const char* name, LdColorMap* current) {
    if (std::strcmp(name, "none") == 0) {
      drop();
      given = true;
      return;
    }
    // The map to compare with is the one that would be in force now, pending or current. If the
    // texture has map A and the list names B and then A, the second name is compared with B, so A
    // is loaded again instead of being taken as unchanged.
    LdColorMap* shown = given ? map : current;
    if (shown && std::strcmp(name, LX_Colormap_Name(shown)) == 0) return;
    LdColorMap* loaded = nullptr;
    if (LX_Load_Colormap(name, &loaded)) return;  // the texture keeps its map
    // The new map is referenced before the pending one is released, so the order holds even if
    // both are the same map.
    LX_Add_Colormap_Reference(loaded);
    drop();
    map = loaded;
    owned = true;
    given = true;
  }
};

class Texture_Editor : public LX_Option_Loop {
 public:
  Texture_Editor(LdTexture* record, LX_Arg_List& list) : LX_Option_Loop(kTextureCaller, list), r_(record) {}

  std::int16_t enabled = 1;
  const char* file = nullptr;
  // Image and folder may come in either order, because both are only used once the whole list has
  // been read.
  const char* folder = "";  // where the file's name was read (Lt_FROM); "" the current folder
  int image_given = 0;
  std::int16_t image_type = 0;
  // Three states: LX_PROC_NOT_GIVEN when the list has no Lt_NAME, LX_PROC_NONE for the name "off",
  // otherwise the code found by LX_Lookup_Proc_Texture.
  std::int16_t procedural = LX_PROC_NOT_GIVEN;
  bool alpha_changed = false;
  Pending_Colormap colour_map;

 private:
  LdTexture* r_;

  // The parsers return nonzero on failure, which ends the loop as kFailed; on success after(t)
  // deals with what follows the option. The other small helpers keep to the same pattern.
  int on_off_pair(LdToken t, std::int16_t* out) {
    return LX_Parse_Enabled_OnOff(kTextureCaller, out, t, list_) ? kFailed : after(t);
  }
  int colour(LdToken t, LX_RGBA* out) {
    std::int16_t model = 0;
    if (LX_Parse_Color_Type(kTextureCaller, list_.next(), t, &model)) return kFailed;
    return LX_Parse_Color(kTextureCaller, list_.next(), out, model, t) ? kFailed : after(t);
  }
  int pos_float(LdToken t, float* out) { return LX_Parse_Pos_Float(kTextureCaller, list_.next(), out, t) ? kFailed : after(t); }

  // The choice rests on the record's kind, which LX_Texture_Command has settled before run(). An
  // option of the other kind, such as Lt_COLOR1 for an image, therefore ends up in the
  // unknown-option branch.
  int option(LdToken t) override {
    return r_->kind == LX_TEXTURE_IMAGE ? image_option(t) : procedural_option(t);
  }

  int image_option(LdToken t) {
    if (t == Lt_TEXTUREIMAGE) {
      LdToken type = nullptr;
      if (LX_Parse_Token_List(kTextureCaller, list_.next(), t, &type,
                              {Lt_TIFF, Lt_GIF, Lt_TARGA, Lt_FLIC, Lt_JPEG, Lt_BMP, Lt_IFF, Lt_SOFTPIC, Lt_SGIIMG,
                               Lt_PSD, Lt_EIIMG, Lt_DGPRLE, Lt_RASTER}))
        return kFailed;
      // Nothing is loaded here: the file, its type and the flag are only noted for
      // update_texture_node.
      if (LX_Parse_Filename(kTextureCaller, 0, list_.next(), &file, t)) return kFailed;
      image_given = 1;
      image_type = Convert_ImageFileType_To_Short(type);
      return after(t);
    }
    if (t == Lt_FROM) return LX_Parse_Filename(kTextureCaller, 1, list_.next(), &folder, t) ? kFailed : after(t);
    if (t == Lt_ANIMCHANOPENED) return on_off_pair(t, &r_->channels_opened);
    if (t == Lt_ALPHACHANSRC) return alpha_source(t);
    if (t == Lt_DISPLAYLISTCALLBACK) return display_list_callback(t);
    if (t == Lt_BDFSAVE) return on_off_pair(t, &r_->bdf_save);
    if (t == Lt_ENABLED) return LX_Parse_OnOff(kTextureCaller, list_.next(), &enabled, t) ? kFailed : after(t);
    if (t == Lt_FILTER) return filter(t);
    if (t == Lt_COMPUTEMAP) return on_off_pair(t, &r_->compute_map);
    if (t == Lt_CROPWINDOW) {
      const float* w = nullptr;
      if (LX_Parse_PtrToLdFloatArray(kTextureCaller, 4, 0, 1, list_.next(), &w, t)) return kFailed;
      update_texture_window(&r_->image_info, w[0], w[1], w[2], w[3]);
      return after(t);
    }
    if (t == Lt_MIPMAPBLUR) return pos_float(t, &r_->image_info.mipmap_blur);
    // The stamp belongs to the image node, which the working copy merely points to, so this acts
    // at once and on the image the texture had before the call, not on a file named in the same
    // list. Without an image the option is accepted and does nothing.
    if (t == Lt_POSTAGESTAMP) {
      LdToken what = nullptr;
      if (LX_Parse_Token_List(kTextureCaller, list_.next(), t, &what, {Lt_CREATE, Lt_REMOVE})) return kFailed;
      if (LX_Image_Node* node = r_->image_info.image) {
        if (what == Lt_CREATE) {
          Create_PostageStamp_Image(node);
        } else {
          node->stamp_wanted = 0;
          if (node->postage_stamp) Free_SnapShotImage_Info(&node->postage_stamp);
        }
      }
      return after(t);
    }
    if (t == Lt_WRAPU) return on_off_pair(t, &r_->image_info.wrap_u);
    if (t == Lt_WRAPV) return on_off_pair(t, &r_->image_info.wrap_v);
    // An unknown option is reported and skipped, and the call goes on; it fails only if the
    // skipping does.
    return LX_ShowError_And_SkiptoNext(kTextureCaller, t, list_) ? kFailed : kMore;
  }

  int filter(LdToken t) {
    LdToken f = nullptr;
    if (LX_Parse_Token_List(kTextureCaller, list_.next(), t, &f, {Lt_POINTSAMPLE, Lt_BILINEAR, Lt_MIPMAP, Lt_EWA}))
      return kFailed;
    LdTextureImageInfo& info = r_->image_info;
    info.filter = Convert_SamplingMethod_To_Short(f);
    if (f != Lt_EWA) return after(t);
    // Without an Lt_EWACLAMP a positive clamp set earlier is kept; 20 is only the fallback for a
    // record that has none.
    if (info.ewa_clamp <= 0) info.ewa_clamp = 20;
    info.pyramid = 1;
    // The clamp is optional, so this word may already be the end or the separator. Having been
    // taken from the list, it must be answered with kEnd or kMore here; after(t) would read one
    // word too many.
    const void* w = list_.next();
    if (is_end(w)) return kEnd;
    if (is_sep(w)) return kMore;
    if (LX_Check_Against_Expected_Token(kTextureCaller, Lt_EWACLAMP, w)) return kFailed;
    std::int32_t clamp = 0;
    if (LX_Parse_Pos_NZ_Long(kTextureCaller, list_.next(), &clamp, Lt_EWACLAMP)) return kFailed;
    // The record holds 16 bits, so a larger value is cut to the limit: 40000 becomes 32767.
    info.ewa_clamp = static_cast<std::int16_t>(clamp > 32767 ? 32767 : clamp);
    return after(t);
  }

  // Reads sub-entries until next_entry returns something other than kEntry, and passes that result
  // on to the option loop. Entries left out keep their values.
  int alpha_source(LdToken block) {
    LdTextureImageInfo& info = r_->image_info;
    for (;;) {
      LdToken sub = nullptr;
      const int r = next_entry(block, &sub, {Lt_TYPE, Lt_CHROMAKEYCOLOR, Lt_CHROMAKEYTOLERANCE, Lt_INVERT});
      if (r != kEntry) return r;
      if (sub == Lt_TYPE) {
        const void* w = list_.next();
        LdToken type = LX_Is_Token(w) ? static_cast<LdToken>(w) : nullptr;
        bool known = false;
        for (LdToken k : {Lt_OFF, Lt_TYPE1, Lt_TYPE2, Lt_TYPE3, Lt_TYPE4, Lt_TYPE5, Lt_TYPE6, Lt_TYPE7, Lt_TYPE8,
                          Lt_TYPE9, Lt_TYPE10})
          known = known || (type && type == k);
        if (!known) {
          // Reported and skipped like an unknown option.
          if (LX_ShowError_And_SkiptoNext(kTextureCaller, type ? type : sub, list_)) return kFailed;
          return kMore;
        }
        // Set as soon as a type differs from the one before it, so a list going from Lt_OFF to
        // Lt_TYPE1 and back also sets it. LX_Texture_Command compares the final value as well
        // before it does any work.
        if (type != info.alpha_source) alpha_changed = true;
        info.alpha_source = type;
      } else if (sub == Lt_CHROMAKEYCOLOR) {
        std::int16_t model = 0;
        if (LX_Parse_Color_Type(kTextureCaller, list_.next(), sub, &model)) return kFailed;
        if (LX_Parse_Color(kTextureCaller, list_.next(), &info.chroma_key, model, sub)) return kFailed;
      } else if (sub == Lt_CHROMAKEYTOLERANCE) {
        const std::int32_t* v = nullptr;
        if (LX_Parse_PtrToLdIntArray(kTextureCaller, 3, 1, list_.next(), &v, sub)) return kFailed;
        for (int i = 0; i < 3; ++i) info.chroma_tolerance[i] = static_cast<std::int16_t>(v[i] > 32767 ? 32767 : v[i]);
      } else if (LX_Parse_Enabled_OnOff(kTextureCaller, &info.invert, sub, list_)) {
        return kFailed;
      }
    }
  }

  int display_list_callback(LdToken block) {
    for (;;) {
      LdToken sub = nullptr;
      const int r = next_entry(block, &sub, {Lt_CBPTR, Lt_PARAM1, Lt_PARAM2});
      if (r != kEntry) return r;
      if (sub == Lt_CBPTR) {
        const void* p = nullptr;
        if (LX_Parse_Raw_Address(kTextureCaller, list_, list_.next(), &p, sub)) return kFailed;
        r_->callback.function = reinterpret_cast<LX_DisplayList_Info_Callback>(const_cast<void*>(p));
      } else {
        std::int32_t v = 0;
        if (LX_Parse_Long(kTextureCaller, list_.next(), &v, sub)) return kFailed;
        (sub == Lt_PARAM1 ? r_->callback.param1 : r_->callback.param2) = v;
      }
    }
  }

  int procedural_option(LdToken t) {
    if (t == Lt_NAME) {
      const void* p = nullptr;
      if (LX_Parse_Ptr(kTextureCaller, list_.next(), &p, t)) return kFailed;
      const char* name = static_cast<const char*>(p);
      if (!LX_Check_Name(kTextureCaller, name, 0)) return kFailed;
      if (std::strcmp(name, "off") == 0) {
        procedural = LX_PROC_NONE;
      } else {
        const std::int16_t code = LX_Lookup_Proc_Texture(name);
        // Unlike an unknown option, an unknown procedural name fails the whole call.
        if (code <= 0) {
          Lx_Report_Error(LX_RECOVERABLE, "ERR_BAD_PROC_TXTR", kTextureCaller, name);
          return kFailed;
        }
        procedural = code;
      }
      return after(t);
    }
    if (t == Lt_BDFSAVE) return on_off_pair(t, &r_->bdf_save);
    if (t == Lt_COLOR1) return colour(t, &r_->colour1);
    if (t == Lt_COLOR2) return colour(t, &r_->colour2);
    if (t == Lt_COLOR3) return colour(t, &r_->colour3);
    if (t == Lt_COLORMAP) {
      if (LX_Check_Against_Expected_Token(kTextureCaller, Lt_FILENAME, list_.next())) return kFailed;
      const char* name = nullptr;
      if (LX_Parse_Filename(kTextureCaller, 0, list_.next(), &name, t)) return kFailed;
      colour_map.bind(name, r_->colour_map);
      return after(t);
    }
    if (t == Lt_ENABLED) return LX_Parse_OnOff(kTextureCaller, list_.next(), &enabled, t) ? kFailed : after(t);
    if (t == Lt_FREQUENCY) return pos_float(t, &r_->frequency);
    if (t == Lt_NUMOCTAVES) {
      std::int32_t n = 0;
      if (LX_Parse_Pos_Long(kTextureCaller, list_.next(), &n, t)) return kFailed;
      // Ten is the highest count accepted. A larger one is reported, the old count stays and the
      // rest of the list is still read.
      if (n >= 11)
        Lx_Report_Error(LX_RECOVERABLE, "ERR_NUM_OCT", kTextureCaller, static_cast<int>(n));
      else
        r_->octaves = static_cast<std::int16_t>(n);
      return after(t);
    }
    // Holds the addresses of the token variables, not their values, so the table stays right even
    // if the tokens are set after it is first built.
    static const LdToken* const kParams[6] = {&Lt_PARAM1, &Lt_PARAM2, &Lt_PARAM3, &Lt_PARAM4, &Lt_PARAM5, &Lt_PARAM6};
    for (int i = 0; i < 6; ++i)
      if (t == *kParams[i]) {
        if (LX_Parse_Float(kTextureCaller, list_.next(), &r_->param[i], t)) return kFailed;
        r_->params_changed = 1;
        return after(t);
      }
    if (t == Lt_TURBSCALE) return pos_float(t, &r_->turbscale);
    if (t == Lt_RESETMATRIX) {
      // The texture's own blocks are freed once, by the update.
      r_->matrix = nullptr;
      r_->inverse = nullptr;
      r_->matrix_class = 0;
      return after(t);
    }
    return LX_ShowError_And_SkiptoNext(kTextureCaller, t, list_) ? kFailed : kMore;
  }
};

}  // namespace

// Returns 0 on success and 1 on failure. A name with no kind after it is a success that changes
// nothing.
int LX_Texture_Command(const char* name, LX_Arg_List& list) {
  if (!LX_Check_Name(kTextureCaller, name, 0)) return 1;
  const void* kind_word = list.next();
  if (!kind_word || kind_word == Lt_CMDSEP) return 0;
  LdToken kind = LX_Lookup_Token(kTextureCaller, kind_word);
  if (!kind) return 1;
  if (kind != Lt_IMAGE && kind != Lt_PROCEDURAL) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_BAD_TXTRTYPE", kTextureCaller, LX_Token_Text(kind));
    return 1;
  }
  LdTexture* existing = lookup_texture(name);
  LdTexture working{};
  if (existing) {
    // A plain member copy: the matrices, colour map, snapshot, channels and image are still those
    // of the existing texture, so nothing reached through these pointers may be freed here.
    working = *existing;
  } else {
    // Both halves need defaults, and the initialiser that runs last decides the kind of the
    // record, hence the two orders.
    if (kind == Lt_IMAGE) {
      init_texture_3d(&working);
      init_texture_2d(&working);
    } else {
      init_texture_2d(&working);
      init_texture_3d(&working);
    }
    working.enabled = 1;
  }
  if (kind == Lt_IMAGE && working.kind == LX_TEXTURE_PROCEDURAL) {
    const LdTexture kept = working;
    init_texture_2d(&working);
    // Only the image half is reset; what the texture owns stays its own.
    working.snapshot = kept.snapshot;
  } else if (kind == Lt_PROCEDURAL && working.kind == LX_TEXTURE_IMAGE) {
    // The texture changes from image to procedural: what belongs to it whatever its kind is put
    // back after the initialiser has run.
    const LdTexture kept = working;
    init_texture_3d(&working);
    working.snapshot = kept.snapshot;
    working.channels = kept.channels;
    working.callback = kept.callback;
    working.bdf_save = kept.bdf_save;
    working.compute_map = kept.compute_map;
  }
  // Read after any change of kind, so that only the options in the list count as a change of alpha
  // source.
  const LdToken alpha_before = working.image_info.alpha_source;
  Texture_Editor editor(&working, list);
  editor.enabled = existing ? existing->enabled : 1;
  if (editor.run()) {
    editor.colour_map.drop();
    return 1;
  }
  working.enabled = editor.enabled;
  if (update_texture_node(name, existing, &working, existing ? 1 : 0, editor.file, editor.folder,
                          editor.image_given, editor.image_type, editor.procedural, 1)) {
    editor.colour_map.drop();
    return 1;
  }
  // A new texture had no node before the update, so existing cannot be used here.
  LdTexture* t = lookup_texture(name);
  if (editor.colour_map.given && t) {
    // The texture's reference moves to the map named (none for "none").
    LdColorMap* old = t->colour_map;
    // The pending reference passes to the texture as it is. That is why drop() is called on the
    // failing paths only; calling it here would release a map in use.
    t->colour_map = editor.colour_map.map;
    LX_Release_Colormap(old);
  }
  // Images and mipmaps are flushed only for a real difference, and before the change is announced.
  if (t && editor.alpha_changed && t->image_info.alpha_source != alpha_before) {
    LX_Flush_Images_And_MIPmaps(name);
    AlphaChannelTypeHasChanged(t);
  }
  return 0;
}

int Lx_Texture(const char* name, ...) {
  LX_Init_Lx_Function(kTextureCaller);
  va_list ap;
  va_start(ap, name);
  LX_Arg_List list(ap);
  // The status is kept in a variable so that va_end runs after a failed command too.
  const int status = LX_Texture_Command(name, list);
  va_end(ap);
  return status;
}
