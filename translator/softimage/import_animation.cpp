// Function curves to animation controllers (model nodes and the camera),
// the scene camera, its lights and the animation range.
#include "translator/softimage/import_animation.h"

#include <algorithm>
#include <cmath>

#include "dbdk/dk_fcurve.h"
#include "dbdk/dk_model.h"
#include "translator/softimage/soft_import.h"

namespace {

// Model curve slots.
constexpr int kScaleSlot = 0, kRotationSlot = 3, kTranslationSlot = 8, kHiddenSlot = 11;

// The pre- and post-extrapolation codes of a curve both go through this mapping; 0 and unknown
// codes also end as constant.
LdToken extrapolation(short e) {
  // Values past "cycle" hold the end value.
  return e == 1 ? Lt_GRADIENT : e == 2 ? Lt_CYCLE : Lt_CONSTANT;
}
// Chosen once from the curve's own interpolation code, while tangent_type below is chosen from
// each key's code. In both, a code other than 0 or 1 counts as a smooth curve.
LdToken controller_type(short interpolation) {
  return interpolation == 0 ? Lt_KFCONSTANT : interpolation == 1 ? Lt_KFLINEAR : Lt_KFBEZIER;
}
LdToken tangent_type(short interpolation) {
  return interpolation == 0 ? Lt_CONSTANT : interpolation == 1 ? Lt_LINEAR : Lt_SPLINE;
}

// Seconds to ticks; times the tick count cannot hold (or NaN) are refused.
bool to_ticks(float seconds, LdInt* ticks) {
  // The bound is the largest float below 2^31; a limit of 2147483647 would itself round up to 2^31
  // as a float and let the cast overflow. The cast drops fractions of a tick, so 0.5 s gives
  // exactly 2400.
  const float t = seconds * kSoftTicksPerSecond;
  if (!std::isfinite(t) || std::fabs(t) > 2147483520.0f) return false;
  *ticks = static_cast<LdInt>(t);
  return true;
}

// Works in two calls: the first sets the controller's type and extrapolation and adds a key at the
// tick, the second fills that key through the id it returned. The previous token carries the
// outgoing tangent type from key to key, so keys must come in curve order.
void add_key(void* controller, const DK_Fcurve& curve, const DK_FcurveKey& key, LdInt ticks, float value,
             LdToken* previous) {
  LdInt found = 0;
  void* id = nullptr;
  Lx_AnimController(&found, Lt_CTRLRID, controller, Lt_TYPE, controller_type(curve.interpolation), Lt_CMDSEP,
                    Lt_PREEXTRAPTYPE, extrapolation(curve.preExtrapolation), Lt_CMDSEP, Lt_POSTEXTRAPTYPE,
                    extrapolation(curve.postExtrapolation), Lt_CMDSEP, Lt_KEYFRAME, &id, Lt_TIME, &ticks, Lt_ADD,
                    Lt_CMDEND);
  // A refused key leaves the previous type untouched, so the next key still joins on to the last
  // one accepted.
  if (!id) return;
  const LdToken type = tangent_type(key.interpolation);
  // The first key has no predecessor and takes its own type on the incoming side as well.
  if (!*previous) *previous = type;
  // Key times go from seconds to ticks, so slopes are divided by the same 4800: a slope of 9600
  // per second becomes 2 per tick. A slope that is not finite becomes flat.
  double in[4] = {static_cast<double>(key.leftSlope / kSoftTicksPerSecond), 0, 0, 0};
  double out[4] = {static_cast<double>(key.rightSlope / kSoftTicksPerSecond), 0, 0, 0};
  if (!std::isfinite(in[0])) in[0] = 0;
  if (!std::isfinite(out[0])) out[0] = 0;
  void* same = nullptr;
  Lx_AnimController(&found, Lt_CTRLRID, controller, Lt_KEYFRAME, &same, Lt_KFID, id, Lt_VALUE, &value, Lt_TANGENT,
                    Lt_INVALUE, in, Lt_TANGENT, Lt_OUTVALUE, out, Lt_TANGENT, Lt_LOCKED, Lt_ENABLED, Lt_OFF,
                    Lt_TANGENT, Lt_CONSTANTVELOCITY, Lt_ENABLED, Lt_OFF, Lt_TANGENT, Lt_INTYPE, *previous,
                    Lt_TANGENT, Lt_OUTTYPE, type, Lt_CMDSEP, Lt_CMDEND);
  *previous = type;
}

// Splits a colour into one with components of at most 1 and an intensity that multiplies back to
// it: (2, 1, 0.5) gives (1, 0.5, 0.25) with intensity 2. Negative components become 0 first, and a
// colour already within range keeps intensity 1.
void folded_colour(const float in[3], LdColor* out, float* intensity) {
  float c[3];
  for (int i = 0; i < 3; ++i) c[i] = std::max(in[i], 0.0f);
  *intensity = 1.0f;
  const float m = std::max({c[0], c[1], c[2]});
  if (m > 1.0f && m > 0.001f) {
    for (float& v : c) v /= m;
    *intensity = m;
  }
  *out = {c[0], c[1], c[2]};
}

// Writes to soft_debug_fp without testing it, so the caller must check that the stream is open.
void dump_light(const Soft_Light_In& l) {
  std::FILE* f = soft_debug_fp;
  std::fputs("\nLight parameters for ", f);
  if (l.has_name && !l.name.empty())
    std::fprintf(f, "'%s'\n", l.name.c_str());
  else
    std::fputs("(no name)\n", f);
  std::fprintf(f, "\tPosition = (%g %g %g)\n", l.position[0], l.position[1], l.position[2]);
  std::fprintf(f, "\tColor = (%g %g %g)\n", l.colour[0], l.colour[1], l.colour[2]);
  std::fprintf(f, "\tStart falloff = %g\n", l.falloff_start);
  std::fprintf(f, "\tEnd falloff = %g\n", l.falloff_end);
  std::fprintf(f, "\tShadow factor (0 to 1) = %g\n", l.shadow_factor);
  // Type codes start at 1, hence the index of type - 1; a code outside 1 to 4 prints no type name.
  static const char* const types[] = {"Point\n", "Spot\n", "Infinite\n", "Sun\n"};
  std::fputs("\tLight type is = ", f);
  if (l.type >= 1 && l.type <= 4) std::fputs(types[l.type - 1], f);
  if (l.type != 2) return;
  std::fprintf(f, "\tShine-at = (%g %g %g)\n", l.interest[0], l.interest[1], l.interest[2]);
  std::fprintf(f, "\tCone angle = %g\n", l.cone);
  std::fprintf(f, "\tSpread angle = %g\n", l.spread);
  static const char* const shadows[] = {"No Shadow\n", "Ray traced\n", "Shadow Map\n", "Soft Shadows\n"};
  std::fputs("\tShadow type is = ", f);
  if (l.shadow_type >= 1 && l.shadow_type <= 4) std::fputs(shadows[l.shadow_type - 1], f);
  std::fprintf(f, "\tShadow map resoltion = %d\n", l.shadow_map_resolution);
  std::fprintf(f, "\tShadow filter size = %d\n", l.shadow_filter_size);
  std::fprintf(f, "\tShadow filter step = %d\n", l.shadow_filter_step);
  std::fprintf(f, "\tShadow fade start = %g\n", l.shadow_fade_start);
  std::fprintf(f, "\tShadow fade rate = %g\n", l.shadow_fade_rate);
}

}  // namespace

int soft_fcurve_to_controller(const DK_Fcurve* curve, void* controller, bool radians) {
  if (!controller || !curve || !curve->keys || curve->nbKeys <= 0) return 0;
  // The whole curve is scanned before a key is added, so a refused curve leaves the controller as
  // it was.
  for (int i = 0; i < curve->nbKeys; ++i)
    if (curve->keys[i].keyType == DK_KEY_KEYPATH) {
      Import_IO_Report_Error(LX_WARNING, "'Camera path' fcurve keyframe lists are currently not supported");
      return 0;
    }
  LdToken previous = nullptr;
  int converted = 0;
  for (int i = 0; i < curve->nbKeys; ++i) {
    const DK_FcurveKey& key = curve->keys[i];
    LdInt ticks = 0;
    // A key whose time does not fit is skipped and not counted; the others are still converted.
    if (!to_ticks(key.time, &ticks)) continue;
    // The value is found by evaluating the curve at the key's time, then turned from degrees to
    // radians when asked: 90 becomes about 1.5708.
    float value = DK_fcurveValue(curve, key.time);
    if (radians) value = static_cast<float>(value * 0.017453292519943295);
    add_key(controller, *curve, key, ticks, value, &previous);
    ++converted;
  }
  return converted;
}

void soft_import_model_animation(const DK_Model* node, const char* instance) {
  // The default channels are added and the rotation channels switched to Euler angles before the
  // controller pointers are fetched, since the keys go to the controllers found afterwards.
  Lx_AddDefaultAnimationChannels(Lt_INSTANCE, instance, Lt_ALL, Lt_CMDEND);
  Lx_Instance(instance, Lt_REPLACECHANNELS, Lt_EULERROTATE, Lt_CMDEND);
  std::int32_t order = 10;
  Lx_Instance(instance, Lt_EULERORDER, &order, Lt_CMDEND);
  Import_IO_Instance_Channels ids;
  if (!Import_IO_Get_DefaultAnimationChannelPtrs(instance, &ids)) return;
  int keys = 0;
  // The two sides order their slots differently: controllers hold translation at 0, scale at 3 and
  // rotation at 6. For i = 1, node curves 9, 1 and 4 go to controllers 1, 4 and 7. A missing curve
  // adds no keys.
  for (int i = 0; i < 3; ++i) {
    keys += soft_fcurve_to_controller(node->fcurves[kTranslationSlot + i], ids.controller[i], false);
    keys += soft_fcurve_to_controller(node->fcurves[kScaleSlot + i], ids.controller[3 + i], false);
    keys += soft_fcurve_to_controller(node->fcurves[kRotationSlot + i], ids.controller[6 + i], true);
  }
  if (keys > 0) Import_IO_OptimizeTransformationChannels(instance);
}

void soft_apply_hidden_curve(const DK_Model* node, const char* instance) {
  // Only the presence of the curve counts here; its keys are not read.
  if (!node->fcurves[kHiddenSlot]) return;
  Lx_Instance(instance, Lt_HIDDEN, Lt_ENABLED, Lt_ON, Lt_CMDSEP, Lt_INHERITHIDDENFLAG, Lt_ENABLED, Lt_ON, Lt_CMDSEP,
              Lt_CMDEND);
}

void soft_import_camera(const Soft_Camera_In& c) {
  if (std::FILE* f = soft_debug_fp) {
    std::fputs("\nCamera parameters:\n", f);
    std::fprintf(f, "\tPosition = (%g %g %g)\n", c.position[0], c.position[1], c.position[2]);
    std::fprintf(f, "\tInterest = (%g %g %g)\n", c.interest[0], c.interest[1], c.interest[2]);
    std::fprintf(f, "\tYaw = %g, pitch = %g, roll = %g\n", c.orientation[0], c.orientation[1], c.orientation[2]);
    std::fprintf(f, "\tFocal length = %g\n", c.focal_length);
    std::fprintf(f, "\tFstop = %g\n", c.f_stop);
    std::fprintf(f, "\tFocal distance = %g\n", c.focal_distance);
    std::fprintf(f, "\tField of view (radians) = %g\n", c.fov);
  }
  LdVector from{c.position[0], c.position[1], c.position[2]};
  LdVector at{c.interest[0], c.interest[1], c.interest[2]};
  LdVector up{0, 1, 0};
  float focal = 1.0f;
  // With the focal length fixed at 1, the window alone carries the field of view: its side is 2
  // tan(fov / 2), about 0.76 for the default 0.725 radians. Both sides are equal, so the view is
  // square.
  const float w = static_cast<float>(2.0 * std::tan(static_cast<double>(c.fov) / 2.0));
  float window[2] = {w, w};
  std::string name;
  Import_IO_MakeAndSaveUniqueName(Lt_CAMERA, "camera", &name);
  Lx_Camera(name.c_str(), Lt_ACTIVE, Lt_CMDSEP, Lt_FOCALLENGTH, &focal, Lt_CMDSEP, Lt_FORMMAPPINGTYPE, Lt_TYPE5,
            Lt_CMDSEP, Lt_LOOKFROM, &from, Lt_CMDSEP, Lt_LOOKAT, &at, Lt_CMDSEP, Lt_LOOKUP, &up, Lt_CMDSEP,
            Lt_PROJECTION, Lt_PERSPECTIVE, Lt_CMDSEP, Lt_WINDOW, window, Lt_CMDEND);
  if (!soft_load_camera_animation) return;
  Lx_AddDefaultAnimationChannels(Lt_CAMERA, name.c_str(), Lt_ALL, Lt_CMDEND);
  Import_IO_Camera_Channels ids;
  if (!Import_IO_Get_DefaultCameraAnimationChannelPtrs(name.c_str(), &ids)) return;
  int keys = 0;
  // Curves and controllers are matched by index, so the order documented for
  // Soft_Camera_In::curves must agree with that of the channel ids.
  for (int i = 0; i < 8; ++i) keys += soft_fcurve_to_controller(c.curves[i], ids.controller[i], false);
  if (keys > 0) Import_IO_OptimizeCameraTransformationChannels(name.c_str());
}

void soft_import_lights(const std::vector<Soft_Light_In>& lights) {
  constexpr double kDegrees = 180.0 / 3.141592653589793;
  for (const Soft_Light_In& l : lights) {
    if (soft_debug_fp) dump_light(l);
    LdColor colour{};
    float intensity = 1.0f;
    folded_colour(l.colour, &colour, &intensity);
    // Cutoff is measured from the axis: half the cone plus the spread, in degrees. The default
    // cone of 30 and spread of 5 give a delta of 5 and a cutoff of 20. The cap keeps wide cones
    // below a right angle.
    float delta = static_cast<float>(l.spread * kDegrees);
    float cutoff = std::min(static_cast<float>(delta + (l.cone / 2) * kDegrees), 89.9f);
    float distance = l.falloff_start;
    std::string name;
    // An absent or unacceptable name falls back to "light"; the calls below must use the name
    // returned, which may differ from the one asked for.
    Import_IO_MakeAndSaveUniqueName(Lt_LIGHT, l.has_name && soft_valid_name(l.name.c_str()) ? l.name.c_str() : "light",
                                    &name);
    const char* n = name.c_str();
    // A sun is a light from very far: a direction like the infinite light.
    if (l.type == 4 && soft_list_unsupported_entities) Import_IO_printf("'SUN' light source type not supported.\n");
    // Any type other than spot or point becomes directional, unknown codes included.
    const LdToken model = l.type == 2 ? Lt_SPOT : l.type == 1 ? Lt_POINT : Lt_DIRECTION;
    Lx_Light(n, Lt_COLOR, Lt_RGB, &colour, Lt_CMDSEP, Lt_INTENSITY, &intensity, Lt_CMDSEP, Lt_MODEL, model, Lt_CMDSEP,
             Lt_CMDEND);
    // Shadow type 1 means none; every other type on a spot light turns on the default shadow map.
    if (l.type == 2 && l.shadow_type != 1) Lx_Light(n, Lt_SHADOWMAP, "default", Lt_ENABLED, Lt_ON, Lt_CMDEND);
    LdVector position{l.position[0], l.position[1], l.position[2]};
    LdVector interest{l.interest[0], l.interest[1], l.interest[2]};
    if (model == Lt_DIRECTION) {
      // The direction is the position vector scaled to unit length, so (0, 10, 0) shines along (0,
      // 1, 0); the interest plays no part.
      LdVector direction = position;
      Lx_Vector_Normalize(&direction);
      Lx_Light(n, Lt_SHINEDIR, &direction, Lt_CMDSEP, Lt_CMDEND);
    } else if (model == Lt_POINT) {
      // A point light shines at its interest, as the spot light does.
      Lx_Light(n, Lt_SHINEAT, &interest, Lt_CMDSEP, Lt_SHINEFROM, &position, Lt_CMDSEP, Lt_DISTANCE, &distance,
               Lt_CMDSEP, Lt_CMDEND);
    } else {
      Lx_Light(n, Lt_SHINEAT, &interest, Lt_CMDSEP, Lt_SHINEFROM, &position, Lt_CMDSEP, Lt_CUTOFF, &cutoff, Lt_CMDSEP,
               Lt_DELTA, &delta, Lt_CMDSEP, Lt_DISTANCE, &distance, Lt_CMDSEP, Lt_CMDEND);
    }
    // A disabled light is still created with all its settings, then switched off.
    if (l.disabled) Lx_Light(n, Lt_ENABLED, Lt_OFF, Lt_CMDEND);
  }
}

void soft_import_animation_range(float start_frame, float end_frame, float frame_rate, std::int32_t frame_step) {
  if (!std::isfinite(frame_rate) || frame_rate <= 0.0f) return;  // no rate: no range to convert
  LdInt start = 0, end = 0, step = 1;
  // The current range and step are read first, because the range may only grow and the step is
  // kept when the scene gives none.
  Lx_Inquire_Animation(Lt_STARTTIME, &start, Lt_CMDSEP, Lt_ENDTIME, &end, Lt_CMDSEP, Lt_FRAMESTEP, &step, Lt_CMDEND);
  // The toolkit takes a whole rate: 29.97 is set as 29 and 0.5 is raised to 1. The time
  // conversions below divide by the unrounded rate.
  LdInt rate = static_cast<LdInt>(frame_rate);
  if (rate < 1) rate = 1;
  Lx_Animation(Lt_FRAMERATE, &rate, Lt_CMDEND);
  if (frame_step > 0) step = frame_step;
  Lx_Animation(Lt_FRAMESTEP, &step, Lt_CMDEND);
  LdInt ticks = 0;
  // The start moves only earlier and the end only later. At 25 frames per second, end frame 100 is
  // 4 s or 19200 ticks, which replaces an end of 14400 but not one of 24000. A time that cannot be
  // converted leaves its bound alone.
  if (to_ticks(start_frame / frame_rate, &ticks) && ticks < start) Lx_Animation(Lt_STARTTIME, &ticks, Lt_CMDEND);
  if (to_ticks(end_frame / frame_rate, &ticks) && ticks > end) Lx_Animation(Lt_ENDTIME, &ticks, Lt_CMDEND);
}
