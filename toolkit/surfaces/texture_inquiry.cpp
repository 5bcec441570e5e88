// Lx_Inquire_Texture: a texture's kind and settings written to the caller's
// result addresses, in the vocabulary of Lx_Texture.
#include <cstdarg>
#include <cstdint>
#include <cstring>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_texture.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/arg_list.h"
#include "toolkit/runtime/arg_parsers.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/runtime/unique_name.h"
#include "toolkit/scene/option_loop.h"
#include "toolkit/surfaces/colour_maps.h"
#include "toolkit/surfaces/image_nodes.h"
#include "toolkit/surfaces/snapshot.h"
#include "toolkit/surfaces/texture_images.h"
#include "toolkit/surfaces/textures.h"

namespace {

// Reads a texture's settings back to the caller. Lx_Inquire_Texture writes the kind to the first
// address, then Texture_Inquiry goes through the rest of the argument list, with option()
// answering one token at a time. A plain token is followed by the address for its value, and the
// blocks with sub-items read on until the end or a separator. Asking can have effects:
// Lt_SNAPSHOTINFO may create the snapshot record, and Lt_IMAGEINFO may load the image.
constexpr const char* kInquirer = "Lx_Inquire_Texture()";

class Texture_Inquiry : public LX_Option_Loop {
 public:
  Texture_Inquiry(LdTexture* texture, LX_Arg_List& list) : LX_Option_Loop(kInquirer, list), t_(texture) {}

 private:
  LdTexture* t_;

  void* result(LdToken t) { return LX_Get_Inquiry_Data_Ptr(kInquirer, t, list_); }
  // A failed put stops the inquiry; otherwise after() decides from what follows the value.
  int answered(int failed, LdToken t) { return failed ? kFailed : after(t); }

  // Tokens are pointers, hence the chain of comparisons in place of a switch.
  int option(LdToken t) override {
    LdTextureImageInfo& info = t_->image_info;
    if (t == Lt_ENABLED) return answered(put<LdToken>(t, t_->enabled ? Lt_ON : Lt_OFF), t);
    if (t == Lt_DISPLAYLISTCALLBACK) return display_list_callback(t);
    if (t == Lt_REFERENCECOUNT) return answered(put<std::int32_t>(t, t_->user_count), t);
    if (t == Lt_ANIMCHANOPENED) return answered(put_enabled(t, t_->channels_opened), t);
    if (t == Lt_BDFSAVE) return answered(put_enabled(t, t_->bdf_save), t);
    if (t == Lt_COMPUTEMAP) return answered(put_enabled(t, t_->compute_map), t);
    if (t == Lt_WRAPU) return answered(put_enabled(t, info.wrap_u), t);
    if (t == Lt_WRAPV) return answered(put_enabled(t, info.wrap_v), t);
    if (t == Lt_POSTAGESTAMP)
      return answered(put<LdSnapShotImage*>(t, LX_Postage_Stamp_Of(info.image)), t);
    if (t == Lt_SNAPSHOTINFO) {
      void* at = result(t);
      if (!at) return kFailed;
      // Made on the first inquiry. What is copied out below is the pointer, so the caller sees the
      // texture's own record.
      if (!t_->snapshot) Init_SnapShotImage_Info(&t_->snapshot);
      std::memcpy(at, &t_->snapshot, sizeof t_->snapshot);
      return after(t);
    }
    if (t == Lt_TEXTUREIMAGE) {
      const LX_Image_Node* node = info.image;
      // Two addresses are used up, for the file type and then the name; without an image both get
      // null.
      if (put<LdToken>(t, node ? Convert_ImageFileType_To_LdToken(node->image_type) : nullptr)) return kFailed;
      return answered(put<const char*>(t, node ? node->file_name : nullptr), t);
    }
    if (t == Lt_ALPHACHANSRC) return alpha_source(t);
    if (t == Lt_FILTER) return filter(t);
    if (t == Lt_CROPWINDOW) {
      // Stored as origin and size, answered as two corners: u 0.25 with width 0.5 gives 0.25 and
      // 0.75.
      const float w[4] = {info.window_u, info.window_v, info.window_u + info.window_width,
                          info.window_v + info.window_height};
      return answered(put(t, w), t);
    }
    if (t == Lt_MIPMAPBLUR) return answered(put(t, info.mipmap_blur), t);
    if (t == Lt_IMAGEINFO) return image_info(t);
    if (t == Lt_NAME)
      return answered(put<const char*>(t, t_->procedural == LX_PROC_NONE
                                              ? "off"
                                              : LX_Lookup_Proc_Texture_Token(t_->procedural)),
                      t);
    if (t == Lt_COLOR1) return answered(put_colour(t, t_->colour1), t);
    if (t == Lt_COLOR2) return answered(put_colour(t, t_->colour2), t);
    if (t == Lt_COLOR3) return answered(put_colour(t, t_->colour3), t);
    if (t == Lt_COLORMAP) {
      // The word Lt_FILENAME stands between the token and the address.
      if (LX_Check_Against_Expected_Token(kInquirer, Lt_FILENAME, list_.next())) return kFailed;
      return answered(put<const char*>(t, LX_Colormap_Name(t_->colour_map)), t);
    }
    if (t == Lt_FREQUENCY) return answered(put(t, t_->frequency), t);
    if (t == Lt_TURBSCALE) return answered(put(t, t_->turbscale), t);
    static const LdToken* const kParams[6] = {&Lt_PARAM1, &Lt_PARAM2, &Lt_PARAM3, &Lt_PARAM4, &Lt_PARAM5, &Lt_PARAM6};
    for (int i = 0; i < 6; ++i)
      if (t == *kParams[i]) return answered(put(t, t_->param[i]), t);
    if (t == Lt_NUMOCTAVES) return answered(put<std::int32_t>(t, t_->octaves), t);
    if (t == Lt_MATRIX) {
      LdMatrix out;
      // No stored matrix means identity.
      if (t_->matrix)
        LX_Matrix_Unconvert(t_->matrix, &out);
      else
        make_identity(&out);
      return answered(put(t, out), t);
    }
    return LX_ShowError_And_SkiptoNext(kInquirer, t, list_) ? kFailed : kMore;
  }

  int display_list_callback(LdToken block) {
    for (;;) {
      LdToken sub = nullptr;
      const int r = next_entry(block, &sub, {Lt_CBPTR, Lt_PARAM1, Lt_PARAM2});
      // Anything but an entry is already the block's outcome and is passed on as it is.
      if (r != kEntry) return r;
      const int bad = sub == Lt_CBPTR   ? put(sub, t_->callback.function)
                      : sub == Lt_PARAM1 ? put(sub, t_->callback.param1)
                                         : put(sub, t_->callback.param2);
      if (bad) return kFailed;
    }
  }

  int alpha_source(LdToken block) {
    const LdTextureImageInfo& info = t_->image_info;
    for (;;) {
      LdToken sub = nullptr;
      const int r = next_entry(block, &sub, {Lt_TYPE, Lt_INVERT, Lt_CHROMAKEYCOLOR, Lt_CHROMAKEYTOLERANCE});
      if (r != kEntry) return r;
      int bad = 0;
      if (sub == Lt_TYPE) {
        bad = put<LdToken>(sub, info.alpha_source);
      } else if (sub == Lt_INVERT) {
        bad = put_enabled(sub, info.invert);
      } else if (sub == Lt_CHROMAKEYCOLOR) {
        bad = put_colour(sub, info.chroma_key);
      } else {
        // Copied to 32-bit integers, so the caller's array does not depend on how the field is
        // stored.
        const std::int32_t v[3] = {info.chroma_tolerance[0], info.chroma_tolerance[1], info.chroma_tolerance[2]};
        bad = put(sub, v);
      }
      if (bad) return kFailed;
    }
  }

  int filter(LdToken t) {
    const LdTextureImageInfo& info = t_->image_info;
    if (put<LdToken>(t, Convert_SamplingMethod_To_LdToken(info.filter))) return kFailed;
    // Lt_EWACLAMP is optional, so the word after the method has to be taken to find out. Once
    // taken it cannot be left to after(), and the end and the separator are judged here.
    const void* w = list_.next();
    if (is_end(w)) return kEnd;
    if (is_sep(w)) return kMore;
    if (LX_Check_Against_Expected_Token(kInquirer, Lt_EWACLAMP, w)) return kFailed;
    return answered(put<std::int32_t>(Lt_EWACLAMP, info.ewa_clamp), t);
  }

  int image_info(LdToken t) {
    void* at = result(t);
    if (!at) return kFailed;
    bool header_only = false;
    // The address comes before the optional Lt_HEADERONLY. Another word is reported and skipped,
    // and the full inquiry goes on.
    const void* w = list_.next();
    if (!is_end(w) && !is_sep(w)) {
      if (w == Lt_HEADERONLY) {
        header_only = true;
      } else {
        LdToken found = LX_Is_Token(w) ? static_cast<LdToken>(w) : nullptr;
        Lx_Report_Error(LX_RECOVERABLE, "ERR_WRONG_TOKEN", kInquirer, found ? LX_Token_Text(found) : "a value",
                        LX_Token_Text(Lt_HEADERONLY));
      }
      w = list_.next();
    }
    LdTextureImageDesc desc{};
    // Stays 1 unless usable sizes are found, so the caller gets a defined record even when the
    // load fails.
    desc.not_available = 1;
    LdTextureImageInfo& info = t_->image_info;
    LX_Image_Node* node = info.image;
    // A node marked as failed is not tried again. The result is ignored because a header-only call
    // returns 0 even when it worked; the node's fields are tested instead.
    if (node && !node->loaded && !node->error) Load_Texture_Image(&info, header_only ? 1 : 0);
    if (node && (header_only || (node->loaded && info.usable)) && node->width && node->height && node->channels) {
      desc.width = node->width;
      desc.height = node->height;
      desc.side = node->side;
      desc.channels = node->channels;
      desc.not_available = 0;
      if (!header_only && node->loaded) {
        // The planes are the node's own memory, not copies: they hold only until the image is
        // flushed.
        unsigned char* const* planes = node->level[node->top_level];
        // Alpha goes to slot 3 in both layouts that have one: two channels fill slots 0 and 3,
        // four fill 0 to 3.
        switch (node->channels) {
          case 1: desc.planes[0] = planes[0]; break;
          case 2: desc.planes[0] = planes[0]; desc.planes[3] = planes[1]; break;
          default:
            for (int c = 0; c < node->channels && c < 4; ++c) desc.planes[c] = planes[c];
        }
      }
    }
    // Written before the closing word is judged, so a bad word there fails the call but leaves the
    // answer in place.
    std::memcpy(at, &desc, sizeof desc);
    if (is_end(w)) return kEnd;
    if (is_sep(w)) return kMore;
    Lx_Report_Error(LX_RECOVERABLE, "ERR_CMDSEP_EXPECTED", kInquirer, LX_Describe_Word(w).c_str(), LX_Token_Text(t));
    return kFailed;
  }
};

}  // namespace

int Lx_Inquire_Texture(const char* name, ...) {
  LX_Init_Lx_Function(kInquirer);
  va_list ap;
  va_start(ap, name);
  LX_Arg_List list(ap);
  // Stands for a bad name, an unknown texture and an unusable kind address alike; only run()
  // changes it.
  int status = 1;
  if (LX_Check_Name(kInquirer, name, 0)) {
    auto* kind = static_cast<LdToken*>(const_cast<void*>(list.next()));
    LdTexture* t = lookup_texture(name);
    if (!t) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_FIND_TXTRDEF", kInquirer, name);
      if (LX_Is_Real_Pointer(kind)) *kind = Lt_NOTFOUND;
    } else if (LX_Is_Real_Pointer(kind)) {
      *kind = t->kind == LX_TEXTURE_IMAGE ? Lt_IMAGE : Lt_PROCEDURAL;
      status = Texture_Inquiry(t, list).run();
    }
  }
  // Every path comes through here, as va_start needs its va_end.
  va_end(ap);
  return status;
}
