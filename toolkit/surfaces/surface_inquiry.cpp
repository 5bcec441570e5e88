// Lx_Inquire_Surface: the attributes of an existing surface written to the
// caller's result addresses, in the vocabulary of Lx_Surface. Absent blocks
// answer with the values an unset block would show; scales stored as
// reciprocals are inverted back.
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_surface.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/arg_list.h"
#include "toolkit/runtime/arg_parsers.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/option_loop.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/texture_record.h"
#include "toolkit/surfaces/image_nodes.h"
#include "toolkit/surfaces/snapshot.h"
#include "toolkit/surfaces/surface_api.h"
#include "toolkit/surfaces/surface_blocks.h"
#include "toolkit/surfaces/surface_layers.h"

namespace {

// Answers questions about a surface by walking the caller's argument list, in which attribute
// tokens are followed by the addresses that take their values. Lx_Inquire_Surface wraps the
// variable arguments in a list, the command form finds the surface, and Surface_Inquiry::option
// handles one top-level token per call. Simple attributes are answered at once; grouped ones loop
// in their own method over sub-tokens until next_entry returns something other than kEntry, and
// that code goes back to the option loop. The methods share one read position in the list, so each
// answer must consume exactly its own arguments.
constexpr const char* kCaller = "Lx_Inquire_Surface()";

// The colour answered for the chrome colours of a surface that has no chrome block.
const LX_RGBA kWhite = {1.0f, 1.0f, 1.0f, 1.0f};

// Turns the stored shading code back into its token. A code outside the four cases reads as
// Lt_DISABLED, which also covers the LX_CODE_DISABLED that init_surface_to_default stores.
LdToken shading_token(std::int16_t code) {
  switch (code) {
    case LX_CODE_OFF: return Lt_OFF;
    case LX_CODE_FLAT: return Lt_FLAT;
    case LX_CODE_GOURAUD: return Lt_GOURAUD;
    case LX_CODE_SMOOTH: return Lt_SMOOTH;
    default: return Lt_DISABLED;
  }
}

// Any code other than interior or both reads as outline, the same answer render_model gives when
// there is no block.
LdToken wire_mode_token(std::int16_t code) {
  if (code == LX_CODE_INTERIOR) return Lt_INTERIOR;
  if (code == LX_CODE_BOTH) return Lt_BOTH;
  return Lt_OUTLINE;
}

// One inquiry on one surface. The record is borrowed, not owned, and the methods return a loop
// code (kFailed, kMore, kEnd or what next_entry gave), whereas the answer helpers return 0 or 1.
class Surface_Inquiry : public LX_Option_Loop {
 public:
  Surface_Inquiry(Surface_Type* surface, LX_Arg_List& list) : LX_Option_Loop(kCaller, list), s_(surface) {}

 private:
  Surface_Type* s_;

  // Fetches the next result address from the list for answers that are written by hand rather than
  // through put; a null result means failure.
  void* result(LdToken param) { return LX_Get_Inquiry_Data_Ptr(kCaller, param, list_); }

  // Answers through the next result addresses: 0, or 1 when an address is
  // missing (reported).
  int answer_switch(LdToken param, std::int16_t on) { return put<LdToken>(param, on ? Lt_ON : Lt_OFF); }
  // A stored matrix goes through LX_Matrix_Unconvert into a local, so the surface's own matrix
  // stays as it is. A null matrix stands for no transformation and is answered as the identity.
  int answer_matrix(LdToken param, const LdMatrix* m) {
    LdMatrix out;
    if (m)
      LX_Matrix_Unconvert(m, &out);
    else
      make_identity(&out);
    return put(param, out);
  }
  // Consumes two result addresses, first the file type and then the file name. Without an image
  // they receive Lt_TIFF and a null name, so a caller should test the name to learn whether an
  // image is there. If the first address fails, the second is not read.
  int answer_image(LdToken param, const LdTextureImageInfo* image) {
    const LX_Image_Node* node = image ? image->image : nullptr;
    if (put<LdToken>(param, node ? Convert_ImageFileType_To_LdToken(node->image_type) : Lt_TIFF)) return 1;
    return put<const char*>(param, node ? node->file_name : nullptr);
  }

  // Single-valued attributes write their answer and let after(t) decide how the loop goes on;
  // grouped ones return the code their own loop ended with. A failed write gives kFailed, which
  // ends the inquiry, though answers already written stay written.
  int option(LdToken t) override {
    if (t == Lt_COLOR) return put_colour(t, s_->colour) ? kFailed : after(t);
    if (t == Lt_AMBIENTCOLOR) return colour_block(t, s_->ambient_colour, LX_SURF_AMBIENT_COLOUR);
    if (t == Lt_LUMINOUSCOLOR) return colour_block(t, s_->luminous_colour, LX_SURF_LUMINOUS_COLOUR);
    if (t == Lt_SPECULARCOLOR) return colour_block(t, s_->specular_colour, LX_SURF_SPECULAR_COLOUR);
    if (t == Lt_SHADINGCOEFFS) return shading_coefficients(t);
    if (t == Lt_OPACITY) return opacity(t);
    if (t == Lt_MODEL) return specular_model(t);
    if (t == Lt_SHADINGOVERRIDE)
      return put<LdToken>(t, shading_token(s_->shading_override)) ? kFailed : after(t);
    // The masked bit is reduced to 1 or 0, so the answer does not depend on where the flag sits in
    // the word.
    if (t == Lt_SHADOWCATCHER)
      return put_enabled(t, (s_->flags & LX_SURF_SHADOW_CATCHER) ? 1 : 0) ? kFailed : after(t);
    if (t == Lt_PASSTOCHILDREN) return put_enabled(t, s_->pass_to_children) ? kFailed : after(t);
    if (t == Lt_COMPUTEFRESNELREFL) return put_enabled(t, s_->fresnel) ? kFailed : after(t);
    if (t == Lt_BDFSAVE) return put_enabled(t, s_->bdf_save) ? kFailed : after(t);
    if (t == Lt_ANIMCHANOPENED) return put_enabled(t, s_->channels_opened) ? kFailed : after(t);
    if (t == Lt_REFERENCECOUNT) return put<std::int32_t>(t, s_->user_count) ? kFailed : after(t);
    if (t == Lt_SNAPSHOTINFO) {
      void* at = result(t);
      if (!at) return kFailed;
      // Asking for the snapshot creates an empty one when the surface has none, so this inquiry
      // can change the surface. What is copied out is the pointer, not the record: it still
      // belongs to the surface and goes when free_surface_structs releases the snapshot.
      if (!s_->snapshot) Init_SnapShotImage_Info(&s_->snapshot);
      std::memcpy(at, &s_->snapshot, sizeof s_->snapshot);
      return after(t);
    }
    if (t == Lt_DISPLAYLISTCALLBACK) return display_list_callback(t);
    if (t == Lt_CHROME) return chrome(t);
    if (t == Lt_CUBICALENVMAP) return cubical_map(t);
    if (t == Lt_SPHENVMAP) return spherical_map(t);
    if (t == Lt_REFLECTMAP) return reflection_map(t);
    if (t == Lt_RENDERMODEL) return render_model(t);
    // The layer block reads on from the shared list itself, and its result is handed back
    // unchanged as the loop code.
    if (t == Lt_TEXTURE) return LX_Inquire_Surface_Texture_Layer_Block(kCaller, s_, list_);
    // An unknown token is reported and skipped up to the next option; the inquiry goes on unless
    // the skipping itself reports failure.
    return LX_ShowError_And_SkiptoNext(kCaller, t, list_) ? kFailed : kMore;
  }

  // Serves the three colours that carry an on/off bit in the surface's flags. The colour is
  // answered whether or not that bit is set.
  int colour_block(LdToken block, const LX_RGBA& colour, std::uint16_t flag) {
    for (;;) {
      LdToken sub = nullptr;
      const int r = next_entry(block, &sub, {Lt_COLOR, Lt_ENABLED});
      if (r != kEntry) return r;
      if (sub == Lt_COLOR ? put_colour(sub, colour) : answer_switch(sub, (s_->flags & flag) ? 1 : 0))
        return kFailed;
    }
  }

  int shading_coefficients(LdToken block) {
    for (;;) {
      LdToken sub = nullptr;
      const int r = next_entry(block, &sub, {Lt_LUMINOUS, Lt_AMBIENT, Lt_DIFFUSE, Lt_SPECULAR, Lt_REFLECT, Lt_IOR});
      if (r != kEntry) return r;
      // The last arm has no test of its own: it relies on next_entry letting through only the
      // listed tokens. A token added to the list without an arm here would be answered with the
      // index of refraction.
      const float v = sub == Lt_LUMINOUS  ? s_->luminous
                      : sub == Lt_AMBIENT ? s_->ambient
                      : sub == Lt_DIFFUSE ? s_->diffuse
                      : sub == Lt_SPECULAR ? s_->specular
                      : sub == Lt_REFLECT ? s_->reflect
                                          : s_->ior;
      if (put(sub, v)) return kFailed;
    }
  }

  int opacity(LdToken block) {
    for (;;) {
      LdToken sub = nullptr;
      const int r = next_entry(block, &sub, {Lt_FACECOEFF, Lt_REFLECTCOEFF, Lt_EDGECOEFF, Lt_EDGEEXP, Lt_EDGE});
      if (r != kEntry) return r;
      // The edge switch is answered apart, because the values below are floats and an untested
      // token would fall through to the edge exponent.
      if (sub == Lt_EDGE) {
        if (put_enabled(sub, s_->edge_enabled)) return kFailed;
        continue;
      }
      const float v = sub == Lt_FACECOEFF      ? s_->face_opacity
                      : sub == Lt_REFLECTCOEFF ? s_->reflect_opacity
                      : sub == Lt_EDGECOEFF    ? s_->edge_opacity
                                               : s_->edge_exponent;
      if (put(sub, v)) return kFailed;
    }
  }

  int specular_model(LdToken token) {
    // Any code but Blinn counts as Phong, and the choice is made once for the whole block.
    const bool phong = s_->specular_model != LX_CODE_BLINN;
    if (put<LdToken>(token, phong ? Lt_PHONG : Lt_BLINN)) return kFailed;
    for (;;) {
      LdToken sub = nullptr;
      const int r = next_entry(token, &sub, {Lt_SHININESS, Lt_C3, Lt_INDEXREFRACT, Lt_METAL});
      if (r != kEntry) return r;
      int bad = 0;
      if (sub == Lt_SHININESS) bad = put<std::int32_t>(sub, s_->shininess);
      else if (sub == Lt_C3) bad = put(sub, s_->c3);
      else if (sub == Lt_INDEXREFRACT) bad = put(sub, s_->blinn_ior);
      else bad = put(sub, phong ? s_->phong_metal : s_->blinn_metal);
      if (bad) return kFailed;
    }
  }

  int display_list_callback(LdToken block) {
    for (;;) {
      LdToken sub = nullptr;
      const int r = next_entry(block, &sub, {Lt_CBPTR, Lt_PARAM1, Lt_PARAM2});
      if (r != kEntry) return r;
      // The function pointer is written with its own type and the two parameters as 32-bit
      // integers, so the caller's variables must have those sizes.
      const int bad = sub == Lt_CBPTR    ? put(sub, s_->callback.function)
                      : sub == Lt_PARAM1 ? put<std::int32_t>(sub, s_->callback.param1)
                                         : put<std::int32_t>(sub, s_->callback.param2);
      if (bad) return kFailed;
    }
  }

  int chrome(LdToken block) {
    // The block may be null, so each answer below carries its own fallback: off, white colours, a
    // reflection coefficient of 1 and the identity matrix.
    const LX_Chrome_Params* c = s_->chrome;
    for (;;) {
      LdToken sub = nullptr;
      const int r = next_entry(block, &sub,
                             {Lt_ENABLED, Lt_GROUNDCOLOR, Lt_HORIZONCOLOR, Lt_SKYCOLOR, Lt_ZENITHCOLOR,
                              Lt_REFLECTCOEFF, Lt_MATRIX});
      if (r != kEntry) return r;
      int bad = 0;
      if (sub == Lt_ENABLED) bad = answer_switch(sub, c ? c->enabled : 0);
      else if (sub == Lt_GROUNDCOLOR) bad = put_colour(sub, c ? c->ground : kWhite);
      else if (sub == Lt_HORIZONCOLOR) bad = put_colour(sub, c ? c->horizon : kWhite);
      else if (sub == Lt_SKYCOLOR) bad = put_colour(sub, c ? c->sky : kWhite);
      else if (sub == Lt_ZENITHCOLOR) bad = put_colour(sub, c ? c->zenith : kWhite);
      else if (sub == Lt_REFLECTCOEFF) bad = put(sub, c ? c->reflect_coeff : 1.0f);
      else bad = answer_matrix(sub, c ? c->rotation : nullptr);
      if (bad) return kFailed;
    }
  }

  int cubical_map(LdToken block) {
    // Null when the surface has no such map; the answers are then off, not automatic, dimming 0,
    // reflection 1, mipmap filter and no image.
    const LX_CubicalEnvMap_Params* m = s_->cubical_map;
    for (;;) {
      LdToken sub = nullptr;
      const int r = next_entry(block, &sub,
                             {Lt_ENABLED, Lt_AUTOMATIC, Lt_DIMMINGFACTOR, Lt_REFLECTCOEFF, Lt_FILTER, Lt_TEXTUREIMAGE});
      if (r != kEntry) return r;
      int bad = 0;
      if (sub == Lt_ENABLED) {
        bad = answer_switch(sub, m ? m->enabled : 0);
      } else if (sub == Lt_AUTOMATIC) {
        bad = put_enabled(sub, m ? m->automatic : 0);
      } else if (sub == Lt_DIMMINGFACTOR) {
        bad = put(sub, m ? m->dimming : 0.0f);
      } else if (sub == Lt_REFLECTCOEFF) {
        bad = put(sub, m ? m->reflect_coeff : 1.0f);
      } else if (sub == Lt_FILTER) {
        // The filter is kept per face but asked for once per map, so the front face answers for
        // all six.
        bad = put<LdToken>(sub, m ? Convert_SamplingMethod_To_LdToken(m->faces[LX_FACE_FRONT].filter) : Lt_MIPMAP);
      } else {
        // An image question names its face first: the list holds the face token, then the address
        // for the file type, then the one for the file name. The face must be read before
        // answer_image, or it would be taken for a result address.
        LdToken face = nullptr;
        if (LX_Parse_Token_List(kCaller, list_.next(), sub, &face,
                                {Lt_FRONT, Lt_BACK, Lt_LEFT, Lt_RIGHT, Lt_TOP, Lt_BOTTOM}))
          return kFailed;
        const int index = face == Lt_FRONT  ? LX_FACE_FRONT
                          : face == Lt_BACK  ? LX_FACE_BACK
                          : face == Lt_LEFT  ? LX_FACE_LEFT
                          : face == Lt_RIGHT ? LX_FACE_RIGHT
                          : face == Lt_TOP   ? LX_FACE_TOP
                                             : LX_FACE_BOTTOM;
        bad = answer_image(sub, m ? &m->faces[index] : nullptr);
      }
      if (bad) return kFailed;
    }
  }

  int spherical_map(LdToken block) {
    const LX_SphEnvMap_Params* m = s_->spherical_map;
    for (;;) {
      LdToken sub = nullptr;
      const int r = next_entry(block, &sub,
                             {Lt_ENABLED, Lt_DIMMINGFACTOR, Lt_REFLECTCOEFF, Lt_UOFFSET, Lt_VOFFSET, Lt_USCALE,
                              Lt_VSCALE, Lt_MATRIX, Lt_TEXTURELINK});
      if (r != kEntry) return r;
      int bad = 0;
      if (sub == Lt_ENABLED) bad = answer_switch(sub, m ? m->enabled : 0);
      else if (sub == Lt_DIMMINGFACTOR) bad = put(sub, m ? m->dimming : 0.0f);
      else if (sub == Lt_REFLECTCOEFF) bad = put(sub, m ? m->reflect_coeff : 1.0f);
      else if (sub == Lt_UOFFSET) bad = put(sub, m ? m->u_offset : 0.0f);
      else if (sub == Lt_VOFFSET) bad = put(sub, m ? m->v_offset : 0.0f);
      else if (sub == Lt_USCALE) bad = put(sub, m ? 1.0f / m->u_scale : 1.0f);
      else if (sub == Lt_VSCALE) bad = put(sub, m ? 1.0f / m->v_scale : 1.0f);
      else if (sub == Lt_MATRIX) bad = answer_matrix(sub, m ? m->rotation : nullptr);
      else {
        // Each link from the map to the texture node may be missing, and a gap at any of them
        // gives a null name. Otherwise the caller gets the node's own string, not a copy, and must
        // not free it.
        const char* name = m && m->texture && m->texture->node ? m->texture->node->name : nullptr;
        bad = put<const char*>(sub, name);
      }
      if (bad) return kFailed;
    }
  }

  // Unlike the cubical map, this one has a single image, so no face token comes before the two
  // image addresses.
  int reflection_map(LdToken block) {
    const LX_ReflectMap_Params* m = s_->reflection_map;
    for (;;) {
      LdToken sub = nullptr;
      const int r = next_entry(block, &sub,
                             {Lt_ENABLED, Lt_AUTOMATIC, Lt_DIMMINGFACTOR, Lt_REFLECTCOEFF, Lt_FILTER, Lt_TEXTUREIMAGE});
      if (r != kEntry) return r;
      int bad = 0;
      if (sub == Lt_ENABLED) bad = answer_switch(sub, m ? m->enabled : 0);
      else if (sub == Lt_AUTOMATIC) bad = put_enabled(sub, m ? m->automatic : 0);
      else if (sub == Lt_DIMMINGFACTOR) bad = put(sub, m ? m->dimming : 0.0f);
      else if (sub == Lt_REFLECTCOEFF) bad = put(sub, m ? m->reflect_coeff : 1.0f);
      else if (sub == Lt_FILTER)
        bad = put<LdToken>(sub, m ? Convert_SamplingMethod_To_LdToken(m->image.filter) : Lt_MIPMAP);
      else bad = answer_image(sub, m ? &m->image : nullptr);
      if (bad) return kFailed;
    }
  }

  int render_model(LdToken token) {
    const void* w = list_.next();
    if (is_end(w) || is_sep(w)) return kEnd;  // the inquiry ends here, without a report
    LdToken mode = nullptr;
    if (LX_Parse_Token_List(kCaller, w, token, &mode, {Lt_POLYWIRE, Lt_EXTRUDE, Lt_FAKESHADOW})) return kFailed;
    const LX_RenderModel_Params* rm = s_->render_model;
    for (;;) {
      LdToken sub = nullptr;
      // Only the wire mode has entries beyond the switch. The branches for line width, mode and
      // minimum area are therefore reached only with Lt_POLYWIRE.
      const int r = mode == Lt_POLYWIRE
                        ? next_entry(mode, &sub, {Lt_ENABLED, Lt_LINEWIDTH, Lt_MODE, Lt_MININTERIORAREA})
                        : next_entry(mode, &sub, {Lt_ENABLED});
      if (r != kEntry) return r;
      int bad = 0;
      if (sub == Lt_ENABLED) {
        // The three modes share one block but have separate switches, so the mode token picks the
        // field; with no block all three are off.
        const std::int16_t on = !rm ? 0 : mode == Lt_POLYWIRE ? rm->outline_fill
                                      : mode == Lt_EXTRUDE    ? rm->extrude
                                                              : rm->fake_shadow;
        bad = answer_switch(sub, on);
      } else if (sub == Lt_LINEWIDTH) {
        bad = put(sub, rm ? rm->outline_width : 0.01f);
      } else if (sub == Lt_MODE) {
        bad = put<LdToken>(sub, rm ? wire_mode_token(rm->mode) : Lt_OUTLINE);
      } else {
        bad = put(sub, rm ? rm->delta_area : 1e-5f);
      }
      if (bad) return kFailed;
    }
  }
};

}  // namespace

// The form for callers that already hold an argument list. It returns 1 for a bad name or an
// unknown surface, before any result address is read, and otherwise the status of the option loop.
int LX_Inquire_Surface_Command(const char* name, LX_Arg_List& list) {
  if (!LX_Check_Name(kCaller, name, 0)) return 1;
  Surface_Type* s = lookup_surface(name);
  if (!s) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_FIND_SURFACE", kCaller, name);
    return 1;
  }
  return Surface_Inquiry(s, list).run();
}

int Lx_Inquire_Surface(const char* name, ...) {
  LX_Init_Lx_Function(kCaller);
  va_list ap;
  va_start(ap, name);
  // The list is built on ap, so the whole inquiry has to finish before va_end.
  LX_Arg_List list(ap);
  const int status = LX_Inquire_Surface_Command(name, list);
  va_end(ap);
  return status;
}
