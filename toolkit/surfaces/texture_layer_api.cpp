// The Lt_TEXTURE item of Lx_Surface and of Lx_Inquire_Surface: a texture
// layer created, edited, moved, renamed or removed from its sub-items, and
// read back. A new layer is built in a working record and added when its
// block ends; an existing one is edited in place.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/arg_list.h"
#include "toolkit/runtime/arg_parsers.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/runtime/unique_name.h"
#include "toolkit/scene/matrix_ops.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/texture_record.h"
#include "toolkit/surfaces/surface_layers.h"

namespace {

// Parses one texture block of a surface call, to edit a layer or to read it back. Layer_Block::run
// looks the named layer up, items() applies the sub-items one by one, and finish() does what must
// wait for the whole block: adding a new layer or relinking an old one. Layer_Inquiry::run takes a
// similar list but copies values out through answer(). The tables turn tokens into array indices
// and bits for both classes. Both entry functions return one of three codes, so that the calling
// parser knows whether the list ended, goes on or failed.
constexpr int kBlockEnd = LX_LIST_END;
constexpr int kBlockMore = LX_LIST_MORE;
constexpr int kBlockFailed = LX_LIST_FAILED;

// A null word ends the whole list, while the value 1 only ends the block and lets the caller go
// on.
bool block_is_end(const void* w) { return w == nullptr; }
bool block_is_sep(const void* w) { return reinterpret_cast<std::uintptr_t>(w) == 1; }

// The thirteen channels of sources, multipliers and biases: a colour
// channel (index into the colour arrays) or a scalar one.
struct Channel_Row {
  const LdToken* token;
  bool colour;
  // Counts within its own array, so a colour row and a scalar row may have the same number.
  int index;
};
const Channel_Row kChannels[] = {
    {&Lt_COLOR, true, LX_LC_COLOUR},          {&Lt_AMBIENTCOLOR, true, LX_LC_AMBIENT},
    {&Lt_SPECULARCOLOR, true, LX_LC_SPECULAR}, {&Lt_LUMINOUSCOLOR, true, LX_LC_LUMINOUS},
    {&Lt_DIFFUSE, false, LX_LS_DIFFUSE},       {&Lt_AMBIENT, false, LX_LS_AMBIENT},
    {&Lt_SPECULAR, false, LX_LS_SPECULAR},     {&Lt_LUMINOUS, false, LX_LS_LUMINOUS},
    {&Lt_REFLECT, false, LX_LS_REFLECT},       {&Lt_BUMPU, false, LX_LS_BUMPU},
    {&Lt_BUMPV, false, LX_LS_BUMPV},           {&Lt_FACEOPACITY, false, LX_LS_FACE_OPACITY},
    {&Lt_REFLECTOPACITY, false, LX_LS_REFLECT_OPACITY},
};
// The sources share one array: the four colour channels come first, so scalar index 0 lands at
// slot 4 and index 2 at slot 6.
int source_index(const Channel_Row& row) { return row.colour ? row.index : 4 + row.index; }

// The modulate bits; the opacities also have an inverted bit.
struct Modulate_Row {
  const LdToken* token;
  std::uint16_t bit;
  // 0 means there is no inverted form, and the parsers then expect the shorter wording.
  std::uint16_t invert_bit;
};
// A token accepted by a choose() list for Lt_MODULATE needs a row here, since the row found is
// used without a null test.
const Modulate_Row kModulate[] = {
    {&Lt_COLOR, LX_MOD_COLOUR, 0},
    {&Lt_AMBIENTCOLOR, LX_MOD_AMBIENT_COLOUR, 0},
    {&Lt_SPECULARCOLOR, LX_MOD_SPECULAR_COLOUR, 0},
    {&Lt_LUMINOUSCOLOR, LX_MOD_LUMINOUS_COLOUR, 0},
    {&Lt_BUMP, LX_MOD_BUMP, 0},
    {&Lt_FACEOPACITY, LX_MOD_FACE_OPACITY, LX_MOD_FACE_OPACITY_INVERT},
    {&Lt_REFLECTOPACITY, LX_MOD_REFLECT_OPACITY, LX_MOD_REFLECT_OPACITY_INVERT},
    {&Lt_DIFFUSE, LX_MOD_DIFFUSE, 0},
    {&Lt_AMBIENT, LX_MOD_AMBIENT, 0},
    {&Lt_LUMINOUS, LX_MOD_LUMINOUS, 0},
    {&Lt_SPECULAR, LX_MOD_SPECULAR, 0},
    {&Lt_REFLECT, LX_MOD_REFLECT, 0},
};

struct Index_Row {
  const LdToken* token;
  int index;
};
// The index serves both blend and blend_mask.
const Index_Row kBlend[] = {{&Lt_DIFFUSE, 0}, {&Lt_AMBIENT, 1}, {&Lt_SPECULAR, 2}, {&Lt_LUMINOUS, 3}};
const Index_Row kMix[] = {{&Lt_DIFFUSE, LX_LM_DIFFUSE},         {&Lt_AMBIENT, LX_LM_AMBIENT},
                          {&Lt_LUMINOUS, LX_LM_LUMINOUS},       {&Lt_REFLECT, LX_LM_REFLECT},
                          {&Lt_SPECULAR, LX_LM_SPECULAR},       {&Lt_FACEOPACITY, LX_LM_FACE_OPACITY},
                          {&Lt_REFLECTOPACITY, LX_LM_REFLECT_OPACITY}};

// Any token but the two named gives off; mask_token does the reverse for inquiries.
std::int16_t mask_code(LdToken t) { return t == Lt_RGB ? LX_LAYER_RGB : t == Lt_ALPHACHAN ? LX_LAYER_ALPHACHAN : LX_CODE_OFF; }
LdToken mask_token(std::int16_t code) {
  return code == LX_LAYER_RGB ? Lt_RGB : code == LX_LAYER_ALPHACHAN ? Lt_ALPHACHAN : Lt_OFF;
}

const char* texture_name(const LdSurfTxtr* l) {
  // Null when the layer has no texture, and inquiries pass that null on.
  return l->texture && l->texture->node ? l->texture->node->name : nullptr;
}

class Layer_Block {
 public:
  Layer_Block(const char* caller, Surface_Type* surface, LX_Arg_List& list)
      : caller_(caller), s_(surface), list_(list) {}

  int run() {
    const void* p = nullptr;
    if (LX_Parse_Ptr(caller_, list_.next(), &p, Lt_TEXTURE)) return kBlockFailed;
    const char* name = static_cast<const char*>(p);
    if (!LX_Check_Name(caller_, name, 0)) return kBlockFailed;
    layer_ = lookup_surftxtr(s_->layers, name);
    // Not finding the name is no error: it starts a new layer.
    is_new_ = layer_ == nullptr;
    if (is_new_) {
      // Built outside the surface's list, so a block that fails part way leaves no half-made layer
      // there.
      working_ = {};
      init_surftxtr_to_default(&working_);
      LX_Repoint_String(&working_.name, name);
      layer_ = &working_;
    }
    const int r = items();
    // Edits already made to an existing layer stay; only the working record is thrown away.
    if (r == kBlockFailed) {
      if (is_new_) free_surftxtr_substructs(&working_);
      return kBlockFailed;
    }
    return finish(r);
  }

 private:
  const char* caller_;
  Surface_Type* s_;
  LX_Arg_List& list_;
  LdSurfTxtr* layer_ = nullptr;
  LdSurfTxtr working_{};
  bool is_new_ = false;
  // The caller's string, not a copy, held until finish(). If the link is given twice, the last one
  // counts.
  const char* link_ = nullptr;
  // Once set, layer_ is null and must not be used.
  bool removed_ = false;
  bool moved_ = false;

  // The block's end: kBlockEnd or kBlockMore as the list stands.
  int finish(int r) {
    if (removed_) return r;
    if (is_new_) {
      // Moving a layer that is not yet on the surface creates nothing: the record is dropped
      // without a report.
      if (moved_) {
        free_surftxtr_substructs(&working_);
        return r;
      }
      // A new layer has to name its texture; an existing one may leave the link out.
      if (!link_) {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_NO_TXTRLINK", caller_, working_.name);
        free_surftxtr_substructs(&working_);
        return kBlockFailed;
      }
      // On success the sub-structures are left with the added layer, so they are freed only on
      // failure. The block's result stays r either way.
      if (!alloc_surftxtr(working_.name, link_, s_, &working_, 1)) free_surftxtr_substructs(&working_);
      return r;
    }
    // Done last, so a block with a failing sub-item leaves the old link in place.
    if (link_) {
      update_surftxtr_texturelink(layer_, link_);
      // A relinked layer may now show the other kind of texture.
      LX_Update_Surface_Texture_Flags(s_);
    }
    return r;
  }

  int choose(LdToken param, LdToken* out, std::initializer_list<LdToken> allowed) {
    return LX_Parse_Token_List(caller_, list_.next(), param, out, allowed);
  }

  // The row is set only on success. All thirteen tokens accepted here have an entry in kChannels,
  // so callers may use it unchecked.
  int channel(LdToken param, const Channel_Row** row) {
    LdToken t = nullptr;
    if (choose(param, &t, {Lt_COLOR, Lt_BUMPU, Lt_BUMPV, Lt_AMBIENTCOLOR, Lt_SPECULARCOLOR, Lt_LUMINOUSCOLOR,
                           Lt_FACEOPACITY, Lt_REFLECTOPACITY, Lt_DIFFUSE, Lt_AMBIENT, Lt_LUMINOUS, Lt_SPECULAR,
                           Lt_REFLECT}))
      return 1;
    for (const Channel_Row& c : kChannels)
      if (*c.token == t) *row = &c;
    return 0;
  }

  int matrix_op(LdToken t) {
    std::int16_t code = 0, axis = 0;
    LdMatrix m{};
    float angle = 0.0f;
    LdVector first{}, second{}, xyz{};
    if (LX_Parse_Transformations(t, &code, &m, &angle, &axis, &first, &second, &xyz, list_)) return 1;
    const LX_Matrix_Trio trio = LX_Trio_Of(layer_);
    // A whole matrix is handed over as it is; the other operations go through do_texture_matrix_op
    // with their operands.
    if (t == Lt_MATRIX) {
      change_texture_matrix(trio, &m);
      return 0;
    }
    // Translate, scale and rotate use xyz alone and leave b null; the operations with two points
    // or vectors set both.
    const float* a = &xyz.x;
    const float* b = nullptr;
    if (t == Lt_ROTATE3D) {
      a = &second.x;  // the line runs from the second point towards the first
      b = &first.x;
    } else if (t == Lt_SHEAR) {
      a = &first.x;
      b = &second.x;
    }
    // A refused operation (a zero scale factor) is reported there; the call goes on.
    do_texture_matrix_op(code, trio, axis, a, b, angle);
    return 0;
  }

  // The sub-items up to the block's end: kBlockEnd, kBlockMore or kBlockFailed.
  int items() {
    LdSurfTxtr* l = layer_;
    for (;;) {
      const void* w = list_.next();
      if (block_is_end(w)) return kBlockEnd;
      if (block_is_sep(w)) return kBlockMore;
      LdToken t = nullptr;
      if (LX_Parse_Token_List(caller_, w, Lt_TEXTURE, &t,
                              {Lt_ENABLED, Lt_TEXTURELINK, Lt_UOFFSET, Lt_VOFFSET, Lt_USCALE, Lt_VSCALE,
                               Lt_WORLDSPACE, Lt_MODULATE, Lt_MODULATESRC, Lt_MULTIPLIER, Lt_BIAS, Lt_COLORBLEND,
                               Lt_COLORBLENDMASK, Lt_MIX, Lt_MATRIX, Lt_TRANSLATE, Lt_SCALE, Lt_ROTATE, Lt_ROTATE3D,
                               Lt_SHEAR, Lt_MATTE, Lt_REMOVE, Lt_MOVE, Lt_RENAME}))
        return kBlockFailed;
      int bad = 0;
      if (t == Lt_ENABLED) {
        bad = LX_Parse_OnOff(caller_, list_.next(), &l->enabled, t);
      } else if (t == Lt_TEXTURELINK) {
        const void* p = nullptr;
        bad = LX_Parse_Ptr(caller_, list_.next(), &p, t) || !LX_Check_Name(caller_, static_cast<const char*>(p), 0);
        if (!bad) link_ = static_cast<const char*>(p);
      } else if (t == Lt_UOFFSET || t == Lt_VOFFSET) {
        bad = LX_Parse_Float(caller_, list_.next(), t == Lt_UOFFSET ? &l->u_offset : &l->v_offset, t);
      } else if (t == Lt_USCALE || t == Lt_VSCALE) {
        float v = 0.0f;
        bad = LX_Parse_Float(caller_, list_.next(), &v, t);
        // Written as a negated test so that a NaN is refused too; a negative scale is judged by
        // its size and may pass.
        if (!bad && !(std::fabs(v) >= 1e-6f)) {
          Lx_Report_Error(LX_RECOVERABLE, "ERR_BAD_ZERO_FLOAT", caller_, LX_Token_Text(t));
          bad = 1;
        }
        // Stored as the reciprocal: a scale of 4 is kept as 0.25, and the inquiry turns it back.
        if (!bad) (t == Lt_USCALE ? l->u_scale : l->v_scale) = 1.0f / v;
      } else if (t == Lt_WORLDSPACE) {
        bad = LX_Parse_Enabled_OnOff(caller_, &l->worldspace, t, list_);
      } else if (t == Lt_MODULATE) {
        bad = modulate(t);
      } else if (t == Lt_MODULATESRC) {
        const Channel_Row* c = nullptr;
        LdToken src = nullptr;
        // The channel word is read before the source word, and the || stops at the first bad one.
        bad = channel(t, &c) || choose(t, &src, {Lt_RGB, Lt_ALPHACHAN});
        if (!bad) l->source[source_index(*c)] = src == Lt_RGB ? LX_LAYER_RGB : LX_LAYER_ALPHACHAN;
      } else if (t == Lt_MULTIPLIER || t == Lt_BIAS) {
        const Channel_Row* c = nullptr;
        bad = channel(t, &c);
        // The index counts in different arrays: a colour channel takes a vector, a scalar one a
        // single float.
        if (!bad && c->colour) {
          LdVector v{};
          bad = LX_Parse_Vector(caller_, list_.next(), &v, t);
          float* out = t == Lt_MULTIPLIER ? l->colour_multiplier[c->index] : l->colour_bias[c->index];
          if (!bad) out[0] = v.x, out[1] = v.y, out[2] = v.z;
        } else if (!bad) {
          bad = LX_Parse_Float(caller_, list_.next(), t == Lt_MULTIPLIER ? &l->multiplier[c->index] : &l->bias[c->index], t);
        }
      } else if (t == Lt_COLORBLEND || t == Lt_COLORBLENDMASK) {
        LdToken which = nullptr;
        bad = choose(t, &which, {Lt_DIFFUSE, Lt_AMBIENT, Lt_SPECULAR, Lt_LUMINOUS});
        // The default of 0 is not used after a failed choice, as bad is tested before anything is
        // stored.
        int i = 0;
        for (const Index_Row& row : kBlend)
          if (*row.token == which) i = row.index;
        if (!bad && t == Lt_COLORBLEND) {
          bad = LX_Parse_Norm_Float(caller_, list_.next(), &l->blend[i], t);
        } else if (!bad) {
          LdToken m = nullptr;
          bad = choose(t, &m, {Lt_RGB, Lt_ALPHACHAN, Lt_OFF});
          if (!bad) l->blend_mask[i] = mask_code(m);
        }
      } else if (t == Lt_MIX) {
        LdToken which = nullptr;
        bad = choose(t, &which,
                     {Lt_DIFFUSE, Lt_AMBIENT, Lt_LUMINOUS, Lt_SPECULAR, Lt_REFLECT, Lt_FACEOPACITY, Lt_REFLECTOPACITY});
        int i = 0;
        for (const Index_Row& row : kMix)
          if (*row.token == which) i = row.index;
        if (!bad) bad = LX_Parse_Norm_Float(caller_, list_.next(), &l->mix[i], t);
      } else if (t == Lt_MATRIX || t == Lt_TRANSLATE || t == Lt_SCALE || t == Lt_ROTATE || t == Lt_ROTATE3D ||
                 t == Lt_SHEAR) {
        bad = matrix_op(t);
      } else if (t == Lt_MATTE) {
        // Accepted without a value or an effect.
      } else if (t == Lt_REMOVE) {
        // Only an existing layer can be removed; for a new one there is a warning and the block is
        // read on.
        if (!is_new_) {
          // The layer must not be touched after this, so the branch returns at once and no
          // sub-item may follow in the block.
          remove_surftxtr_node(s_, l->name);
          layer_ = nullptr;
          removed_ = true;
          return LX_After_Values(caller_, list_, t);
        }
        Lx_Report_Error(LX_WARNING, "ERR_RMV_TXTR_NODE", caller_, l->name);
      } else if (t == Lt_MOVE) {
        LdToken dir = nullptr;
        if (choose(t, &dir, {Lt_UP, Lt_DOWN})) return kBlockFailed;
        if (!is_new_) move(dir == Lt_UP);
        // Set for a new layer too, where nothing was moved: finish() then drops the record.
        moved_ = true;
        return LX_After_Values(caller_, list_, t);
      } else {
        const void* p = nullptr;
        bad = LX_Parse_Ptr(caller_, list_.next(), &p, t) || !LX_Check_Name(caller_, static_cast<const char*>(p), 0);
        if (!bad) {
          // Reported without setting bad, so a new layer keeps its first name and the block goes
          // on.
          if (is_new_)
            Lx_Report_Error(LX_RECOVERABLE, "ERR_RENAME_TXTR_NODE", caller_, l->name);
          else
            rename_surftxtr_node(s_, l->name, static_cast<const char*>(p));
        }
      }
      if (bad) return kBlockFailed;
    }
  }

  int modulate(LdToken t) {
    LdToken which = nullptr;
    if (choose(t, &which,
               {Lt_COLOR, Lt_AMBIENTCOLOR, Lt_SPECULARCOLOR, Lt_LUMINOUSCOLOR, Lt_BUMP, Lt_FACEOPACITY,
                Lt_REFLECTOPACITY, Lt_DIFFUSE, Lt_AMBIENT, Lt_LUMINOUS, Lt_SPECULAR, Lt_REFLECT}))
      return 1;
    const Modulate_Row* row = nullptr;
    for (const Modulate_Row& r : kModulate)
      if (*r.token == which) row = &r;
    std::uint16_t bit = row->bit;
    // The opacities take one more word. After Lt_INVERT the usual enabled wording follows in full;
    // after Lt_ENABLED that word is already used up, so only on or off is left to read.
    if (row->invert_bit) {
      LdToken next = nullptr;
      const void* w = list_.next();
      if (LX_Parse_Token_List(caller_, w, which, &next, {Lt_ENABLED, Lt_INVERT})) return 1;
      std::int16_t on = 0;
      if (next == Lt_INVERT) {
        bit = row->invert_bit;
        if (LX_Parse_Enabled_OnOff(caller_, &on, which, list_)) return 1;
      } else if (LX_Parse_OnOff(caller_, list_.next(), &on, which)) {
        return 1;
      }
      set_bit(bit, on);
      return 0;
    }
    std::int16_t on = 0;
    if (LX_Parse_Enabled_OnOff(caller_, &on, which, list_)) return 1;
    set_bit(bit, on);
    return 0;
  }

  void set_bit(std::uint16_t bit, std::int16_t on) {
    // The operands are widened to int, hence the casts. The other bits are left alone, so an
    // opacity's plain and inverted bits change independently.
    layer_->modulate = on ? static_cast<std::uint16_t>(layer_->modulate | bit)
                          : static_cast<std::uint16_t>(layer_->modulate & ~bit);
  }

  // Swaps the layer with its neighbour; the ends stay where they are.
  void move(bool up) {
    LdSurfTxtr* l = layer_;
    // Moving a layer up is the same as moving its predecessor down. In the order X, A, B, Y both
    // up on B and down on A give a = A and b = B, and the list becomes X, B, A, Y.
    LdSurfTxtr* a = up ? l->prev : l;  // a comes before b; they trade places
    LdSurfTxtr* b = up ? l : l->next;
    if (!a || !b) return;
    LdSurfTxtr* before = a->prev;
    LdSurfTxtr* after = b->next;
    // With nothing before the pair, the surface's head pointer has to change instead.
    if (before)
      before->next = b;
    else
      s_->layers = b;
    b->prev = before;
    b->next = a;
    a->prev = b;
    a->next = after;
    if (after) after->prev = a;
  }
};

// Reads one layer; unlike the editing block it treats an unknown name as an error, and creates
// nothing.
class Layer_Inquiry {
 public:
  Layer_Inquiry(const char* caller, Surface_Type* surface, LX_Arg_List& list)
      : caller_(caller), s_(surface), list_(list) {}

  int run() {
    const void* p = nullptr;
    if (LX_Parse_Ptr(caller_, list_.next(), &p, Lt_TEXTURE)) return kBlockFailed;
    const char* name = static_cast<const char*>(p);
    if (!LX_Check_Name(caller_, name, 0)) return kBlockFailed;
    LdSurfTxtr* l = lookup_surftxtr(s_->layers, name);
    if (!l) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_FIND_SURF_TXTR", caller_, name);
      return kBlockFailed;
    }
    for (;;) {
      const void* w = list_.next();
      if (block_is_end(w)) return kBlockEnd;
      if (block_is_sep(w)) return kBlockMore;
      LdToken t = nullptr;
      if (LX_Parse_Token_List(caller_, w, Lt_TEXTURE, &t,
                              {Lt_ENABLED, Lt_TEXTURELINK, Lt_UOFFSET, Lt_VOFFSET, Lt_USCALE, Lt_VSCALE, Lt_MATRIX,
                               Lt_WORLDSPACE, Lt_MODULATE, Lt_MODULATESRC, Lt_MULTIPLIER, Lt_BIAS, Lt_COLORBLEND,
                               Lt_COLORBLENDMASK, Lt_MIX, Lt_MATTE}))
        return kBlockFailed;
      // Values written before a failing sub-item stay in the caller's variables.
      if (answer(t, l)) return kBlockFailed;
    }
  }

 private:
  const char* caller_;
  Surface_Type* s_;
  LX_Arg_List& list_;

  // Copies exactly the size of T, so T has to be the type the caller's address points to; explicit
  // template arguments in answer() fix it where the expression alone would not show it.
  template <typename T>
  int put(LdToken t, const T& value) {
    void* at = LX_Get_Inquiry_Data_Ptr(caller_, t, list_);
    if (!at) return 1;
    std::memcpy(at, &value, sizeof value);
    return 0;
  }
  int choose(LdToken param, LdToken* out, std::initializer_list<LdToken> allowed) {
    return LX_Parse_Token_List(caller_, list_.next(), param, out, allowed);
  }

  int answer(LdToken t, const LdSurfTxtr* l) {
    if (t == Lt_ENABLED) return put<LdToken>(t, l->enabled ? Lt_ON : Lt_OFF);
    if (t == Lt_TEXTURELINK) return put<const char*>(t, texture_name(l));
    if (t == Lt_UOFFSET) return put(t, l->u_offset);
    if (t == Lt_VOFFSET) return put(t, l->v_offset);
    // Undoes the reciprocal of the editing side: a stored 0.25 is answered as 4.
    if (t == Lt_USCALE) return put(t, 1.0f / l->u_scale);
    if (t == Lt_VSCALE) return put(t, 1.0f / l->v_scale);
    if (t == Lt_MATRIX) {
      LdMatrix out;
      // Without a matrix the answer is the identity.
      if (l->matrix)
        LX_Matrix_Unconvert(l->matrix, &out);
      else
        make_identity(&out);
      return put(t, out);
    }
    if (t == Lt_WORLDSPACE) return LX_Retrieve_Enabled_OnOff(caller_, l->worldspace, t, list_);
    if (t == Lt_MODULATE) {
      LdToken which = nullptr;
      if (choose(t, &which,
                 {Lt_COLOR, Lt_AMBIENTCOLOR, Lt_SPECULARCOLOR, Lt_LUMINOUSCOLOR, Lt_BUMP, Lt_FACEOPACITY,
                  Lt_REFLECTOPACITY, Lt_DIFFUSE, Lt_AMBIENT, Lt_LUMINOUS, Lt_SPECULAR, Lt_REFLECT}))
        return 1;
      const Modulate_Row* row = nullptr;
      for (const Modulate_Row& r : kModulate)
        if (*r.token == which) row = &r;
      std::uint16_t bit = row->bit;
      // Follows the wording of modulate(), so here too Lt_ENABLED is already taken and the value
      // is written directly.
      if (row->invert_bit) {
        const void* w = list_.next();
        LdToken next = nullptr;
        if (LX_Parse_Token_List(caller_, w, which, &next, {Lt_ENABLED, Lt_INVERT})) return 1;
        if (next == Lt_INVERT) return LX_Retrieve_Enabled_OnOff(caller_, (l->modulate & row->invert_bit) ? 1 : 0, which, list_);
        return put<LdToken>(which, (l->modulate & bit) ? Lt_ON : Lt_OFF);
      }
      return LX_Retrieve_Enabled_OnOff(caller_, (l->modulate & bit) ? 1 : 0, which, list_);
    }
    if (t == Lt_MODULATESRC || t == Lt_MULTIPLIER || t == Lt_BIAS) {
      LdToken which = nullptr;
      if (choose(t, &which, {Lt_COLOR, Lt_BUMPU, Lt_BUMPV, Lt_AMBIENTCOLOR, Lt_SPECULARCOLOR, Lt_LUMINOUSCOLOR,
                             Lt_FACEOPACITY, Lt_REFLECTOPACITY, Lt_DIFFUSE, Lt_AMBIENT, Lt_LUMINOUS, Lt_SPECULAR,
                             Lt_REFLECT}))
        return 1;
      // As in channel(), each accepted token has a row, so c is set once the loop is done.
      const Channel_Row* c = nullptr;
      for (const Channel_Row& row : kChannels)
        if (*row.token == which) c = &row;
      // Any code other than the RGB one is answered as Lt_ALPHACHAN.
      if (t == Lt_MODULATESRC)
        return put<LdToken>(t, l->source[source_index(*c)] == LX_LAYER_RGB ? Lt_RGB : Lt_ALPHACHAN);
      if (c->colour) {
        const float* v = t == Lt_MULTIPLIER ? l->colour_multiplier[c->index] : l->colour_bias[c->index];
        // An array rather than the pointer v, so that put() copies three floats.
        const float out[3] = {v[0], v[1], v[2]};
        return put(t, out);
      }
      return put(t, t == Lt_MULTIPLIER ? l->multiplier[c->index] : l->bias[c->index]);
    }
    if (t == Lt_COLORBLEND || t == Lt_COLORBLENDMASK) {
      LdToken which = nullptr;
      if (choose(t, &which, {Lt_DIFFUSE, Lt_AMBIENT, Lt_SPECULAR, Lt_LUMINOUS})) return 1;
      int i = 0;
      for (const Index_Row& row : kBlend)
        if (*row.token == which) i = row.index;
      if (t == Lt_COLORBLEND) return put(t, l->blend[i]);
      return put<LdToken>(t, mask_token(l->blend_mask[i]));
    }
    if (t == Lt_MIX) {
      LdToken which = nullptr;
      if (choose(t, &which,
                 {Lt_DIFFUSE, Lt_AMBIENT, Lt_LUMINOUS, Lt_SPECULAR, Lt_REFLECT, Lt_FACEOPACITY, Lt_REFLECTOPACITY}))
        return 1;
      int i = 0;
      for (const Index_Row& row : kMix)
        if (*row.token == which) i = row.index;
      return put(t, l->mix[i]);
    }
    // Lt_MATTE: the address is taken and nothing is written to it.
    return LX_Get_Inquiry_Data_Ptr(caller_, t, list_) ? 0 : 1;
  }
};

}  // namespace

// The parser object lives for one block; after a good one the list stands just behind the word
// that ended it, ready for the caller's next item.
int LX_Surface_Texture_Layer_Block(const char* caller, Surface_Type* surface, LX_Arg_List& list) {
  return Layer_Block(caller, surface, list).run();
}

// Gives the same three codes as the editing function.
int LX_Inquire_Surface_Texture_Layer_Block(const char* caller, Surface_Type* surface, LX_Arg_List& list) {
  return Layer_Inquiry(caller, surface, list).run();
}
