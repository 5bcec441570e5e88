// Lx_Surface: creates or edits a named surface from one token list (colours,
// shading coefficients, opacity, specular model, switches, client callback,
// chrome, cubical, spherical and reflection maps, render model, layers).
// A new surface is built in a working record and exists only after a normal
// end; an existing one is edited item by item as the list is read.
#include <cstdarg>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_surface.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/arg_list.h"
#include "toolkit/runtime/arg_parsers.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/option_loop.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/texture_record.h"
#include "toolkit/surfaces/image_nodes.h"
#include "toolkit/surfaces/surface_api.h"
#include "toolkit/surfaces/surface_blocks.h"
#include "toolkit/surfaces/surface_layers.h"
#include "toolkit/surfaces/surface_list.h"

namespace {

// Turns one variable-length token list into changes to a named surface. Lx_Surface wraps the C
// argument list, LX_Surface_Command looks up the name and picks the record to work on, and
// Surface_Editor does the reading: its base class loop hands top-level tokens to option, which
// calls the handler for the item. Handlers pull their arguments from the shared list_ in order, so
// one that takes too few or too many shifts the meaning of what follows. They answer with kMore,
// kEnd or kFailed, which steers the loop.
constexpr const char* kCaller = "Lx_Surface()";

// In the block handlers, next_entry answers kEntry with the sub-token in sub; another answer means
// the block is over or has failed and is passed up. The small parse helpers return nonzero on
// failure, which a handler turns into kFailed.
class Surface_Editor : public LX_Option_Loop {
 public:
  Surface_Editor(Surface_Type* surface, LX_Arg_List& list) : LX_Option_Loop(kCaller, list), s_(surface) {}

 private:
  // Not owned. It is either a live surface or the working record, and on a live one the fields
  // written before a later error keep their new values.
  Surface_Type* s_;

  // Takes two arguments, the colour model and then the colour, which is read according to that
  // model.
  int colour(LdToken param, LX_RGBA* out) {
    std::int16_t model = 0;
    if (LX_Parse_Color_Type(kCaller, list_.next(), param, &model)) return 1;
    return LX_Parse_Color(kCaller, list_.next(), out, model, param);
  }

  int on_off(LdToken param, std::int16_t* out) { return LX_Parse_OnOff(kCaller, list_.next(), out, param); }
  int pos_float(LdToken param, float* out) { return LX_Parse_Pos_Float(kCaller, list_.next(), out, param); }
  int norm_float(LdToken param, float* out) { return LX_Parse_Norm_Float(kCaller, list_.next(), out, param); }

  // Axis and angle, applied to the matrix (made as identity when absent):
  // a rotation by minus the angle, after what the matrix holds.
  int rotate(LdToken param, LdMatrix** matrix) {
    LdToken axis = nullptr;
    std::int16_t code = 0;
    float angle = 0.0f;
    // Axis and angle are both read before the matrix is made, so a bad argument leaves the pointer
    // and the matrix as they were.
    if (LX_Parse_Axis(kCaller, list_.next(), param, &axis, &code)) return 1;
    if (LX_Parse_Float(kCaller, list_.next(), &angle, param)) return 1;
    if (!*matrix) {
      *matrix = static_cast<LdMatrix*>(LX_Alloc_Mem(kCaller, 0, 0, sizeof(LdMatrix)));
      make_identity(*matrix);
    }
    rot_matrix(*matrix, code, -angle, 0);
    return 0;
  }

  // An absent matrix stays absent, since rotate makes it as identity when one is needed.
  static void reset(LdMatrix* matrix) {
    if (matrix) make_identity(matrix);
  }

  int option(LdToken t) override {
    if (t == Lt_COLOR) return colour(t, &s_->colour) ? kFailed : after(t);
    if (t == Lt_AMBIENTCOLOR) return colour_block(t, &s_->ambient_colour, LX_SURF_AMBIENT_COLOUR);
    if (t == Lt_LUMINOUSCOLOR) return colour_block(t, &s_->luminous_colour, LX_SURF_LUMINOUS_COLOUR);
    if (t == Lt_SPECULARCOLOR) return colour_block(t, &s_->specular_colour, LX_SURF_SPECULAR_COLOUR);
    if (t == Lt_SHADINGCOEFFS) return shading_coefficients(t);
    if (t == Lt_OPACITY) return opacity(t);
    if (t == Lt_MODEL) return specular_model(t);
    if (t == Lt_SHADINGOVERRIDE) return shading_override(t);
    if (t == Lt_SHADOWCATCHER) {
      std::int16_t on = 0;
      // Parsed into a local first, so a failed parse leaves the flag bit alone. The other bits in
      // flags are kept either way.
      if (LX_Parse_Enabled_OnOff(kCaller, &on, t, list_)) return kFailed;
      s_->flags = on ? (s_->flags | LX_SURF_SHADOW_CATCHER) : (s_->flags & ~LX_SURF_SHADOW_CATCHER);
      return after(t);
    }
    if (t == Lt_PASSTOCHILDREN) return switch_item(t, &s_->pass_to_children);
    if (t == Lt_COMPUTEFRESNELREFL) return switch_item(t, &s_->fresnel);
    if (t == Lt_BDFSAVE) return switch_item(t, &s_->bdf_save);
    if (t == Lt_ANIMCHANOPENED) return switch_item(t, &s_->channels_opened);
    if (t == Lt_DISPLAYLISTCALLBACK) return display_list_callback(t);
    if (t == Lt_CHROME) return chrome(t);
    if (t == Lt_CUBICALENVMAP) return cubical_map(t);
    if (t == Lt_SPHENVMAP) return spherical_map(t);
    if (t == Lt_REFLECTMAP) return reflection_map(t);
    if (t == Lt_RENDERMODEL) return render_model(t);
    if (t == Lt_TEXTURE) return LX_Surface_Texture_Layer_Block(kCaller, s_, list_);
    // A token no branch knows is reported and skipped; reading goes on with the next item unless
    // the call answers nonzero.
    return LX_ShowError_And_SkiptoNext(kCaller, t, list_) ? kFailed : kMore;
  }

  int switch_item(LdToken t, std::int16_t* field) {
    std::int16_t on = 0;
    if (LX_Parse_Enabled_OnOff(kCaller, &on, t, list_)) return kFailed;
    *field = on;
    return after(t);
  }

  // The colour and the switch are held until the block ends.
  int colour_block(LdToken block, LX_RGBA* target, std::uint16_t flag) {
    // Because of the holding, a failed block changes neither colour nor flag. A repeated entry
    // overrides the earlier one, and an entry not given leaves its part of the surface alone: a
    // colour without Lt_ENABLED does not switch the flag on.
    LX_RGBA value{};
    std::int16_t on = 0;
    bool have_colour = false, have_switch = false;
    for (;;) {
      LdToken sub = nullptr;
      const int r = next_entry(block, &sub, {Lt_COLOR, Lt_ENABLED});
      if (r != kEntry) {
        if (r == kFailed) return r;
        if (have_colour) *target = value;
        if (have_switch) s_->flags = on ? (s_->flags | flag) : (s_->flags & ~flag);
        return r;
      }
      if (sub == Lt_COLOR) {
        if (colour(sub, &value)) return kFailed;
        have_colour = true;
      } else {
        if (on_off(sub, &on)) return kFailed;
        have_switch = true;
      }
    }
  }

  // Unlike in colour_block, a value goes into the surface as soon as it is read, so those before a
  // bad one stay.
  int shading_coefficients(LdToken block) {
    for (;;) {
      LdToken sub = nullptr;
      const int r = next_entry(block, &sub, {Lt_LUMINOUS, Lt_AMBIENT, Lt_DIFFUSE, Lt_SPECULAR, Lt_REFLECT, Lt_IOR});
      if (r != kEntry) return r;
      float v = 0.0f;
      if (pos_float(sub, &v)) return kFailed;
      if (sub == Lt_LUMINOUS) s_->luminous = v;
      else if (sub == Lt_AMBIENT) s_->ambient = v;
      else if (sub == Lt_DIFFUSE) s_->diffuse = v;
      else if (sub == Lt_SPECULAR) s_->specular = v;
      else if (sub == Lt_REFLECT) s_->reflect = v;
      else if (v < 1.0f) {
        // An index below 1 is refused: 0.9 ends the block with an error and keeps the old ior,
        // while 1.0 is stored.
        Lx_Report_Error(LX_RECOVERABLE, "ERR_BAD_IOR", kCaller, static_cast<double>(v));
        return kFailed;
      } else {
        s_->ior = v;
      }
    }
  }

  int opacity(LdToken block) {
    for (;;) {
      LdToken sub = nullptr;
      const int r = next_entry(block, &sub, {Lt_FACECOEFF, Lt_REFLECTCOEFF, Lt_EDGECOEFF, Lt_EDGEEXP, Lt_EDGE});
      if (r != kEntry) return r;
      if (sub == Lt_EDGE) {
        if (LX_Parse_Enabled_OnOff(kCaller, &s_->edge_enabled, sub, list_)) return kFailed;
        continue;
      }
      float* field = sub == Lt_FACECOEFF      ? &s_->face_opacity
                     : sub == Lt_REFLECTCOEFF ? &s_->reflect_opacity
                     : sub == Lt_EDGECOEFF    ? &s_->edge_opacity
                                              : &s_->edge_exponent;
      // The exponent only has to satisfy pos_float, while the three coefficients go through the
      // stricter norm_float.
      if (sub == Lt_EDGEEXP ? pos_float(sub, field) : norm_float(sub, field)) return kFailed;
    }
  }

  int specular_model(LdToken token) {
    LdToken model = nullptr;
    if (LX_Parse_Token_List(kCaller, list_.next(), token, &model, {Lt_PHONG, Lt_BLINN})) return kFailed;
    const bool phong = model == Lt_PHONG;
    const std::int16_t code = phong ? LX_CODE_PHONG : LX_CODE_BLINN;
    // Defaults are set only when the model changes. Naming Phong again with just Lt_METAL keeps a
    // shininess of 50, while going to Blinn and back resets it to 32.
    if (s_->specular_model != code) {
      s_->specular_model = code;
      if (phong) {
        s_->shininess = 32;
        s_->phong_metal = 0.0f;
      } else {
        s_->c3 = 0.2f;
        s_->blinn_ior = 8.0f;
        s_->blinn_metal = 0.0f;
      }
    }
    for (;;) {
      LdToken sub = nullptr;
      // The model decides which sub-tokens are let through, so the last branch below can only be
      // Lt_INDEXREFRACT under Blinn.
      const int r = phong ? next_entry(model, &sub, {Lt_SHININESS, Lt_METAL})
                          : next_entry(model, &sub, {Lt_C3, Lt_INDEXREFRACT, Lt_METAL});
      if (r != kEntry) return r;
      if (sub == Lt_SHININESS) {
        std::int32_t v = 0;
        if (LX_Parse_Pos_Long(kCaller, list_.next(), &v, sub)) return kFailed;
        s_->shininess = static_cast<std::int16_t>(v);
      } else if (sub == Lt_METAL) {
        if (norm_float(sub, phong ? &s_->phong_metal : &s_->blinn_metal)) return kFailed;
      } else if (sub == Lt_C3) {
        if (norm_float(sub, &s_->c3)) return kFailed;
      } else if (pos_float(sub, &s_->blinn_ior)) {
        return kFailed;
      }
    }
  }

  int shading_override(LdToken t) {
    struct Choice {
      const LdToken* token;
      std::int16_t code;
    };
    // The table holds the addresses of the token variables, so their values are read when
    // comparing and not when the table is built. Its entries must match the list given to
    // LX_Parse_Token_List below: a token accepted there but absent here would change nothing.
    static const Choice kChoices[] = {{&Lt_DISABLED, LX_CODE_DISABLED},
                                      {&Lt_OFF, LX_CODE_OFF},
                                      {&Lt_FLAT, LX_CODE_FLAT},
                                      {&Lt_GOURAUD, LX_CODE_GOURAUD},
                                      {&Lt_SMOOTH, LX_CODE_SMOOTH}};
    LdToken choice = nullptr;
    if (LX_Parse_Token_List(kCaller, list_.next(), t, &choice, {Lt_DISABLED, Lt_OFF, Lt_FLAT, Lt_GOURAUD, Lt_SMOOTH}))
      return kFailed;
    for (const Choice& c : kChoices)
      if (*c.token == choice) s_->shading_override = c.code;
    return after(t);
  }

  int display_list_callback(LdToken block) {
    for (;;) {
      LdToken sub = nullptr;
      const int r = next_entry(block, &sub, {Lt_CBPTR, Lt_PARAM1, Lt_PARAM2});
      if (r != kEntry) return r;
      if (sub == Lt_CBPTR) {
        // Only compiled callers hand over a function to call.
        const void* p = nullptr;
        if (LX_Parse_Raw_Address(kCaller, list_, list_.next(), &p, sub)) return kFailed;
        s_->callback.function = reinterpret_cast<LX_DisplayList_Info_Callback>(const_cast<void*>(p));
      } else {
        std::int32_t v = 0;
        if (LX_Parse_Long(kCaller, list_.next(), &v, sub)) return kFailed;
        (sub == Lt_PARAM1 ? s_->callback.param1 : s_->callback.param2) = v;
      }
    }
  }

  int chrome(LdToken block) {
    // Must run before the pointer is taken, as c is used below without a null test. Entries are
    // then written at once, Lt_ENABLED included, with no check at the end of the block.
    init_chrome_params(s_);
    LX_Chrome_Params* c = s_->chrome;
    for (;;) {
      LdToken sub = nullptr;
      const int r = next_entry(block, &sub,
                             {Lt_ENABLED, Lt_GROUNDCOLOR, Lt_HORIZONCOLOR, Lt_SKYCOLOR, Lt_ZENITHCOLOR,
                              Lt_REFLECTCOEFF, Lt_ROTATE, Lt_RESETMATRIX});
      if (r != kEntry) return r;
      int bad = 0;
      if (sub == Lt_ENABLED) bad = on_off(sub, &c->enabled);
      else if (sub == Lt_GROUNDCOLOR) bad = colour(sub, &c->ground);
      else if (sub == Lt_HORIZONCOLOR) bad = colour(sub, &c->horizon);
      else if (sub == Lt_SKYCOLOR) bad = colour(sub, &c->sky);
      else if (sub == Lt_ZENITHCOLOR) bad = colour(sub, &c->zenith);
      else if (sub == Lt_REFLECTCOEFF) bad = pos_float(sub, &c->reflect_coeff);
      else if (sub == Lt_ROTATE) bad = rotate(sub, &c->rotation);
      else reset(c->rotation);
      if (bad) return kFailed;
    }
  }

  // An image file type and a file name bound to the image record; the empty
  // name unbinds. type_word is the word already read for the type.
  int texture_image(LdToken sub, const void* type_word, LdTextureImageInfo* image) {
    LdToken type = nullptr;
    const char* file = nullptr;
    // The type word is checked before the file name is looked at, so even unbinding with an empty
    // name needs a valid type.
    if (LX_Parse_Token_List(kCaller, type_word, sub, &type,
                            {Lt_TIFF, Lt_TARGA, Lt_GIF, Lt_FLIC, Lt_JPEG, Lt_BMP, Lt_IFF, Lt_SGIIMG, Lt_PSD, Lt_EIIMG}))
      return 1;
    if (LX_Parse_Filename(kCaller, 1, list_.next(), &file, sub)) return 1;
    // A caller's own name, from the current folder.
    if (!*file)
      Update_Image_Assignment(nullptr, std::string(), 0, image);
    else
      Update_Image_Assignment(file, std::string(), Convert_ImageFileType_To_Short(type), image);
    return 0;
  }

  int cubical_map(LdToken block) {
    init_cubicalenvmap_params(s_);
    LX_CubicalEnvMap_Params* m = s_->cubical_map;
    // Held until finish, so Lt_ENABLED may come before the images it depends on.
    std::int16_t enabled = m->enabled;
    // The front face stands for all six: finish writes one filter to every face, so they agree
    // after a block that ends normally.
    std::int16_t filter = m->faces[LX_FACE_FRONT].filter;
    // Has to run on each normal way out, including the early ends after a bare Lt_FILTER or
    // Lt_TEXTUREIMAGE; otherwise the held switch and filter would be lost.
    auto finish = [&](int r) {
      m->enabled = enabled;
      for (LdTextureImageInfo& face : m->faces) face.filter = filter;
      // An enabled map needs a source: automatic, or at least one face with an image. Lacking
      // both, it is switched off and reported, but r is returned unchanged, so the call itself
      // does not fail for it.
      if (m->enabled && !m->automatic) {
        bool any = false;
        for (const LdTextureImageInfo& face : m->faces) any = any || face.image;
        if (!any) {
          m->enabled = 0;
          Lx_Report_Error(LX_RECOVERABLE, "ERR_CUBICALENVMAP_2D", kCaller);
        }
      }
      return r;
    };
    for (;;) {
      LdToken sub = nullptr;
      const int r = next_entry(block, &sub,
                             {Lt_ENABLED, Lt_AUTOMATIC, Lt_DIMMINGFACTOR, Lt_REFLECTCOEFF, Lt_FILTER,
                              Lt_TEXTUREIMAGE, Lt_LOADFROMCUBFILE});
      // A failure skips finish: the held switch and filter are dropped, while faces, dimming and
      // reflection already read stay in the block.
      if (r == kFailed) return r;
      if (r != kEntry) return finish(r);
      if (sub == Lt_ENABLED) {
        if (on_off(sub, &enabled)) return kFailed;
      } else if (sub == Lt_AUTOMATIC) {
        if (LX_Parse_Enabled_OnOff(kCaller, &m->automatic, sub, list_)) return kFailed;
      } else if (sub == Lt_DIMMINGFACTOR) {
        if (norm_float(sub, &m->dimming)) return kFailed;
      } else if (sub == Lt_REFLECTCOEFF) {
        if (pos_float(sub, &m->reflect_coeff)) return kFailed;
      } else if (sub == Lt_FILTER) {
        // A filter token with nothing behind it closes the block normally: the end of the list
        // gives kEnd, a separator kMore. The word has left the list by then, so it is passed on to
        // the parser and not read again.
        const void* w = list_.next();
        if (is_end(w) || is_sep(w)) return finish(is_end(w) ? kEnd : kMore);
        LdToken f = nullptr;
        if (LX_Parse_Token_List(kCaller, w, sub, &f, {Lt_POINTSAMPLE, Lt_BILINEAR, Lt_MIPMAP})) return kFailed;
        filter = Convert_SamplingMethod_To_Short(f);
      } else if (sub == Lt_TEXTUREIMAGE) {
        const void* w = list_.next();
        if (is_end(w) || is_sep(w)) return finish(is_end(w) ? kEnd : kMore);
        LdToken face = nullptr;
        if (LX_Parse_Token_List(kCaller, w, sub, &face, {Lt_FRONT, Lt_BACK, Lt_LEFT, Lt_RIGHT, Lt_TOP, Lt_BOTTOM}))
          return kFailed;
        const int index = face == Lt_FRONT  ? LX_FACE_FRONT
                          : face == Lt_BACK  ? LX_FACE_BACK
                          : face == Lt_LEFT  ? LX_FACE_LEFT
                          : face == Lt_RIGHT ? LX_FACE_RIGHT
                          : face == Lt_TOP   ? LX_FACE_TOP
                                             : LX_FACE_BOTTOM;
        // Takes two more words from the list: the file type here, then the file name inside
        // texture_image.
        if (texture_image(sub, list_.next(), &m->faces[index])) return kFailed;
      } else {
        const char* file = nullptr;
        // An empty name is accepted and does nothing here, whereas in texture_image it unbinds the
        // image.
        if (LX_Parse_Filename(kCaller, 1, list_.next(), &file, sub)) return kFailed;
        // A caller's own name, from the current folder.
        if (*file) LoadFilenamesFromCUBFile(s_, file, std::string());
      }
    }
  }

  int spherical_map(LdToken block) {
    init_sphenvmap_params(s_);
    LX_SphEnvMap_Params* m = s_->spherical_map;
    std::int16_t enabled = m->enabled;
    for (;;) {
      LdToken sub = nullptr;
      const int r = next_entry(block, &sub,
                             {Lt_ENABLED, Lt_DIMMINGFACTOR, Lt_REFLECTCOEFF, Lt_TEXTURELINK, Lt_USCALE, Lt_VSCALE,
                              Lt_UOFFSET, Lt_VOFFSET, Lt_ROTATE, Lt_RESETMATRIX});
      if (r == kFailed) return r;
      if (r != kEntry) {
        m->enabled = enabled;
        // A map that is off is not checked, so it may keep a link to a texture of another kind;
        // the check comes with a block that leaves the map on.
        if (!m->enabled) return r;
        if (!m->texture) {
          m->enabled = 0;
          Lx_Report_Error(LX_RECOVERABLE, "ERR_SPHENVMAP_2D", kCaller);
          return r;
        }
        // Only a texture of kind 0 can serve here. For another kind the count is given back before
        // the pointer is cleared, and the block fails, whereas a missing texture only switches the
        // map off.
        if (m->texture->kind != 0) {
          m->texture->user_count -= 1;
          m->texture = nullptr;
          m->enabled = 0;
          Lx_Report_Error(LX_RECOVERABLE, "ERR_SPHENVMAP_3D", kCaller);
          return kFailed;
        }
        return r;
      }
      int bad = 0;
      if (sub == Lt_ENABLED) {
        bad = on_off(sub, &enabled);
      } else if (sub == Lt_DIMMINGFACTOR) {
        bad = norm_float(sub, &m->dimming);
      } else if (sub == Lt_REFLECTCOEFF) {
        bad = pos_float(sub, &m->reflect_coeff);
      } else if (sub == Lt_TEXTURELINK) {
        const void* name = nullptr;
        // The name is checked only if the pointer was parsed, so name is set by the time it is
        // looked at.
        bad = LX_Parse_Ptr(kCaller, list_.next(), &name, sub) ||
              !LX_Check_Name(kCaller, static_cast<const char*>(name), 0);
        if (!bad) {
          // user_count has to follow the links: the old texture loses one and the new one gains
          // one, so relinking the same texture ends where it began. An unknown name leaves no
          // link, which the end of the block reports if the map is on.
          if (m->texture) m->texture->user_count -= 1;
          m->texture = lookup_texture(static_cast<const char*>(name));
          if (m->texture) m->texture->user_count += 1;
        }
      } else if (sub == Lt_USCALE || sub == Lt_VSCALE) {
        float v = 0.0f;
        bad = LX_Parse_Float(kCaller, list_.next(), &v, sub);
        // Written as a negated comparison so that NaN is refused along with values near zero; both
        // would spoil the reciprocal below.
        if (!bad && !(std::fabs(v) >= 1e-6f)) {
          Lx_Report_Error(LX_RECOVERABLE, "ERR_BAD_ZERO_FLOAT", kCaller, LX_Token_Text(sub));
          bad = 1;
        }
        // The reciprocal is stored: Lt_USCALE with 4 gives 0.25.
        if (!bad) (sub == Lt_USCALE ? m->u_scale : m->v_scale) = 1.0f / v;
      } else if (sub == Lt_UOFFSET) {
        bad = LX_Parse_Float(kCaller, list_.next(), &m->u_offset, sub);
      } else if (sub == Lt_VOFFSET) {
        bad = LX_Parse_Float(kCaller, list_.next(), &m->v_offset, sub);
      } else if (sub == Lt_ROTATE) {
        bad = rotate(sub, &m->rotation);
        if (!bad) m->rotated = 1;
      } else {
        reset(m->rotation);
      }
      if (bad) return kFailed;
    }
  }

  int reflection_map(LdToken block) {
    init_reflectmap_params(s_);
    LX_ReflectMap_Params* m = s_->reflection_map;
    std::int16_t enabled = m->enabled;
    // As in cubical_map, the switch is judged only once the image and Lt_AUTOMATIC are known, and
    // a map with neither is switched off with a report but without failing.
    auto finish = [&](int r) {
      m->enabled = enabled;
      if (m->enabled && !m->automatic && !m->image.image) {
        m->enabled = 0;
        Lx_Report_Error(LX_RECOVERABLE, "ERR_REFLECTMAP_2D", kCaller);
      }
      return r;
    };
    for (;;) {
      LdToken sub = nullptr;
      const int r = next_entry(block, &sub,
                             {Lt_ENABLED, Lt_AUTOMATIC, Lt_DIMMINGFACTOR, Lt_REFLECTCOEFF, Lt_FILTER, Lt_TEXTUREIMAGE});
      if (r == kFailed) return r;
      if (r != kEntry) return finish(r);
      if (sub == Lt_ENABLED) {
        if (on_off(sub, &enabled)) return kFailed;
      } else if (sub == Lt_AUTOMATIC) {
        if (LX_Parse_Enabled_OnOff(kCaller, &m->automatic, sub, list_)) return kFailed;
      } else if (sub == Lt_DIMMINGFACTOR) {
        if (norm_float(sub, &m->dimming)) return kFailed;
      } else if (sub == Lt_REFLECTCOEFF) {
        if (pos_float(sub, &m->reflect_coeff)) return kFailed;
      } else {
        // Both remaining entries start from the word read here; for an image it is the file type.
        // A bare token ends the block normally.
        const void* w = list_.next();
        if (is_end(w) || is_sep(w)) return finish(is_end(w) ? kEnd : kMore);
        if (sub == Lt_FILTER) {
          LdToken f = nullptr;
          if (LX_Parse_Token_List(kCaller, w, sub, &f, {Lt_POINTSAMPLE, Lt_BILINEAR, Lt_MIPMAP})) return kFailed;
          // Written at once, not held as in cubical_map, so it stays even if a later entry fails.
          m->image.filter = Convert_SamplingMethod_To_Short(f);
        } else if (texture_image(sub, w, &m->image)) {
          return kFailed;
        }
      }
    }
  }

  // The block, made with its defaults only for a value that turns
  // something on; other values go to an existing block or nowhere.
  LX_RenderModel_Params* render_block(bool turns_on) {
    // The result is null when there is no block and the value turns nothing on, so callers have to
    // test it before writing.
    if (!s_->render_model && turns_on) init_rendermodel_params(s_);
    return s_->render_model;
  }

  int render_model(LdToken token) {
    const void* w = list_.next();
    if (is_end(w) || is_sep(w)) return kEnd;  // the call ends here, normally
    LdToken mode = nullptr;
    if (LX_Parse_Token_List(kCaller, w, token, &mode, {Lt_POLYWIRE, Lt_EXTRUDE, Lt_FAKESHADOW})) return kFailed;
    for (;;) {
      LdToken sub = nullptr;
      // From here on mode names the block, and only Lt_POLYWIRE has entries besides the switch.
      const int r = mode == Lt_POLYWIRE
                        ? next_entry(mode, &sub, {Lt_ENABLED, Lt_LINEWIDTH, Lt_MODE, Lt_MININTERIORAREA})
                        : next_entry(mode, &sub, {Lt_ENABLED});
      if (r != kEntry) return r;
      if (sub == Lt_ENABLED) {
        std::int16_t on = 0;
        if (on_off(sub, &on)) return kFailed;
        if (LX_RenderModel_Params* rm = render_block(on != 0))
          (mode == Lt_POLYWIRE ? rm->outline_fill : mode == Lt_EXTRUDE ? rm->extrude : rm->fake_shadow) = on;
      } else if (sub == Lt_MODE) {
        LdToken m = nullptr;
        if (LX_Parse_Token_List(kCaller, list_.next(), sub, &m, {Lt_OUTLINE, Lt_INTERIOR})) return kFailed;
        // Only Lt_INTERIOR counts as turning something on; Lt_OUTLINE on a surface without a block
        // is dropped.
        const bool interior = m == Lt_INTERIOR;
        if (LX_RenderModel_Params* rm = render_block(interior))
          rm->mode = interior ? LX_CODE_INTERIOR : LX_CODE_OUTLINE;
      } else {
        float v = 0.0f;
        if (pos_float(sub, &v)) return kFailed;
        // A width or area of 0 changes an existing block but does not make one; 2.5 does both.
        if (LX_RenderModel_Params* rm = render_block(v > 0.0f))
          (sub == Lt_LINEWIDTH ? rm->outline_width : rm->delta_area) = v;
      }
    }
  }
};

// Releases what a working record bound: image nodes nobody else holds go.
void release_working_record(Surface_Type* working) {
  // Image bindings are undone first, while the blocks that hold them still exist;
  // free_surface_structs has to come last.
  if (working->cubical_map)
    for (LdTextureImageInfo& face : working->cubical_map->faces) Update_Image_Assignment(nullptr, {}, 0, &face);
  if (working->reflection_map) Update_Image_Assignment(nullptr, {}, 0, &working->reflection_map->image);
  free_surface_structs(working, 0);
}

}  // namespace

// Nonzero means failure. curr_scene must be set once the name has passed its check, as it is used
// without a null test.
int LX_Surface_Command(const char* name, LX_Arg_List& list) {
  if (!LX_Check_Name(kCaller, name, 0)) return 1;
  Surface_Type* existing = lookup_surface(name);
  int failed = 0;
  if (existing) {
    // surface_definition is 1 only while a new surface is read and stored; it is 0 during an edit
    // and goes back to 0 whatever the outcome.
    curr_scene->surface_definition = 0;
    failed = Surface_Editor(existing, list).run();
  } else {
    curr_scene->surface_definition = 1;
    Surface_Type working{};
    init_surface_to_default(&working);
    failed = Surface_Editor(&working, list).run();
    // alloc_surface runs only after a read without errors, and its own failure counts the same.
    // The working record is released only on failure; after success its blocks and image bindings
    // are left in place.
    if (!failed && !alloc_surface(name, &working)) failed = 1;
    if (failed) release_working_record(&working);
  }
  curr_scene->surface_definition = 0;
  return failed;
}

int Lx_Surface(const char* name, ...) {
  LX_Init_Lx_Function(kCaller);
  va_list ap;
  va_start(ap, name);
  // The list draws on ap, so the whole command has to be finished before va_end; only its status
  // is kept.
  LX_Arg_List list(ap);
  const int status = LX_Surface_Command(name, list);
  va_end(ap);
  return status;
}
