// Cameras and lights the importer read, made in the scene through
// Lx_Camera and Lx_Light. The background and the atmosphere have no toolkit
// command in this build yet: each is reported once per import as not
// available and the items the file held are kept in tds_unmade_items.
#include "translator/importers/3ds/tds_import.h"

TDS_Unmade_Items tds_unmade_items;

namespace {

enum Kind { kBackground, kAtmosphere };

void not_available(Kind kind) {
  static constexpr const char* kWhat[] = {"the 3D Studio background", "the 3D Studio fog and distance cueing"};
  if (tds_unmade_items.reported[kind]) return;
  tds_unmade_items.reported[kind] = true;
  Lx_Report_Error(LX_RECOVERABLE, "ERR_NOT_IN_BUILD", kTdsEntryName, kWhat[kind]);
}

// The options every camera gets; the active flag goes in a separate call
// when the camera is not to be made active.
int camera_call(const TDS_Camera_Item& item) {
  const float focal = 1.0f;
  const float window[2] = {item.window, item.window};
  const float twist = item.twist;
  const LdToken projection = item.perspective ? Lt_PERSPECTIVE : Lt_ORTHOGRAPHIC;
  if (item.make_active)
    return Lx_Camera(item.name.c_str(), Lt_ACTIVE, Lt_CMDSEP, Lt_FOCALLENGTH, &focal, Lt_CMDSEP,
                     Lt_FORMMAPPINGTYPE, Lt_TYPE5, Lt_CMDSEP, Lt_LOOKFROM, &item.from, Lt_CMDSEP, Lt_LOOKAT,
                     &item.at, Lt_CMDSEP, Lt_LOOKUP, &item.up, Lt_CMDSEP, Lt_PROJECTION, projection, Lt_CMDSEP,
                     Lt_TWIST, &twist, Lt_CMDSEP, Lt_WINDOW, window, Lt_CMDEND);
  return Lx_Camera(item.name.c_str(), Lt_FOCALLENGTH, &focal, Lt_CMDSEP, Lt_FORMMAPPINGTYPE, Lt_TYPE5, Lt_CMDSEP,
                   Lt_LOOKFROM, &item.from, Lt_CMDSEP, Lt_LOOKAT, &item.at, Lt_CMDSEP, Lt_LOOKUP, &item.up,
                   Lt_CMDSEP, Lt_PROJECTION, projection, Lt_CMDSEP, Lt_TWIST, &twist, Lt_CMDSEP, Lt_WINDOW, window,
                   Lt_CMDEND);
}

}  // namespace

bool tds_make_camera(const TDS_Camera_Item& item) { return camera_call(item) == 0; }

bool tds_camera_exists(const std::string& name) {
  int exists = 0;
  return Lx_Handle_Name_Exists(name.c_str(), &exists, Lt_CAMERA, Lt_CMDEND) == 0 && exists != 0;
}

// A default view naming a camera that was not made (absent from the file,
// or not selected) would otherwise create a fresh camera of that name.
bool tds_activate_camera(const std::string& name) {
  return tds_camera_exists(name) && Lx_Camera(name.c_str(), Lt_ACTIVE, Lt_CMDEND) == 0;
}

bool tds_make_light(const TDS_Light_Item& item) {
  const char* name = item.name.c_str();
  const LdToken on_off = item.enabled ? Lt_ON : Lt_OFF;
  // The ambient light only takes its colour and switch.
  if (item.type == 1)
    return Lx_Light(name, Lt_COLOR, Lt_RGB, item.color, Lt_CMDSEP, Lt_ENABLED, on_off, Lt_CMDSEP, Lt_MODEL,
                    Lt_AMBIENT, Lt_CMDEND) == 0;
  const std::int32_t no_decay = 0;
  // A hotspot wider than the falloff would give a negative delta, which the
  // light command refuses along with the whole light: keep the light with a
  // hard edge instead.
  const float delta = item.delta > 0.0f ? item.delta : 0.0f;
  const LdToken model = item.type == 3 ? Lt_SPOT : Lt_POINT;
  if (Lx_Light(name, Lt_COLOR, Lt_RGB, item.color, Lt_CMDSEP, Lt_CUTOFF, &item.cutoff, Lt_CMDSEP, Lt_DECAY,
               &no_decay, Lt_CMDSEP, Lt_DELTA, &delta, Lt_CMDSEP, Lt_ENABLED, on_off, Lt_CMDSEP, Lt_INTENSITY,
               &item.intensity, Lt_CMDSEP, Lt_MODEL, model, Lt_CMDSEP, Lt_SHINEAT, &item.target, Lt_CMDSEP,
               Lt_SHINEFROM, &item.position, Lt_CMDEND) != 0)
    return false;
  if (item.attenuate) {
    const std::int32_t decay = 1;
    Lx_Light(name, Lt_DISTANCE, &item.distance, Lt_CMDSEP, Lt_DECAY, &decay, Lt_CMDSEP, Lt_DECAYDISTANCEDIVISOR,
             &item.decay_divisor, Lt_CMDEND);
  }
  if (item.type == 3 && item.shadows) {
    const float bias1 = item.bias + 0.3f;
    Lx_Light(name, Lt_SHADOWMAP, "default", Lt_ENABLED, Lt_ON, Lt_BIAS0, &item.bias, Lt_BIAS1, &bias1,
             Lt_RESFACTOR, &item.range, Lt_SHADOWMAPSIZE, &item.map_size, Lt_USEGLOBALVALUES, Lt_ENABLED,
             item.use_global ? Lt_ON : Lt_OFF, Lt_CMDEND);
    Lx_Option(Lt_SHADOWS, Lt_ENABLED, Lt_ON, Lt_CMDEND);
  } else {
    Lx_Light(name, Lt_SHADOWMAP, "default", Lt_ENABLED, Lt_OFF, Lt_CMDEND);
  }
  return true;
}

bool tds_set_background(const TDS_Background_Item& item) {
  tds_unmade_items.backgrounds.push_back(item);
  not_available(kBackground);
  return false;
}

bool tds_set_fog(const TDS_Fog_Item& item) {
  tds_unmade_items.fogs.push_back(item);
  not_available(kAtmosphere);
  return false;
}
