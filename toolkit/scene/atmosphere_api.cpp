// Lx_Atmosphere and Lx_Inquire_Atmosphere: the fog (depth cueing) and the
// mist (ground fog along an up axis) of the current scene. Each group is
// changed on a copy that is stored only when the whole group was taken.
#include <cmath>
#include <cstdarg>
#include <cstdint>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_scene.h"
#include "toolkit/runtime/arg_list.h"
#include "toolkit/runtime/arg_parsers.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/scene/option_loop.h"
#include "toolkit/scene/scene_record.h"

namespace {

// Sets and reads back the fog and mist of curr_scene through variadic token lists. Each entry
// point wraps its arguments in an LX_Arg_List and runs an option loop, whose option method sends
// Lt_FOG or Lt_MIST to a method that takes entries until the group ends. When setting, a failure
// drops only the group in progress; groups completed earlier in the same call stay stored. The
// inquiry reads the scene directly and needs no working copy.
constexpr const char* kAtmosphere = "Lx_Atmosphere()";
constexpr const char* kInquireAtmosphere = "Lx_Inquire_Atmosphere()";
// These codes are what the scene's fog_type holds; the inquiry reports any value but kLinear as
// Lt_EXPONENTIAL.
constexpr std::int16_t kLinear = 565;
constexpr std::int16_t kExponential = 569;

// fog_of fills this by position, so the member order must match its list: two floats exchanged
// there would still compile.
struct Fog {
  std::int16_t enabled, type, use_background, fog_background;
  LX_RGBA colour;
  float near_distance, far_distance, near_blend, far_blend;
};

// Thickness and distance are each kept with their reciprocal, and the two must change together.
// For the distance the reciprocal comes first, the reverse of the thickness pair, and mist_of
// relies on that order.
struct Mist {
  std::int16_t enabled, up_axis, use_background, mist_background;
  float thickness, thickness_recip, base_altitude, distance_recip, distance;
  LX_RGBA colour;
};

Fog fog_of(const LX_Scene* s) {
  return {s->fog, s->fog_type, s->fog_use_background, s->fog_background, s->fog_colour,
          s->fog_near, s->fog_far, s->fog_near_blend, s->fog_far_blend};
}
// The inverse of fog_of: a setting added to one but not the other would be lost or reset when a
// group is stored.
void store_fog(LX_Scene* s, const Fog& f) {
  s->fog = f.enabled;
  s->fog_type = f.type;
  s->fog_use_background = f.use_background;
  s->fog_background = f.fog_background;
  s->fog_colour = f.colour;
  s->fog_near = f.near_distance;
  s->fog_far = f.far_distance;
  s->fog_near_blend = f.near_blend;
  s->fog_far_blend = f.far_blend;
}
Mist mist_of(const LX_Scene* s) {
  return {s->mist,           s->mist_up_axis,         s->mist_use_background,
          s->mist_background, s->mist_thickness,       s->mist_thickness_recip,
          s->mist_base_altitude, s->mist_density_recip, s->mist_density_distance,
          s->mist_colour};
}
// Writes back every member, including those the group did not mention, which still hold what
// mist_of read.
void store_mist(LX_Scene* s, const Mist& m) {
  s->mist = m.enabled;
  s->mist_up_axis = m.up_axis;
  s->mist_use_background = m.use_background;
  s->mist_background = m.mist_background;
  s->mist_thickness = m.thickness;
  s->mist_thickness_recip = m.thickness_recip;
  s->mist_base_altitude = m.base_altitude;
  s->mist_density_recip = m.distance_recip;
  s->mist_density_distance = m.distance;
  s->mist_colour = m.colour;
}

// 1 / reciprocal, or 0 for a reciprocal too small to invert.
float from_reciprocal(float r) { return std::fabs(r) < 1e-6f ? 0.0f : 1.0f / r; }

class Atmosphere_Change : public LX_Option_Loop {
 public:
  // curr_scene is read once here, so all groups of one call go to the same scene.
  explicit Atmosphere_Change(LX_Arg_List& list) : LX_Option_Loop(kAtmosphere, list), s_(curr_scene) {}

 private:
  LX_Scene* s_;

  // Takes two arguments, the colour model and then the colour in that model. Parsing works on a
  // local copy, so *out is unchanged on failure, and only r, g and b are taken over: the alpha
  // stays as it was.
  int colour(LdToken m, LX_RGBA* out) {
    std::int16_t model = 0;
    LX_RGBA c = *out;
    if (LX_Parse_Color_Type(kAtmosphere, list_.next(), m, &model) ||
        LX_Parse_Color(kAtmosphere, list_.next(), &c, model, m))
      return 1;
    *out = {c.r, c.g, c.b, out->a};
    return 0;
  }

  int option(LdToken t) override {
    if (t == Lt_FOG) return fog(t);
    if (t == Lt_MIST) return mist(t);
    // An unknown option ends the call only if the skip to the next option fails; otherwise the
    // loop goes on.
    return LX_ShowError_And_SkiptoNext(kAtmosphere, t, list_) ? kFailed : kMore;
  }

  int fog(LdToken t) {
    Fog f = fog_of(s_);
    for (;;) {
      LdToken m = nullptr;
      const int step = next_entry(t, &m,
                                  {Lt_ENABLED, Lt_FOGTYPE, Lt_USEBGCOLOR, Lt_BGFOGGED, Lt_COLOR, Lt_NEARDISTANCE,
                                   Lt_FARDISTANCE, Lt_NEARBLEND, Lt_FARBLEND, Lt_LINEAR, Lt_EXPONENTIAL});
      if (step == kFailed) return kFailed;
      if (step != kEntry) {
        // Checked once the group is complete, so the two distances may come in either order: with
        // 5 and 10 stored, near 20 followed by far 30 is accepted although 20 exceeds the old far.
        // Equal distances are refused, and the negated test refuses a NaN as well. The check also
        // runs when the group changes neither distance.
        if (!(f.near_distance < f.far_distance)) {
          Lx_Report_Error(LX_RECOVERABLE, "ERR_FOG_NEARFAR", kAtmosphere, static_cast<double>(f.near_distance),
                          static_cast<double>(f.far_distance));
          return kFailed;
        }
        store_fog(s_, f);
        return step;
      }
      int r = 0;
      if (m == Lt_ENABLED) {
        r = LX_Parse_OnOff(kAtmosphere, list_.next(), &f.enabled, m);
      } else if (m == Lt_FOGTYPE) {
        const LdToken type = LX_Lookup_Token(kAtmosphere, list_.next());
        // Failing here leaves the scene's fog as it was, since f has not been stored.
        if (!type) return kFailed;
        if (type != Lt_LINEAR && type != Lt_EXPONENTIAL) {
          Lx_Report_Error(LX_RECOVERABLE, "ERR_WRONG_TOKEN_2", kAtmosphere, m, Lt_LINEAR, Lt_EXPONENTIAL);
          return kFailed;
        }
        f.type = type == Lt_LINEAR ? kLinear : kExponential;
      } else if (m == Lt_USEBGCOLOR) {
        r = LX_Parse_Enabled_OnOff(kAtmosphere, &f.use_background, m, list_);
      } else if (m == Lt_BGFOGGED) {
        r = LX_Parse_Enabled_OnOff(kAtmosphere, &f.fog_background, m, list_);
      } else if (m == Lt_COLOR) {
        r = colour(m, &f.colour);
      } else if (m == Lt_NEARDISTANCE || m == Lt_FARDISTANCE) {
        r = LX_Parse_Pos_Float(kAtmosphere, list_.next(), m == Lt_NEARDISTANCE ? &f.near_distance : &f.far_distance,
                               m);
      } else if (m == Lt_NEARBLEND || m == Lt_FARBLEND) {
        r = LX_Parse_Norm_Float(kAtmosphere, list_.next(), m == Lt_NEARBLEND ? &f.near_blend : &f.far_blend, m);
      }
      // Lt_LINEAR and Lt_EXPONENTIAL given as entries of their own match no branch, so r is still
      // 0 and they change nothing.
      if (r) return kFailed;
    }
  }

  int mist(LdToken t) {
    Mist mi = mist_of(s_);
    for (;;) {
      LdToken m = nullptr;
      const int step = next_entry(t, &m,
                                  {Lt_ENABLED, Lt_UPAXIS, Lt_USEBGCOLOR, Lt_BGMISTED, Lt_COLOR, Lt_BASEALTITUDE,
                                   Lt_THICKNESS, Lt_DISTANCE});
      if (step == kFailed) return kFailed;
      // Unlike fog, mist has no check across its entries, so the end of the group stores at once.
      if (step != kEntry) {
        store_mist(s_, mi);
        return step;
      }
      int r = 0;
      if (m == Lt_ENABLED) {
        r = LX_Parse_OnOff(kAtmosphere, list_.next(), &mi.enabled, m);
      } else if (m == Lt_UPAXIS) {
        LdToken axis = nullptr;
        r = LX_Parse_Axis(kAtmosphere, list_.next(), m, &axis, &mi.up_axis);
      } else if (m == Lt_USEBGCOLOR) {
        r = LX_Parse_Enabled_OnOff(kAtmosphere, &mi.use_background, m, list_);
      } else if (m == Lt_BGMISTED) {
        r = LX_Parse_Enabled_OnOff(kAtmosphere, &mi.mist_background, m, list_);
      } else if (m == Lt_COLOR) {
        r = colour(m, &mi.colour);
      } else if (m == Lt_BASEALTITUDE) {
        r = LX_Parse_Float(kAtmosphere, list_.next(), &mi.base_altitude, m);
      } else {
        // Thickness and distance share this branch as the entries left over; a new entry added to
        // the list above needs its own branch before it.
        float v = 0;
        if (LX_Parse_Pos_Float(kAtmosphere, list_.next(), &v, m)) return kFailed;
        const bool thickness = m == Lt_THICKNESS;
        // Zero has no reciprocal. It is reported, but r stays 0, so the old value is kept and the
        // rest of the group is still taken and stored.
        if (v == 0.0f) {
          Lx_Report_Error(LX_RECOVERABLE, thickness ? "ERR_MIST_THICK" : "ERR_MIST_DIST", kAtmosphere);
        } else if (thickness) {
          mi.thickness = v;
          // A thickness of 4 is stored as 4 and 0.25.
          mi.thickness_recip = 1.0f / v;
        } else {
          mi.distance = v;
          mi.distance_recip = 1.0f / v;
        }
      }
      if (r) return kFailed;
    }
  }
};

class Atmosphere_Inquiry : public LX_Option_Loop {
 public:
  // The scene is held through a pointer to const, so an inquiry cannot change it by way of s_.
  explicit Atmosphere_Inquiry(LX_Arg_List& list) : LX_Option_Loop(kInquireAtmosphere, list), s_(curr_scene) {}

 private:
  const LX_Scene* s_;

  int option(LdToken t) override {
    if (t == Lt_FOG) return fog(t);
    if (t == Lt_MIST) return mist(t);
    return LX_ShowError_And_SkiptoNext(kInquireAtmosphere, t, list_) ? kFailed : kMore;
  }

  int fog(LdToken t) {
    for (;;) {
      LdToken m = nullptr;
      // The same entries as the setting side takes, so the two lists should be changed together.
      const int step = next_entry(t, &m,
                                  {Lt_ENABLED, Lt_FOGTYPE, Lt_USEBGCOLOR, Lt_BGFOGGED, Lt_COLOR, Lt_NEARDISTANCE,
                                   Lt_FARDISTANCE, Lt_NEARBLEND, Lt_FARBLEND, Lt_LINEAR, Lt_EXPONENTIAL});
      // Failure and the end of the group are both passed on as they are, as there is nothing to
      // check or store.
      if (step != kEntry) return step;
      int r = 0;
      if (m == Lt_ENABLED) r = put(m, s_->fog ? Lt_ON : Lt_OFF);
      else if (m == Lt_FOGTYPE) r = put(m, s_->fog_type == kLinear ? Lt_LINEAR : Lt_EXPONENTIAL);
      else if (m == Lt_USEBGCOLOR) r = put_enabled(m, s_->fog_use_background);
      else if (m == Lt_BGFOGGED) r = put_enabled(m, s_->fog_background);
      else if (m == Lt_COLOR) r = put_colour(m, s_->fog_colour);
      else if (m == Lt_NEARDISTANCE) r = put(m, s_->fog_near);
      else if (m == Lt_FARDISTANCE) r = put(m, s_->fog_far);
      else if (m == Lt_NEARBLEND) r = put(m, s_->fog_near_blend);
      else if (m == Lt_FARBLEND) r = put(m, s_->fog_far_blend);
      else r = LX_Get_Inquiry_Data_Ptr(kInquireAtmosphere, m, list_) ? 0 : 1;  // taken, nothing written
      if (r) return kFailed;
    }
  }

  int mist(LdToken t) {
    for (;;) {
      LdToken m = nullptr;
      const int step = next_entry(t, &m,
                                  {Lt_ENABLED, Lt_UPAXIS, Lt_USEBGCOLOR, Lt_BGMISTED, Lt_COLOR, Lt_BASEALTITUDE,
                                   Lt_THICKNESS, Lt_DISTANCE});
      if (step != kEntry) return step;
      int r = 0;
      if (m == Lt_ENABLED) {
        r = put(m, s_->mist ? Lt_ON : Lt_OFF);
      } else if (m == Lt_UPAXIS) {
        // 291 and 292 stand for the x and y axes; any other stored value reads as Lt_ZAXIS.
        r = put(m, s_->mist_up_axis == 291 ? Lt_XAXIS : s_->mist_up_axis == 292 ? Lt_YAXIS : Lt_ZAXIS);
      } else if (m == Lt_USEBGCOLOR) {
        r = put_enabled(m, s_->mist_use_background);
      } else if (m == Lt_BGMISTED) {
        r = put_enabled(m, s_->mist_background);
      } else if (m == Lt_COLOR) {
        r = put_colour(m, s_->mist_colour);
      } else if (m == Lt_BASEALTITUDE) {
        r = put(m, s_->mist_base_altitude);
      } else {
        // The answer is worked out from the reciprocal, not from the stored thickness or distance:
        // 0.25 gives 4. A reciprocal below 1e-6, as from a thickness of 2000000, gives 0, and so
        // does a reciprocal of 0, without a division.
        r = put(m, from_reciprocal(m == Lt_THICKNESS ? s_->mist_thickness_recip : s_->mist_density_recip));
      }
      if (r) return kFailed;
    }
  }
};

}  // namespace

int Lx_Atmosphere(LdToken token, ...) {
  LX_Init_Lx_Function(kAtmosphere);
  va_list ap;
  va_start(ap, token);
  LX_Arg_List list(token, ap);
  // The list draws its arguments from ap, so the run has to be over before va_end.
  const int status = Atmosphere_Change(list).run();
  va_end(ap);
  return status;
}

int Lx_Inquire_Atmosphere(LdToken token, ...) {
  LX_Init_Lx_Function(kInquireAtmosphere);
  va_list ap;
  va_start(ap, token);
  // Here the list starts at the named token as well, since va_start leaves ap at the argument
  // after it.
  LX_Arg_List list(token, ap);
  const int status = Atmosphere_Inquiry(list).run();
  va_end(ap);
  return status;
}
