// Lx_Background and Lx_Inquire_Background: what fills the pixels no
// surface covers (a constant colour, a four-colour gradient, a two-colour
// pattern, a colour map or the colour of a surface). A surface background
// holds a reference on its surface, a colour-map background its map.
#include <cstdarg>
#include <cstdint>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_scene.h"
#include "toolkit/runtime/arg_list.h"
#include "toolkit/runtime/arg_parsers.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/scene/background.h"
#include "toolkit/scene/option_loop.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/surfaces_services.h"

namespace {

constexpr const char* kBackground = "Lx_Background()";
constexpr const char* kInquireBackground = "Lx_Inquire_Background()";

// These must stay equal to the LX_BACKGROUND_ codes in background.h: callers elsewhere pass those,
// and update_background_type compares them with these.
constexpr std::int16_t kColour = 327;
constexpr std::int16_t kColourMap = 313;
constexpr std::int16_t kSurface = 433;
constexpr std::int16_t kPattern = 623;
constexpr std::int16_t kGradient = 793;

}  // namespace

// Works in three steps: find the new surface, give back what the old type held, then install the
// new type. Colours, gradient and pattern settings are not touched, so returning to an earlier
// scheme finds them as they were.
int update_background_type(std::int16_t code, const char* name) {
  LX_Background_Settings& b = curr_scene->background;
  Surface_Type* surface = nullptr;
  if (code == kSurface) {
    // Looked up before anything is released, so that a missing surface can return with the old
    // background whole.
    surface = lookup_surface(name);
    if (!surface) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_BG_SURF", kBackground, name);
      return 1;
    }
  }
  if (b.type == kSurface && b.surface) {
    LX_Surface_Unref(b.surface);
    b.surface = nullptr;
  }
  // Leaving the colour-map type hands the old map back under the name "none". A change from one
  // map to another skips this, because the call below receives the old map together with the new
  // name.
  if (b.type == kColourMap && code != kColourMap)
    b.colormap = Lv_Scene_Surfaces_Seam.init_colormap(kBackground, "none", b.colormap);
  if (code == kColourMap) {
    b.colormap = Lv_Scene_Surfaces_Seam.init_colormap(kBackground, name, b.colormap);
    // When no map results, the type falls back to the constant colour, so the colour-map type
    // never stands without a map here. The function still returns 0 in that case.
    b.type = b.colormap ? kColourMap : kColour;
  } else if (code == kSurface) {
    b.surface = surface;
    LX_Surface_Ref(surface);
    b.type = kSurface;
  } else {
    // Constant colour, gradient and pattern hold no resource, so the code alone is stored, without
    // a check of its value.
    b.type = code;
  }
  return 0;
}

namespace {

LdToken scheme_token(std::int16_t code) {
  switch (code) {
    case kColour: return Lt_COLOR;
    case kColourMap: return Lt_COLORMAP;
    case kPattern: return Lt_PATTERN;
    case kGradient: return Lt_GRADIENT;
    case kSurface: return Lt_SURFACELINK;
    default: return nullptr;
  }
}

// Doubles as a test: COLOR3 gives 2, while the horizon tokens give -1 and so fall to the other
// branches in the gradient loops.
int gradient_index(LdToken m) {
  return m == Lt_COLOR1 ? 0 : m == Lt_COLOR2 ? 1 : m == Lt_COLOR3 ? 2 : m == Lt_COLOR4 ? 3 : -1;
}

// Entries are written straight into the current scene's background as they are parsed. When a
// later argument fails, the earlier ones remain in force.
class Background_Change : public LX_Option_Loop {
 public:
  explicit Background_Change(LX_Arg_List& list) : LX_Option_Loop(kBackground, list), b_(curr_scene->background) {}

 private:
  LX_Background_Settings& b_;

  // The model word comes from the caller because scheme() has to look at it first for an end or
  // separator. The colour is parsed into a copy, so a failure leaves *out unchanged, and success
  // keeps its old alpha.
  int colour(const void* model_word, LdToken m, LX_RGBA* out) {
    std::int16_t model = 0;
    LX_RGBA c = *out;
    if (LX_Parse_Color_Type(kBackground, model_word, m, &model) || LX_Parse_Color(kBackground, list_.next(), &c, model, m))
      return 1;
    *out = {c.r, c.g, c.b, out->a};
    return 0;
  }

  int option(LdToken t) override {
    if (t == Lt_ENABLED) return LX_Parse_OnOff(kBackground, list_.next(), &b_.enabled, t) ? kFailed : after(t);
    if (t == Lt_COLORSCHEME) return scheme(t);
    return LX_ShowError_And_SkiptoNext(kBackground, t, list_) ? kFailed : kMore;
  }

  // Loops because one scheme list may hold several entries; the last one that succeeds decides the
  // type.
  int scheme(LdToken t) {
    for (;;) {
      LdToken m = nullptr;
      int step = next_entry(t, &m, {Lt_COLOR, Lt_COLORMAP, Lt_GRADIENT, Lt_PATTERN, Lt_SURFACELINK});
      if (step != kEntry) return step;
      if (m == Lt_COLOR) {
        const void* w = list_.next();
        // COLOR with no model behind it leaves both the stored colour and the type as they were.
        if (is_end(w)) return kEnd;
        if (is_sep(w)) return kMore;
        // The colour is parsed before the type changes, so a malformed one does not switch the
        // scheme.
        if (colour(w, m, &b_.constant_colour)) return kFailed;
        update_background_type(kColour, nullptr);
      } else if (m == Lt_COLORMAP) {
        const char* file = nullptr;
        if (LX_Check_Against_Expected_Token(kBackground, Lt_FILENAME, list_.next()) ||
            LX_Parse_Filename(kBackground, 0, list_.next(), &file, m))
          return kFailed;
        update_background_type(kColourMap, file);
      } else if (m == Lt_SURFACELINK) {
        const void* name = nullptr;
        if (LX_Parse_Ptr(kBackground, list_.next(), &name, m)) return kFailed;
        // The result is not needed: a missing surface has been reported, the old background still
        // stands, and the next entry can be read.
        update_background_type(kSurface, static_cast<const char*>(name));
      } else {
        // The type changes before the sub-entries are read, so GRADIENT alone is enough to select
        // it with the stored colours. A failure further on leaves the new type set.
        update_background_type(m == Lt_GRADIENT ? kGradient : kPattern, nullptr);
        step = m == Lt_GRADIENT ? gradient(m) : pattern(m);
        if (step != kMore) return step;  // the end, or a failure; a separator goes on with the scheme
      }
    }
  }

  int gradient(LdToken t) {
    for (;;) {
      LdToken m = nullptr;
      const int step =
          next_entry(t, &m, {Lt_COLOR1, Lt_COLOR2, Lt_COLOR3, Lt_COLOR4, Lt_HORIZTOP, Lt_HORIZBOT, Lt_HORIZPOS});
      if (step != kEntry) return step;
      int r = 0;
      // COLOR3, for example, yields index 2 and fills gradient_colour[2].
      if (const int i = gradient_index(m); i >= 0) r = colour(list_.next(), m, &b_.gradient_colour[i]);
      else if (m == Lt_HORIZPOS) r = LX_Parse_Norm_Float(kBackground, list_.next(), &b_.horizon_position, m);
      else r = LX_Parse_Enabled_OnOff(kBackground, &b_.horizon_switch[m == Lt_HORIZTOP ? 0 : 1], m, list_);
      if (r) return kFailed;
    }
  }

  // TYPE1 to TYPE4 are complete entries by themselves; the other tokens take a value from the
  // list.
  int pattern(LdToken t) {
    for (;;) {
      LdToken m = nullptr;
      const int step = next_entry(
          t, &m, {Lt_TYPE1, Lt_TYPE2, Lt_TYPE3, Lt_TYPE4, Lt_COLOR1, Lt_COLOR2, Lt_XREPEAT, Lt_YREPEAT});
      if (step != kEntry) return step;
      int r = 0;
      if (m == Lt_COLOR1 || m == Lt_COLOR2) r = colour(list_.next(), m, &b_.pattern_colour[m == Lt_COLOR1 ? 0 : 1]);
      else if (m == Lt_XREPEAT || m == Lt_YREPEAT)
        r = LX_Parse_Pos_Float(kBackground, list_.next(), &b_.pattern_repeat[m == Lt_XREPEAT ? 0 : 1], m);
      else b_.pattern_type = Convert_TYPEx_To_Short(m);
      if (r) return kFailed;
    }
  }
};

// Uses the same loop as Background_Change, with a const view of the settings. Colours, gradient
// and pattern values are answered whatever type is active.
class Background_Inquiry : public LX_Option_Loop {
 public:
  explicit Background_Inquiry(LX_Arg_List& list)
      : LX_Option_Loop(kInquireBackground, list), b_(curr_scene->background) {}

 private:
  const LX_Background_Settings& b_;

  int option(LdToken t) override {
    if (t == Lt_ENABLED) return put(t, b_.enabled ? Lt_ON : Lt_OFF) ? kFailed : after(t);
    if (t == Lt_COLORSCHEME) return put(t, scheme_token(b_.type)) ? kFailed : after(t);
    if (t == Lt_COLOR) return put_colour(t, b_.constant_colour) ? kFailed : after(t);
    if (t == Lt_COLORMAP) {
      if (LX_Check_Against_Expected_Token(kInquireBackground, Lt_FILENAME, list_.next())) return kFailed;
      // A name is given just while the colour map is the active background; otherwise the answer
      // is null. SURFACELINK follows the same rule.
      const char* name = b_.type == kColourMap && b_.colormap
                             ? Lv_Scene_Surfaces_Seam.colormap_file_name(b_.colormap)
                             : nullptr;
      return put(t, name) ? kFailed : after(t);
    }
    if (t == Lt_SURFACELINK) {
      const char* name = b_.type == kSurface && b_.surface ? b_.surface->name : nullptr;
      return put(t, name) ? kFailed : after(t);
    }
    if (t == Lt_GRADIENT) return gradient(t);
    if (t == Lt_PATTERN) {
      // The pattern type is answered at the address directly after PATTERN, before any
      // sub-entries. That is why pattern() below accepts no TYPE tokens.
      if (put(t, Convert_TYPEx_To_LdToken(b_.pattern_type))) return kFailed;
      return pattern(t);
    }
    return LX_ShowError_And_SkiptoNext(kInquireBackground, t, list_) ? kFailed : kMore;
  }

  int gradient(LdToken t) {
    for (;;) {
      LdToken m = nullptr;
      const int step =
          next_entry(t, &m, {Lt_COLOR1, Lt_COLOR2, Lt_COLOR3, Lt_COLOR4, Lt_HORIZTOP, Lt_HORIZBOT, Lt_HORIZPOS});
      if (step != kEntry) return step;
      int r = 0;
      // Indices and switch positions must match those in Background_Change::gradient, with the top
      // horizon at 0 and the bottom at 1, or values come back under the wrong token.
      if (const int i = gradient_index(m); i >= 0) r = put_colour(m, b_.gradient_colour[i]);
      else if (m == Lt_HORIZPOS) r = put(m, b_.horizon_position);
      else r = put_enabled(m, b_.horizon_switch[m == Lt_HORIZTOP ? 0 : 1]);
      if (r) return kFailed;
    }
  }

  int pattern(LdToken t) {
    for (;;) {
      LdToken m = nullptr;
      const int step = next_entry(t, &m, {Lt_COLOR1, Lt_COLOR2, Lt_XREPEAT, Lt_YREPEAT});
      if (step != kEntry) return step;
      int r = 0;
      if (m == Lt_COLOR1 || m == Lt_COLOR2) r = put_colour(m, b_.pattern_colour[m == Lt_COLOR1 ? 0 : 1]);
      else r = put(m, b_.pattern_repeat[m == Lt_XREPEAT ? 0 : 1]);
      if (r) return kFailed;
    }
  }
};

}  // namespace

// Initialization comes before the Background_Change object, whose constructor already dereferences
// curr_scene. The arguments are read during run(), so va_end has to follow it.
int Lx_Background(LdToken token, ...) {
  LX_Init_Lx_Function(kBackground);
  va_list ap;
  va_start(ap, token);
  LX_Arg_List list(token, ap);
  const int status = Background_Change(list).run();
  va_end(ap);
  return status;
}

// The variable arguments are addresses to be filled, apart from tokens and separators, and each
// must point to the type its token answers with.
int Lx_Inquire_Background(LdToken token, ...) {
  LX_Init_Lx_Function(kInquireBackground);
  va_list ap;
  va_start(ap, token);
  LX_Arg_List list(token, ap);
  const int status = Background_Inquiry(list).run();
  va_end(ap);
  return status;
}
